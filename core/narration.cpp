#include "core/narration.h"

#include "core/blocks.h"
#include "core/text_table.h"

#include <algorithm>

std::string playNarration(Map map, const TextTable& text, int PosX, int PosY, int Xsize, int wasdmode,
                          const InventorySlots& Inventory, int chosenSlot) {
    // Outside the grid is the world's border, as movement reads it.
    const auto nameAt = [&](int x, int y) {
        return blockName(insideWorld(x, y, Xsize) ? map[x][y] : worldBorderId, text);
    };
    std::string said = "X: " + std::to_string(PosX) + " Y: " + std::to_string(PosY) + ". ";
    said += text[static_cast<std::size_t>(textEntry::walkingMode) +
                 static_cast<std::size_t>(std::clamp(wasdmode, 0, 2))] +
            ". ";
    said += "\u2190 " + nameAt(PosX - 1, PosY) + ". \u2192 " + nameAt(PosX + 1, PosY) + ". \u2191 " +
            nameAt(PosX, PosY - 1) + ". \u2193 " + nameAt(PosX, PosY + 1) + ".";
    const InventorySlot& slot =
        Inventory[static_cast<std::size_t>(std::clamp(chosenSlot, 0, inventorySize - 1))];
    if (slot.itemID != 0)
        said += ' ' + itemName(slot.itemID, text) + " \u00D7" + std::to_string(slot.itemCount) + '.';
    return said;
}

std::string slotNarration(const TextTable& text, const InventorySlots& Inventory, int chosenSlot) {
    const int slot = std::clamp(chosenSlot, 0, inventorySize - 1);
    const InventorySlot& held = Inventory[static_cast<std::size_t>(slot)];
    std::string said = text[messageEntry::readerSlot] + ' ' + std::to_string(slot + 1) + ' ' +
                       text[messageEntry::readerOf] + ' ' + std::to_string(inventorySize) + ": ";
    said += held.itemID == 0 ? blockName(0, text)
                             : itemName(held.itemID, text) + " \u00D7" + std::to_string(held.itemCount);
    return said + '.';
}
