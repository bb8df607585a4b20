// The inventory screen of play: K and L move the selection over the filled
// slots, E closes it.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void InventoryMenu(const TextTable& text, bool& drawInventory, int& chosenSlot,
                   const InventorySlots& Inventory, Map map, int& PosX, int& PosY, int Xsize,
                   std::string Version, int& wasdmode, int viewDistance, bool& reScreen,
                   const std::int16_t* biomeMap);
