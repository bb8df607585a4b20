// The grid is kept column by column, while a save file runs row by row.
// Reading a row straight from the grid touches a new cache line for every
// cell; copying a block of rows out in tiles keeps both sides in the cache.
#pragma once

#include "core/game_state.h"

#include <vector>

constexpr int rowBlockHeight = 32;

// Rows top to top+count-1 of the grid into `rows` (row r starts at r * Xsize).
void copyRowsOut(Map map, int Xsize, int top, int count, std::vector<BlockId>& rows);
