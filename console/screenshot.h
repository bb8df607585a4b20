// The zoomed-out view of play, held until Z is pressed.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void screenShot(Map map, const TextTable& text, int PosX, int PosY, int viewDistance, int Xsize,
                std::string Version, bool& drawInventory, int chosenSlot, const InventorySlots& Inventory,
                std::int16_t wasdmode, bool& reScreen, const std::int16_t* biomeMap);
