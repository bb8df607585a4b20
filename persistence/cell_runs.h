// Storing a run of one value into a row of cells or the biome map, the inner
// loops of loading a save file.
#pragma once

#include "core/game_state.h"

// row[x] = block for every x from `first` to `last` - 1. A range outside the
// row's Xsize cells is a fault of the caller and ends the program rather
// than write outside.
void storeRun(BlockId* row, int Xsize, int first, int last, BlockId block);
// biomeMap[x] = id for every x from `first` to `last` - 1, the same way.
void storeBiomeRun(std::int16_t* biomeMap, int Xsize, int first, int last, std::int16_t id);
