// What a screen reader says after each key of play, where the player cannot
// see the screen: where the player stands, the action mode, what lies on
// each side and below, and the chosen slot. Names come from the language
// file; the directions are arrows, which a screen reader says in its own
// language.
#pragma once

#include "core/game_state.h"

#include <string>

std::string playNarration(Map map, const TextTable& text, int PosX, int PosY, int Xsize, int wasdmode,
                          const InventorySlots& Inventory, int chosenSlot);
// The chosen slot of the inventory and what it holds: "Slot 3 of 22: Stone ×5."
std::string slotNarration(const TextTable& text, const InventorySlots& Inventory, int chosenSlot);
