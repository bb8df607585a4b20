// What reaches a terminal of a given size: the half-size screenshot view, the
// notice of a terminal too small, a line typed below the last row.
#include "console/backends/curses.h"
#include "console/terminal_frame.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <curses.h>
#include <set>
#include <tuple>

namespace {

std::string frameRow(const TerminalFrame& frame, int row) {
    std::string text;
    for (int x = 0; x < frame.columns; ++x)
        text += encodeUtf8(frame.cells[static_cast<std::size_t>(row) * frame.columns + x].ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Where `ch` stands in the frame, or (-1, -1).
std::pair<int, int> find(const TerminalFrame& frame, char32_t ch) {
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.columns; ++x)
            if (frame.cells[static_cast<std::size_t>(y) * frame.columns + x].ch == ch) return {x, y};
    return {-1, -1};
}

// The screenshot frame (view distance 29) of a world with an ore next to the
// player and the player under water.
void drawScreenshotFrame(PlayFixture& play) {
    play.cell(play.PosX + 3, play.PosY + 1) = 12; // yellow ore, beside stone
    play.cell(play.PosX, play.PosY) = waterId;
    draw(play.world.map(), play.text, play.PosX, play.PosY, 29, play.world.width, "Vorndale Beta 1.2.2",
         play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
}

TEST(TerminalFrame, HalfSizeViewKeepsPlayerOresAndTextIn80x30) {
    VirtualConsole console;
    PlayFixture play(200);
    play.PosX = 100;
    drawScreenshotFrame(play);
    TerminalFrame frame;
    composeTerminalFrame(console.model(), 10, 30, 80, frame);
    ASSERT_TRUE(frame.halfSize);
    EXPECT_EQ(frameRow(frame, 1), "            X: 100  Y:199") << "the header is text";
    EXPECT_EQ(frameRow(frame, 2), "            Walking mode");
    EXPECT_EQ(frameRow(frame, 29), "                    +----+") << "the box closes the last row";
    const auto [playerX, playerY] = find(frame, U'&');
    ASSERT_GE(playerY, 3) << "the player is on screen";
    const ScreenCell player = frame.cells[static_cast<std::size_t>(playerY) * 80 + playerX];
    EXPECT_EQ(player.attribute & 0x0F, 0x0F) << "white, not the water's blue";
    EXPECT_NE((player.attribute >> 4) & 0x0F, 0x0F);
    // The ore keeps its glyph and its colour, three cells right and a row down.
    const ScreenCell ore =
        frame.cells[static_cast<std::size_t>(playerY + (playerY % 2 == 1 ? 1 : 0)) * 80 + playerX + 3];
    EXPECT_EQ(ore.ch, U'#');
    EXPECT_EQ(ore.attribute, 0x8E);
    // In a terminal large enough for the whole frame nothing changes.
    TerminalFrame large;
    composeTerminalFrame(console.model(), 10, 80, 200, large);
    EXPECT_FALSE(large.halfSize);
    EXPECT_EQ(frameRow(large, 3 + 29).substr(1 + 2 * 31, 2), "&&");
}

TEST(TerminalFrame, AtHalfSizeNothingIsDrawnBelowTheWorld) {
    // The world's 59 rows make 29 pairs and a last row alone: an ore there
    // used to be drawn whole, its grey reaching half a row below the map.
    VirtualConsole console;
    PlayFixture play(200, 240);
    play.PosX = 100;
    play.PosY = 199;
    for (int x = 60; x < 140; ++x) play.cell(x, 199 + 29) = x % 2 == 0 ? 12 : 1; // ore and stone
    draw(play.world.map(), play.text, play.PosX, play.PosY, 29, play.world.width, "Vorndale Beta 1.2.2",
         play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
    TerminalFrame frame;
    composeTerminalFrame(console.model(), 10, 45, 130, frame);
    ASSERT_TRUE(frame.halfSize);
    const int lastPair = 3 + 29;
    EXPECT_EQ(frameRow(frame, lastPair + 1), "                    +----+") << "the box right after the world";
    for (int x = 0; x < 63; ++x) {
        const ScreenCell cell = frame.cells[static_cast<std::size_t>(lastPair) * 130 + x];
        EXPECT_EQ(cell.ch, U'▀') << x;
        EXPECT_EQ(cell.attribute >> 4, 0) << "below the world: black, column " << x;
        EXPECT_EQ(cell.attribute & 0x0F, 0x08) << "above: the grey of ore and stone, column " << x;
    }
}

TEST(TerminalFrame, TooSmallATerminalIsToldWhatTheScreenNeeds) {
    VirtualConsole console;
    PlayFixture play;
    draw(play.world.map(), play.text, play.PosX, play.PosY, 6, play.world.width, "Vorndale Beta 1.2.2",
         play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
    TerminalFrame frame;
    composeTerminalFrame(console.model(), 30, 12, 80, frame);
    EXPECT_EQ(frameRow(frame, 11), " Terminal too small, needs 40x19, has 80x12, or a smaller view distance");
    // Narrower terminals lose whole parts from the end, never a digit.
    const std::vector<std::pair<int, std::string>> narrow = {
        {50, " Terminal too small, needs 40x19, has 50x12"},
        {39, " Terminal too small, needs 40x19"},
        {20, " 40x19"},
        {5, ""},
    };
    for (const auto& [columns, expected] : narrow) {
        composeTerminalFrame(console.model(), 30, 12, columns, frame);
        EXPECT_EQ(frameRow(frame, 11), expected) << columns;
    }
    composeTerminalFrame(console.model(), 30, 19, 40, frame);
    EXPECT_EQ(frameRow(frame, 18), "                    +----+") << "it fits exactly";
    // Any size, down to nothing at all, gives a frame of that size.
    for (const auto& [rows, columns] : {std::pair{1, 1}, {0, 0}, {1, 300}, {300, 1}, {2, 3}}) {
        composeTerminalFrame(console.model(), 30, rows, columns, frame);
        EXPECT_EQ(frame.cells.size(), static_cast<std::size_t>(rows * columns));
        composeTerminalFrame(console.model(), 10, rows, columns, frame);
        EXPECT_EQ(frame.cells.size(), static_cast<std::size_t>(rows * columns));
    }
}

TEST(TerminalFrame, ANoticeNamesAWarningWhoseRowTheTerminalCannotShow) {
    VirtualConsole console;
    PlayFixture play;
    draw(play.world.map(), play.text, play.PosX, play.PosY, 6, play.world.width, "Vorndale Beta 1.2.2",
         play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
    setConsoleCursorPosition(0, 25);
    std::cout << "  Autosave failed: No space left on device";
    setConsoleWarning("Autosave failed: No space left on device", 25);
    TerminalFrame frame;
    composeTerminalFrame(console.model(), 30, 20, 120, frame);
    EXPECT_EQ(frameRow(frame, 19),
              " Autosave failed: No space left on device \u00B7 Terminal too small, needs 42x26, has "
              "120x20, or a smaller view distance");
    // It keeps its place as the terminal narrows, cut at the edge at last.
    composeTerminalFrame(console.model(), 30, 20, 60, frame);
    EXPECT_EQ(frameRow(frame, 19), " Autosave failed: No space left on device \u00B7 42x26");
    composeTerminalFrame(console.model(), 30, 20, 20, frame);
    EXPECT_EQ(frameRow(frame, 19), " Autosave failed: No");
    // Where its row shows, the notice is as it was; and a cleared warning
    // is gone from it.
    composeTerminalFrame(console.model(), 30, 27, 41, frame);
    EXPECT_EQ(frameRow(frame, 26), " Terminal too small, needs 42x26");
    setConsoleWarning({}, -1);
    composeTerminalFrame(console.model(), 30, 20, 120, frame);
    EXPECT_TRUE(frameRow(frame, 19).starts_with(" Terminal too small")) << frameRow(frame, 19);
}

TEST(TerminalFrame, ALineTypedBelowTheLastRowScrollsIntoIt) {
    VirtualConsole console;
    PlayFixture play;
    draw(play.world.map(), play.text, play.PosX, play.PosY, 6, play.world.width, "Vorndale Beta 1.2.2",
         play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
    std::cout << "\nTeleport to: 12";
    ScreenModel model = console.model();
    model.cursorVisible = true;
    model.typingRow = model.cursorY;
    TerminalFrame frame;
    composeTerminalFrame(model, 30, 12, 80, frame);
    EXPECT_EQ(frameRow(frame, 11), "Teleport to: 12") << "in the last row, over the notice";
    EXPECT_EQ(frameRow(frame, 10), "                    +----+") << "the rows above it scroll up with it";
    EXPECT_TRUE(frame.cursorShown);
    EXPECT_EQ(std::pair(frame.cursorX, frame.cursorY), std::pair(15, 11));
    // Where it fits, nothing moves; once read, the notice is back.
    composeTerminalFrame(model, 30, 40, 80, frame);
    EXPECT_EQ(frameRow(frame, model.typingRow), "Teleport to: 12");
    EXPECT_EQ(frame.cursorY, model.typingRow);
    model.typingRow = -1;
    composeTerminalFrame(model, 30, 12, 80, frame);
    EXPECT_TRUE(frameRow(frame, 11).starts_with(" Terminal too small")) << frameRow(frame, 11);
}

} // namespace
