// The screen-reader mode: the cursor at the focus of each screen, shown, and
// the narration row's words; and without the mode, screens as they were.
#include "console/screen_reader.h"
#include "console/world_view.h"
#include "core/game.h"
#include "core/narration.h"
#include "core/text_table.h"
#include "menus/main_menu.h"
#include "play_fixture.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ScreenReaderOn {
    explicit ScreenReaderOn(bool on) { useScreenReader(on); }
    ~ScreenReaderOn() { useScreenReader(false); }
};

using Cursor = ConsoleRecord::Cursor;

void drawPlayFrameOf(PlayFixture& play) {
    draw(play.world.map(), play.text, play.PosX, play.PosY, play.viewDistance, play.world.width,
         "Vorndale Beta 1.2.2", play.drawInventory, play.chosenSlot, play.inventory,
         static_cast<std::int16_t>(play.wasdmode), play.reScreen, play.world.biomes());
}

TEST(ScreenReader, TheCursorStandsOnTheChosenLineAndTheLastRowSaysIt) {
    ScratchDirectory scratch(true);
    ScreenReaderOn reader(true);
    TextTable text = englishText();
    VirtualConsole console("ss");
    console.setTerminalSize(80, 30);
    bool mode = false;
    bool exit = false;
    bool menuRunning = true;
    std::string worldName;
    std::string language = "English";
    int viewDistance = 6;
    EXPECT_THROW(mainMenu(mode, text, worldName, exit, language, menuRunning, viewDistance),
                 TerminationRequest);
    // One flush a key: Play, Multiplayer, Settings, each its line's label.
    const std::vector<Cursor>& cursors = console.record().cursors;
    ASSERT_EQ(cursors.size(), 3u);
    EXPECT_EQ(cursors[0], (Cursor{11, 2, true}));
    EXPECT_EQ(cursors[1], (Cursor{11, 4, true}));
    EXPECT_EQ(cursors[2], (Cursor{11, 6, true}));
    EXPECT_EQ(console.row(29), "Settings, 3 of 4.");
    EXPECT_EQ(console.record().narrations.front(), "Vorndale. Play, 1 of 4.");
    EXPECT_EQ(console.row(6).find("> Settings <"), 9u);
}

// In play the cursor waits on the narration row under the frame; the rest
// of the screen is what it is without the mode, which shows no such row and
// hides the cursor.
TEST(ScreenReader, PlayIsNarratedUnderItsFrameAndTheFrameIsAsEver) {
    std::vector<std::string> rows[2];
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "screen reader" : "without");
        ScreenReaderOn reader(on);
        VirtualConsole console;
        console.setTerminalSize(100, 45);
        PlayFixture play;
        play.reScreen = true;
        drawPlayFrameOf(play);
        const std::string words =
            playNarration(play.world.map(), play.text, play.PosX, play.PosY, play.world.width, play.wasdmode,
                          play.inventory, play.chosenSlot);
        narrate(words);
        flushConsole();
        for (int y = 0; y < 45; ++y) rows[on].push_back(console.row(y));
        const Cursor shown = console.record().cursors.back();
        // View distance 6: a frame of 25 rows at its tallest, the saving
        // warning's row, then the words.
        if (on) {
            EXPECT_EQ(shown, (Cursor{0, 26, true}));
            EXPECT_EQ(console.row(26), words);
        } else {
            EXPECT_FALSE(shown.visible);
            EXPECT_EQ(console.row(26), "");
        }
        // The screens' own cursor is as they left it.
        EXPECT_FALSE(console.model().cursorVisible);
    }
    rows[1][26].clear();
    EXPECT_EQ(rows[0], rows[1]);
}

// Words wider than the terminal go on in the rows below, never past its
// edge; a shorter narration leaves none of the longer one behind.
TEST(ScreenReader, LongWordsWrapAndShorterOnesLeaveNothingBehind) {
    ScreenReaderOn reader(true);
    VirtualConsole console;
    console.setTerminalSize(30, 20);
    clearConsole();
    narrate("Inventory (E): K L choose the slot to build from, E closes it.");
    flushConsole();
    EXPECT_EQ(console.row(17), "Inventory (E): K L choose the");
    EXPECT_EQ(console.row(18), "slot to build from, E closes");
    EXPECT_EQ(console.row(19), "it.");
    EXPECT_EQ(console.record().cursors.back(), (Cursor{0, 17, true}));
    narrate("Slot 2 of 22: Air.");
    flushConsole();
    EXPECT_EQ(console.row(17), "");
    EXPECT_EQ(console.row(18), "");
    EXPECT_EQ(console.row(19), "Slot 2 of 22: Air.");
    // A word wider than the terminal is cut at its edge.
    narrate("Inventory: " + std::string(40, 'x'));
    flushConsole();
    EXPECT_EQ(console.row(18), "Inventory:");
    EXPECT_EQ(console.row(19), std::string(29, 'x'));
    narrate("Slot 2 of 22: Air.");
    flushConsole();
    // The same words again are not told again.
    const std::size_t told = console.record().narrations.size();
    narrate("Slot 2 of 22: Air.");
    EXPECT_EQ(console.record().narrations.size(), told);
}

} // namespace
