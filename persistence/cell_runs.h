// Storing a run of one value into the biome map while loading a save file.
#pragma once

#include "core/game_state.h"

// biomeMap[x] = id for every x from `first` to `last` - 1. A range outside
// the map's Xsize entries is a fault of the caller and ends the program
// rather than write outside.
void storeBiomeRun(std::int16_t* biomeMap, int Xsize, int first, int last, std::int16_t id);
