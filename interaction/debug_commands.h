// The two typed commands of play: teleport, and 99 items of any id.
#pragma once

#include "core/game_state.h"

// Puts the player at the typed column and row, kept inside columns 1 to
// Xsize-2 and rows 1 to 298.
void teleportCommand(int& PosX, int& PosY, int Xsize, bool& reScreen);
// Fills the chosen slot with 99 items of the typed id.
void giveItemCommand(InventorySlots& Inventory, int chosenSlot, bool& reScreen);
