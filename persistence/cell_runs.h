// Storing a run of one value into a row of cells or the biome map, the inner
// loops of loading a save file.
#pragma once

#include "core/game_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// row[x] = block for every x from `first` to `last` - 1. A range outside the
// row's Xsize cells is a fault of the caller and ends the program rather
// than write outside.
inline void storeRun(BlockId* row, int Xsize, int first, int last, BlockId block) {
    if (first < 0 || last > Xsize) std::abort();
    BlockId* out = row + first;
    BlockId* const end = row + std::max(first, last);
    if (end - out >= 8) {
        // Eight cells a store (the compiler leaves a plain fill one cell at
        // a time), the last store overlapping the one before it.
        using EightCells = BlockId __attribute__((vector_size(16)));
        const EightCells eight = {block, block, block, block, block, block, block, block};
        for (; end - out > 8; out += 8) std::memcpy(out, &eight, sizeof eight);
        std::memcpy(end - 8, &eight, sizeof eight);
        return;
    }
    for (; out < end; ++out) *out = block;
}
// biomeMap[x] = id for every x from `first` to `last` - 1, the same way.
void storeBiomeRun(std::int16_t* biomeMap, int Xsize, int first, int last, std::int16_t id);
