#include "console/world_view.h"

#include "console/attributes.h"
#include "console/block_glyphs.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "core/blocks.h"
#include "core/text_table.h"

#include <iostream>

namespace {

constexpr std::uint16_t neutral = attribute::neutral;

void printSlotCell(const InventorySlot& slot) {
    // With glyphs the item looks as its block does in the world; otherwise
    // as the slot says (a save keeps each slot's look).
    const BlockLook look = blockLook(slot.itemID);
    if (blockGlyphsInForce() != BlockGlyphs::Catalogue && slot.itemID != 0 && look.glyph) {
        setConsoleAttribute(look.attribute);
        std::cout << look.glyph;
    } else {
        setConsoleAttribute(static_cast<std::uint16_t>(slot.displayColor));
        // Two columns whatever a save holds, so the box keeps its shape.
        std::cout << cutToColumns(slot.displayStruct, 2);
    }
    setConsoleAttribute(neutral);
    if (slot.itemCount > 9)
        std::cout << slot.itemCount << '|';
    else if (slot.itemCount >= 1)
        std::cout << slot.itemCount << " |";
    else
        std::cout << "  |";
}

// The chosen slot stands alone in the upper box and the grid holds 21 others, so the inventory
// needs 22 slots and chosenSlot must be from 0 to 21.
void printInventory(bool drawInventory, int chosenSlot, const InventorySlots& inventory) {
    std::cout << std::string(20, ' ') << "+----+\n";
    std::cout << std::string(12, ' ') << "        |";
    printSlotCell(inventory[static_cast<std::size_t>(chosenSlot)]);
    if (!drawInventory) {
        std::cout << '\n' << std::string(20, ' ') << "+----+";
        return;
    }
    std::cout << '\n';
    const std::string border = "     +----+----+----+----+----+----+----+\n";
    for (int gridRow = 0; gridRow < 3; ++gridRow) {
        std::cout << border << "     |";
        for (int column = 0; column < 7; ++column) {
            const int position = gridRow * 7 + column;
            // Steps over the chosen slot. With slot 3 chosen, positions 0 to 2 show slots 0 to 2,
            // position 3 shows slot 4 and position 20 shows slot 21.
            const int slot = position < chosenSlot ? position : position + 1;
            printSlotCell(inventory[static_cast<std::size_t>(slot)]);
        }
        std::cout << '\n';
    }
    std::cout << border;
}

} // namespace

FrameExtent playFrameExtent(int viewDistance) {
    // The open inventory grid is 41 columns wide, "+----" seven times after
    // five spaces, and the frame 2v + 13 rows high.
    constexpr int inventoryGridWidth = 41;
    // The clamp keeps 2v + 13 within the model's height. Those rows are 3 of header, 2v + 1 of
    // world and 9 of open inventory. At v = 6 the world takes 6 + 34 = 40 columns, so the grid's
    // 41 decides the width.
    const int v = std::clamp(viewDistance, 0, (ScreenModel::height - 13) / 2);
    return FrameExtent{std::max(inventoryGridWidth, worldWindowMargin(v) + 2 * (2 * v + 5)), 2 * v + 13};
}

int fittingViewDistance(int rows, int columns) {
    for (int v = (ScreenModel::height - 13) / 2; v > 0; --v) {
        const FrameExtent frame = playFrameExtent(v);
        if (frame.rows <= rows && frame.columns <= std::min(columns, static_cast<int>(ScreenModel::width)))
            return v;
    }
    // Also the answer when nothing fits: a terminal of 10 rows gets 0, though that frame needs 13.
    return 0;
}

int worldWindowMargin(int viewDistance) {
    // From 5 to 8 each step widens the half-window by two columns and takes two off the margin, so
    // the player stays in column 22: 8 + 2 * 7, then 6 + 2 * 8.
    switch (viewDistance) {
    case 5:
        return 8;
    case 6:
        return 6;
    case 7:
        return 4;
    case 8:
        return 2;
    case 29:
        return 1;
    default:
        return 0;
    }
}

void draw(Map map, const TextTable& text, int PosX, int PosY, int viewDistance, int Xsize,
          std::string Version, bool& drawInventory, int chosenSlot, const InventorySlots& Inventory,
          std::int16_t wasdmode, bool& reScreen, const std::int16_t*) {
    const std::string margin(static_cast<std::size_t>(worldWindowMargin(viewDistance)), ' ');
    hideConsoleCursor();
    setConsoleCursorPosition(0, 0);
    setConsoleAttribute(neutral);
    if (reScreen) {
        clearConsole();
        reScreen = false;
    }
    // Below the tallest frame and the saving warning's row under it.
    setNarrationRow(playFrameExtent(viewDistance).rows + 1);
    std::cout << std::string(12, ' ') << Version << '\n';
    // The coordinate line shrinks as the numbers do, so blank it first.
    setConsoleCursorPosition(0, 1);
    std::cout << std::string(67, ' ');
    setConsoleCursorPosition(0, 1);
    std::cout << std::string(12, ' ') << "X: " << PosX << "  Y:" << PosY << '\n';
    // So is the mode line: "Walking mode" after "Building mode" would keep a tail.
    std::cout << std::string(67, ' ');
    setConsoleCursorPosition(0, 2);
    std::cout << std::string(12, ' ');
    if (wasdmode >= 0 && wasdmode <= 2)
        std::cout << text[std::size_t{textEntry::walkingMode} + static_cast<std::size_t>(wasdmode)] << '\n';

    // 64-bit bounds: a view distance typed in the settings may be large.
    const long long top = static_cast<long long>(PosY) - viewDistance;
    const long long bottom = static_cast<long long>(PosY) + viewDistance;
    const long long left = static_cast<long long>(PosX) - viewDistance - 2;
    const long long right = static_cast<long long>(PosX) + viewDistance + 2;
    const int windowTop = consoleModel().cursorY;
    for (long long y = top; y <= bottom; ++y) {
        setConsoleAttribute(neutral);
        std::cout << margin;
        setConsoleAttribute(0x96);
        for (long long x = left; x <= right; ++x) {
            if (!insideWorld(x, y, Xsize)) {
                std::cout << "  ";
                continue;
            }
            const BlockId id = map[x][y];
            if (x == PosX && y == PosY) {
                setConsoleAttribute(id == waterId ? 0x1F : 0x9F);
                std::cout << "&&";
                continue;
            }
            const BlockLook look = blockLook(id);
            if (!look.glyph) continue;
            setConsoleAttribute(look.attribute);
            std::cout << look.glyph;
        }
        setConsoleAttribute(neutral);
        std::cout << '\n';
    }
    // For terminals that must shrink or crop the frame (an id without a glyph
    // shifts its row, which the frame itself shows the same way).
    const long long span = right - left + 1;
    consoleModel().worldWindow = WorldWindow{windowTop,
                                             static_cast<int>(bottom - top + 1),
                                             static_cast<int>(margin.size()),
                                             static_cast<int>(2 * span),
                                             static_cast<int>(margin.size()) + 2 * (viewDistance + 2),
                                             windowTop + viewDistance};
    printInventory(drawInventory, chosenSlot, Inventory);
    setConsoleAttribute(neutral);
}
