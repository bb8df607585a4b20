#include "interaction/mining.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "core/blocks.h"
#include "core/text_table.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr int defaultMineSpeed = 5000;
// Placed blocks that have no mining row of their own break like this.
constexpr int fallbackToughness = 100;
// Keys wait while the bar fills; an edited save's speed must not make that
// minutes.
constexpr int longestMiningStep = 2000;

struct MiningRow {
    int toughness;
    std::string name;
    std::int16_t displayColor;
    std::string displayStruct;
};

MiningRow miningRow(int id, const BlockInfo& info, const TextTable& text) {
    if (info.mining == Mining::Row)
        return {info.toughness, text[static_cast<std::size_t>(info.nameEntry)],
                static_cast<std::int16_t>(info.attribute), info.glyph};
    if (info.glyph)
        return {fallbackToughness, itemName(id, text), static_cast<std::int16_t>(info.attribute), info.glyph};
    return {fallbackToughness, itemName(id, text), 0x07, "  "};
}

void blankMessageRows(int viewDistance) {
    setConsoleCursorPosition(0, 2 * viewDistance + 7);
    setConsoleAttribute(attribute::neutral);
    for (int row = 1; row <= 5; ++row) {
        std::cout << std::string(45, ' ');
        setConsoleCursorPosition(0, 2 * viewDistance + 7 + row);
    }
}

// The slot a mined item of `itemID` goes to, or -1 when none can take it.
int slotForItem(const InventorySlots& inventory, int itemID) {
    for (int slot = inventorySize - 1; slot >= 0; --slot) {
        const InventorySlot& candidate = inventory[static_cast<std::size_t>(slot)];
        if (candidate.itemID == itemID && candidate.itemCount <= maxStack - 1) return slot;
    }
    for (int slot = 0; slot < inventorySize; ++slot)
        if (inventory[static_cast<std::size_t>(slot)].itemID == 0) return slot;
    return -1;
}

} // namespace

void blockBreak(Map map, const TextTable& text, int blockX, int blockY, int& mineSpeed,
                InventorySlots& Inventory, bool&, int viewDistance) {
    hideConsoleCursor();
    setConsoleAttribute(attribute::neutral);
    const BlockId id = map[blockX][blockY];
    const BlockInfo& info = blockInfo(id);
    if (info.mining == Mining::NotMineable || info.mining == Mining::Passable) return;
    const MiningRow row = miningRow(id, info, text);
    // Only an edited save file holds a speed that gives no usable delay.
    const int speed = mineSpeed > 0 ? mineSpeed : defaultMineSpeed;
    const int stepDelay = std::min(row.toughness * 1500 / speed, longestMiningStep);

    std::cout << '\n'
              << std::string(14, ' ') << text[textEntry::miningLabel] << ' ' << row.name << ": \n\n"
              << std::string(14, ' ');
    // Said as it is shown, for a screen reader, while the block is mined.
    narrate(text[textEntry::miningLabel] + ' ' + row.name);
    const int slot = slotForItem(Inventory, id);
    if (slot < 0) {
        // Mining now would lose the item: leave the block where it is.
        std::cout << text[messageEntry::inventoryFull];
        narrate(text[messageEntry::inventoryFull]);
        sleepMilliseconds(500);
        discardKeysTypedAhead();
        blankMessageRows(viewDistance);
        return;
    }
    for (int step = 0; step < 5; ++step) {
        setConsoleAttribute(step < 2 ? 0xA0 : step < 4 ? 0xE0 : 0xC0);
        std::cout << "  ";
        setConsoleAttribute(attribute::neutral);
        std::cout << ' ';
        sleepMilliseconds(stepDelay);
    }
    // A held key queues presses faster than blocks break; they would dig on
    // long after it is released.
    discardKeysTypedAhead();
    map[blockX][blockY] = 0;
    // Whatever passable thing stands on the block goes with it (the plants,
    // and any other negative id the give command placed); water stays where
    // it is.
    if (blockY > 0 && map[blockX][blockY - 1] < 0 && map[blockX][blockY - 1] != waterId)
        map[blockX][blockY - 1] = 0;

    InventorySlot& taken = Inventory[static_cast<std::size_t>(slot)];
    const bool isNew = taken.itemID == 0;
    // A slot of id 0 is empty whatever count the give command left in it.
    taken.itemCount = isNew ? 1 : taken.itemCount + 1;
    if (isNew) {
        taken.itemID = id;
        taken.displayColor = row.displayColor;
        taken.displayStruct = row.displayStruct;
        taken.itemName = row.name;
        taken.stackable = true;
    }
    blankMessageRows(viewDistance);
    // The message the rows held, said again with the words after the key.
    addNarrationNote(text[textEntry::miningLabel] + ' ' + row.name);
}
