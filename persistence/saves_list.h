// Saves/saveslist: the names of the saved worlds, one per line, in the order
// they were first saved.
#pragma once

#include <string>
#include <vector>

inline const char* const savesListPath = "Saves/saveslist";

// The names in the list, without empty lines; empty when there is no list.
std::vector<std::string> readSavesList(const std::string& path = savesListPath);
bool savesListContains(const std::string& worldName);
// Appends a line break and each name, replacing the list as a whole so that a
// full disk leaves the old list intact. On failure the reason is in `error`.
bool addToSavesList(const std::vector<std::string>& worldNames, std::string& error);
// Save files in Saves/ that hold a world but are missing from the list (the
// list could not be written, or was edited) are listed again, in name order,
// after the names the list holds; then worlds killed before their first save,
// whose journals hold them. A list that cannot be read is left alone.
// Returns the names added.
std::vector<std::string> relistUnlistedSaves();

// Moves the worlds of another Saves folder (where earlier versions kept
// them, beside the game) into Saves/ and lists them, in the order of their
// old list. Only files that hold a world move; one whose bytes stand in
// Saves/ already (copied by an earlier start that could not remove it) is
// not moved again. A name that is taken already gets " (2)", " (3)" and so
// on, shortened to fit, so both worlds are kept. Moved names leave the old
// list. A termination request stops the move between worlds. Returns the
// names the moved worlds have now.
std::vector<std::string> moveWorldsFrom(const std::string& oldFolder);
