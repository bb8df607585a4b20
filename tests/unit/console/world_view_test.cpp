// The play screen: the frame's layout at every view distance, the world window,
// the header and mode line, the slot box and the open inventory.
#include "console/terminal_frame.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

// Paints the play screen into a virtual console and reads back its characters, colours, cursor and
// clears. A test makes a VirtualConsole, adjusts a Frame and calls paint, which hands the fields
// to draw. The console must exist before paint, as it collects what is printed, and of two live
// consoles the later one gets the output. The expected positions come from one layout: three
// header rows, then for view distance v a window of 2v + 1 rows of 2v + 5 two-column cells, then
// the slot box and, if open, the inventory grid.
struct Frame {
    World world = makeWorld(100, 103);
    TextTable text = englishText();
    InventorySlots inventory{};
    int PosX = 50;
    int PosY = 100;
    int viewDistance = 6;
    bool drawInventory = false;
    int chosenSlot = 0;
    std::int16_t wasdmode = 0;
    // draw changes this flag: when it is true the screen is cleared and the flag goes back to
    // false, so the next paint goes over the old one in place.
    bool reScreen = false;

    // An empty slot prints as four blanks, which is why the box reads |    | in a test that sets
    // no slot.
    Frame() { inventory.fill(emptySlot()); }
    void paint() {
        draw(world.map(), text, PosX, PosY, viewDistance, world.width, "Vorndale Beta 1.2.2", drawInventory,
             chosenSlot, inventory, wasdmode, reScreen, world.biomes());
    }
};

// At view distance 6 a world cell (x, y) lands on screen column 6 + 2 * (x - 42) and row 3 + (y -
// 94). The player at (50, 100) is therefore at column 22, row 9.
TEST(WorldView, FrameLayoutAtViewDistanceSix) {
    VirtualConsole console;
    Frame frame;
    // The map is indexed by column first, then by row, and row numbers grow downwards.
    frame.world.map()[42][94] = 6; // sand at the window's top-left cell
    frame.paint();
    EXPECT_EQ(console.row(0), "            Vorndale Beta 1.2.2");
    EXPECT_EQ(console.row(1), "            X: 50  Y:100");
    EXPECT_EQ(console.row(2), "            Walking mode");
    // Grid rows 94 to 106 on screen rows 3 to 15; columns 42 to 58.
    EXPECT_EQ(console.attributeAt(6, 3), 0xE6);
    EXPECT_EQ(console.attributeAt(5, 3), 0x07);
    EXPECT_EQ(console.text(22, 9, 2), "&&");
    EXPECT_EQ(console.attributeAt(22, 9), 0x9F);
    EXPECT_EQ(console.attributeAt(6 + 2 * 16, 15), 0x82); // stone at (58, 106)
    // World row 95 is open air. Its 17 cells print two spaces each, so 34 columns are blank and
    // only their attribute tells them from unpainted screen.
    EXPECT_EQ(console.text(6, 4, 34), std::string(34, ' '));
    EXPECT_EQ(console.row(16), "                    +----+");
    EXPECT_EQ(console.row(17), "                    |    |");
    EXPECT_EQ(console.row(18), "                    +----+");
    EXPECT_EQ(console.model().cursorY, 18);
    // The box's last line has no line end, so the cursor rests right behind it: 20 blanks and 6
    // characters give column 26.
    EXPECT_EQ(console.model().cursorX, 26);
    EXPECT_EQ(console.model().attribute, 0x07);
    EXPECT_FALSE(console.model().cursorVisible);
}

