// Loads the bytes of a would-be save file the way the game does: its width
// first, then the whole file into a grid of that width. The caller starts one
// console (a VirtualConsole) for any number of inputs.
#pragma once

#include <string_view>

void loadSaveBytes(std::string_view bytes);
