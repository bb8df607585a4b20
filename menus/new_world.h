// The new world dialog: a name, a seed (typed, or random on "r") and a width.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void createWorldMenu(std::string& worldName, const TextTable& text, std::uint32_t& actualseed, int& Xsize);

// Whether a save file for this name can be made directly in Saves/: it
// creates the file if missing and leaves an existing one as it is. Sets
// `created` when the file did not exist before.
bool probeWorldName(const std::string& worldName, bool& created);

// The seed a typed text stands for: its leading number, 0 without one.
std::uint32_t seedFromText(const std::string& seedText);
