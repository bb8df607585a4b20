// Loads the bytes of a would-be save file the way the game does: its width
// first, then the whole file into a grid of that width.
#pragma once

#include <string>

void loadSaveBytes(const std::string& bytes);
