// Putting one item of the chosen slot into a passable cell.
#pragma once

#include "core/game_state.h"

void blockPlace(Map map, int blockX, int blockY, InventorySlots& Inventory, int chosenSlot);
