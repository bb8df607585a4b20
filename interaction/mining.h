// Breaking one block into the inventory, with the progress bar below the frame.
#pragma once

#include "core/game_state.h"

void blockBreak(Map map, const TextTable& text, int blockX, int blockY, int& mineSpeed,
                InventorySlots& Inventory, bool& reScreen, int viewDistance);

// The slot a mined item of `itemID` goes to, or -1 when none can take it.
int slotForItem(const InventorySlots& inventory, int itemID);