// From distance 5 to 8 the margin keeps the player at column 22. The window has v + 2 cells left
// of the player, so the margin is 22 - 2 * (v + 2): 8 for v = 5, 2 for v = 8. For v = 10 that
// would be -2, and the margin is 0.
TEST(WorldView, WindowSizeAndMarginFollowTheViewDistance) {
    struct Case {
        int viewDistance;
        int margin;
    };
    for (const Case c :
         {Case{5, 8}, Case{6, 6}, Case{7, 4}, Case{8, 2}, Case{10, 0}, Case{29, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.viewDistance);
        VirtualConsole console;
        Frame frame;
        frame.PosY = 150; // underground: every cell is stone
        frame.viewDistance = c.viewDistance;
        frame.paint();
        // The window reaches v rows up and down but v + 2 cells to each side: v = 29 gives 59 rows
        // of 63 cells, which is 126 columns.
        const int rows = 2 * c.viewDistance + 1;
        const int cells = 2 * c.viewDistance + 5;
        for (int row = 3; row < 3 + rows; ++row) {
            EXPECT_EQ(console.attributeAt(c.margin, row), 0x82);
            EXPECT_EQ(console.text(0, row, c.margin), std::string(c.margin, ' '));
            EXPECT_EQ(console.attributeAt(c.margin + 2 * cells - 1, row), 0x82);
            // One column past the window the colour must be plain again, so a background that runs
            // on to the right is caught here.
            EXPECT_EQ(console.attributeAt(c.margin + 2 * cells, row), 0x07);
        }
        EXPECT_EQ(console.row(3 + rows), "                    +----+");
        if (c.viewDistance >= 5 && c.viewDistance <= 8) {
            EXPECT_EQ(console.text(22, 3 + c.viewDistance, 2), "&&");
        }
    }
}

TEST(WorldView, CellsOutsideTheWorldAreBlank) {
    VirtualConsole console;
    Frame frame;
    frame.world = makeWorld(10, 250);
    // PosX 3 in so narrow a world makes the window overhang it on both sides, and PosY 3 at
    // distance 6 leaves three window rows above it.
    frame.PosX = 3; // window columns -5 to 11
    frame.PosY = 3;
    frame.paint();
    // Rows -3 to -1 lie above the world: blank cells in the colour of air.
    for (int x = 6; x < 6 + 34; ++x) EXPECT_EQ(console.attributeAt(x, 3), 0x96) << x;
    // Row 0: columns -5 to -1 are blank in 0x96, then the border.
    EXPECT_EQ(console.attributeAt(6, 6), 0x96);
    EXPECT_EQ(console.text(6, 6, 10), std::string(10, ' '));
    // Five blank cells fill screen columns 6 to 15, so world column 0 starts at 6 + 2 * 5 = 16.
    EXPECT_EQ(console.text(16, 6, 2), "++");
    EXPECT_EQ(console.attributeAt(16, 6), 0x94);
    // Right of the world the blanks keep the last cell's attribute: the border.
    EXPECT_EQ(console.attributeAt(6 + 2 * 16, 7), 0x94);
    EXPECT_EQ(console.text(6 + 2 * 16, 7, 2), "  ");

    VirtualConsole bottom;
    // The window now covers rows 290 to 302. Row 299 is on screen row 3 + 9 = 12, and row 300,
    // already below the world, on 13.
    frame.PosY = 296;
    frame.paint();
    EXPECT_EQ(bottom.text(6 + 2 * 16, 3 + 6 + 3, 2), "  ");
    EXPECT_EQ(bottom.attributeAt(6 + 2 * 16, 3 + 6 + 3), 0x80); // right of bedrock, row 299
    EXPECT_EQ(bottom.attributeAt(6 + 2 * 8, 3 + 6 + 4), 0x96);  // row 300
}

TEST(WorldView, PlayerColoursInWaterAndPlants) {
    // The high four bits of an attribute are the background, the low four the glyph's colour.
    // Plant -7 has 0x9A and air 0x96, so a player drawn in colour 0xF on their background gives
    // 0x9F; on water's 0x1F it gives 0x1F.
    for (const auto& [cell, attribute] : {std::pair<BlockId, int>{waterId, 0x1F}, {-7, 0x9F}, {0, 0x9F}}) {
        VirtualConsole console;
        Frame frame;
        frame.world.map()[50][100] = cell;
        frame.paint();
        EXPECT_EQ(console.text(22, 9, 2), "&&");
        EXPECT_EQ(console.attributeAt(22, 9), attribute);
    }
}

TEST(WorldView, TeleportedPlayerOutsideTheWorldIsNotDrawn) {
    VirtualConsole console;
    Frame frame;
    // Column -3 is still the middle of the window, but it lies left of world column 0, so the
    // place of the player's mark stays blank.
    frame.PosX = -3;
    frame.paint();
    EXPECT_EQ(console.text(22, 9, 2), "  ");
}

TEST(WorldView, IdWithoutGlyphShiftsTheRow) {
    VirtualConsole console;
    Frame frame;
    // Id 7 has a null glyph and prints nothing, not even two spaces. It is the first cell of the
    // player's row, so what follows moves two columns left, the player from 22 to 20.
    frame.world.map()[42][100] = 7;
    frame.paint();
    EXPECT_EQ(console.text(20, 9, 2), "&&");
}

TEST(WorldView, ModeLineAndAnUnknownMode) {
    VirtualConsole console;
    Frame frame;
    frame.wasdmode = 2;
    frame.paint();
    EXPECT_EQ(console.row(2), "            Building mode");
    VirtualConsole unknown;
    // Mode 5 has no text, but the line's twelve blanks are still printed and the first world row
    // follows them: 12 plus the margin of 6 puts it at column 18. The box then ends on row 17
    // instead of 18.
    frame.wasdmode = 5;
    frame.reScreen = true;
    frame.paint();
    // No mode text and no line end: the window starts on row 2.
    EXPECT_EQ(unknown.attributeAt(12 + 6, 2), 0x96);
    EXPECT_EQ(unknown.row(17), "                    +----+");
}

TEST(WorldView, ModeLineHoldsOnlyTheCurrentModeInEveryLanguage) {
    ScratchDirectory scratch(true);
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        VirtualConsole console;
        Frame frame;
        loadLanguagefile(frame.text, language);
        // Every switch, in both directions, painted in place.
        for (const int mode : {0, 1, 2, 0, 2, 1, 0}) {
            frame.wasdmode = static_cast<std::int16_t>(mode);
            frame.paint();
            // Entries 15 to 17 are the texts of modes 0 to 2. The whole row is compared, so
            // letters left over from a longer text would fail.
            EXPECT_EQ(console.row(2), std::string(12, ' ') + frame.text[static_cast<std::size_t>(15 + mode)]);
        }
    }
}

