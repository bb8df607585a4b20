// Saves/saveslist: the names of the saved worlds, one per line, in the order
// they were first saved.
#pragma once

#include <string>
#include <vector>

inline const char* const savesListPath = "Saves/saveslist";

// The names in the list, without empty lines; empty when there is no list.
std::vector<std::string> readSavesList();
bool savesListContains(const std::string& worldName);
// Appends a line break and the name. Returns false when it cannot be written.
bool appendToSavesList(const std::string& worldName);
