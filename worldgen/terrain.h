// A new world from a seed and a width: terrain, lakes, ores, vegetation,
// border, bedrock and the spawn cell.
#pragma once

#include "core/game_state.h"

#include <cstdint>

// `map` must be Xsize (at least 3) columns of air.
void generateWorld(Map map, const TextTable& text, std::uint32_t seed, int& PosX, int& PosY, int Xsize,
                   InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::int16_t* biomeMap);
