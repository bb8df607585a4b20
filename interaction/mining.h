// Breaking one block into the inventory, with the progress bar below the frame.
#pragma once

#include "core/game_state.h"

void blockBreak(Map map, const TextTable& text, int blockX, int blockY, int& mineSpeed,
                InventorySlots& Inventory, bool& reScreen, int viewDistance);
