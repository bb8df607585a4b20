// The player falls through passable cells, painted row by row.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void gravity(Map map, const TextTable& text, int& PosX, int& PosY, int viewDistance, int Xsize,
             std::string Version, bool drawInventory, int chosenSlot, const InventorySlots& Inventory,
             std::int16_t wasdmode, bool& reScreen, const std::int16_t* biomeMap);