TEST(WorldView, SlotCountFormats) {
    VirtualConsole console;
    Frame frame;
    // The box is four columns wide, two for the glyph and two for the count. A single digit is
    // followed by a space; 99 fills both.
    frame.inventory[0] = InventorySlot{"Stone", 1, 12, true, 0x82, "  "};
    frame.paint();
    EXPECT_EQ(console.row(17), "                    |  12|");
    EXPECT_EQ(console.attributeAt(21, 17), 0x82);
    EXPECT_EQ(console.attributeAt(23, 17), 0x07);
    frame.inventory[0].itemCount = 7;
    frame.paint();
    EXPECT_EQ(console.row(17), "                    |  7 |");
    frame.inventory[0] = InventorySlot{"Cactus", 5, 99, true, 0x2F, "{}"};
    frame.paint();
    EXPECT_EQ(console.row(17), "                    |{}99|");
}

TEST(WorldView, ASlotsGlyphTakesItsTwoColumnsWhateverASaveHolds) {
    // A save's glyph token can be any word; the box and the grid keep their
    // shape, and controls (C1 as UTF-8 among them) are drawn as spaces.
    const struct {
        // Columns count here, not bytes: 世 fills both by itself, so after an a it no longer fits
        // and a space takes its place, while a combining accent needs none and is dropped. Bytes
        // that are not valid UTF-8, such as two 0xCE, show as the character they have in code page
        // 437.
        std::string glyph;
        std::string shown;
    } cases[] = {
        {"ABCDEF", "AB"},
        {"X", "X "},
        {"\xC2\x9B\x32J", " 2"}, // CSI 2 J, which clears a screen
        {"\xC2\x85\xC2\x9D", "  "},
        {"世界", "世"},
        {"a世", "a "},
        {"\xCE\xCE", "╬╬"},
        {"\x1B[", " ["},
        {"é\xCC\x81x", "éx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        VirtualConsole console;
        Frame frame;
        for (auto& slot : frame.inventory) slot = InventorySlot{"x", 5, 3, true, 7, c.glyph};
        frame.drawInventory = true;
        frame.paint();
        const std::string cell = c.shown + "3 |";
        EXPECT_EQ(console.row(17), "                    |" + cell);
        std::string grid = "     |";
        for (int i = 0; i < 7; ++i) grid += cell;
        EXPECT_EQ(console.row(19), grid);
    }
}

TEST(WorldView, OpenInventoryShowsTheOtherSlots) {
    // The chosen slot is left out of the grid and the others close up, which leaves 21 slots in
    // three rows of seven. The first and the last slot are the two ends of that gap.
    for (const int chosen : {0, 21}) {
        SCOPED_TRACE(chosen);
        VirtualConsole console;
        Frame frame;
        // Each count is the slot's index plus one, so a cell reading ab16 shows that slot 15 is
        // drawn there.
        for (int slot = 0; slot < 22; ++slot)
            frame.inventory[slot] =
                InventorySlot{"x", static_cast<std::int16_t>(slot + 1), slot + 1, true, 7, "ab"};
        frame.chosenSlot = chosen;
        frame.drawInventory = true;
        frame.paint();
        EXPECT_EQ(console.row(16), "                    +----+");
        EXPECT_EQ(console.row(17),
                  "                    |ab" + std::to_string(chosen + 1) + (chosen < 9 ? " |" : "|"));
        // The grid's top edge takes the place of the box's bottom edge on this row.
        EXPECT_EQ(console.row(18), "     +----+----+----+----+----+----+----+");
        const std::string firstRow = chosen == 0 ? "     |ab2 |ab3 |ab4 |ab5 |ab6 |ab7 |ab8 |"
                                                 : "     |ab1 |ab2 |ab3 |ab4 |ab5 |ab6 |ab7 |";
        EXPECT_EQ(console.row(19), firstRow);
        const std::string lastRow = chosen == 0 ? "     |ab16|ab17|ab18|ab19|ab20|ab21|ab22|"
                                                : "     |ab15|ab16|ab17|ab18|ab19|ab20|ab21|";
        EXPECT_EQ(console.row(23), lastRow);
        EXPECT_EQ(console.row(24), "     +----+----+----+----+----+----+----+");
        // With the grid open the last line is ended, so the cursor stands at the start of the next
        // row, unlike with the closed box.
        EXPECT_EQ(console.model().cursorY, 25);
        EXPECT_EQ(console.model().cursorX, 0);
    }
}

TEST(WorldView, FullRepaintClearsOnceAndPaintsInPlaceOtherwise) {
    VirtualConsole console;
    Frame frame;
    setConsoleCursorPosition(0, 30);
    std::cout << "left over";
    frame.paint();
    EXPECT_EQ(console.row(30), "left over");
    frame.reScreen = true;
    frame.paint();
    EXPECT_FALSE(frame.reScreen);
    EXPECT_EQ(console.row(30), "");
    EXPECT_EQ(console.record().clears, 1);
    // The coordinate line is blanked before it is written.
    frame.PosX = 5;
    frame.PosY = 7;
    frame.paint();
    // Unblanked, the old and longer "X: 50  Y:100" would leave its last three digits behind, and
    // the row would end in "Y:7100".
    EXPECT_EQ(console.row(1), "            X: 5  Y:7");
}

// With the inventory open a frame takes 2v + 13 rows: 3 of header, 2v + 1 of world, 9 of box and
// grid. Distance 8 needs 29, so 28 rows give 7. In 60 columns the width decides: 12 needs 4 * 12 +
// 10 = 58 and 13 would need 62.
TEST(WorldView, FittingViewDistanceIsTheLargestWholeFrameWithTheInventoryOpen) {
    struct Case {
        int rows;
        int columns;
        int viewDistance;
    };
    for (const Case& c : {Case{30, 80, 8}, Case{29, 80, 8}, Case{28, 80, 7}, Case{24, 80, 5},
                          Case{75, 140, 31}, Case{75, 60, 12}, Case{10, 80, 0}, Case{300, 300, 53}}) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        const int v = fittingViewDistance(c.rows, c.columns);
        EXPECT_EQ(v, c.viewDistance);
        // Drawn with the inventory open, the frame fits; one more does not
        // (where the model itself has room for it).
        const auto fits = [&c](int viewDistance) {
            VirtualConsole console;
            Frame frame;
            frame.viewDistance = viewDistance;
            frame.drawInventory = true;
            frame.paint();
            TerminalFrame shown;
            // The font size matters: at 10 a frame that does not fit can be shown at half size,
            // while at 30 it brings the notice looked for below.
            composeTerminalFrame(console.model(), 30, c.rows, c.columns, shown);
            // The notice stands in the terminal's last row, so the last c.columns cells are
            // searched for its colour, 0x70.
            const auto bottom = shown.cells.end() - c.columns;
            return std::none_of(bottom, shown.cells.end(),
                                [](const ScreenCell& cell) { return cell.attribute == 0x70; });
        };
        // Zero is also the answer where not even distance 0 fits, as with 10 rows against the 13
        // it needs, so it is not checked.
        if (v > 0) {
            EXPECT_TRUE(fits(v));
        }
        if (v < 53) {
            EXPECT_FALSE(fits(v + 1));
        }
    }
}

} // namespace
