// Reading the grid around the player. Cells beyond the grid's edges read as
// world border, so that a player put anywhere by a command or an edited save
// file never makes a rule look outside the grid.
#pragma once

#include "core/blocks.h"
#include "core/game_state.h"

inline BlockId cellAt(Map map, int Xsize, long long x, long long y) {
    return insideWorld(x, y, Xsize) ? map[x][y] : worldBorderId;
}
