// The keys of play: walking, jumping, swimming, the three action modes and the
// keys that open the other screens.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

// Waits for one key of play and carries out its action.
void Move(Map map, const TextTable& text, int& PosX, int& PosY, bool& running, int& mineSpeed,
          int viewDistance, int Xsize, std::string Version, bool& drawInventory, int& chosenSlot,
          InventorySlots& Inventory, int& wasdmode, bool& reScreen, std::int16_t* biomeMap);
