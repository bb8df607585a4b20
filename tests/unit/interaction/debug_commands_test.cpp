// The teleport and give prompts: what they take and what they refuse.
#include "console/backends/curses.h"
#include "console/screenshot.h"
#include "interaction/debug_commands.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Feeds typed lines to the teleport and give prompts through a scripted console, then checks the
// position or inventory slot they leave behind. The prompts change the fixture's own fields in
// place, so results are read straight from the fixture. A second prompt on the same console
// follows the first in the looped tests, because a failed or leftover read must not spoil the next
// one.
struct TeleportCase {
    const char* typed;
    // In the refused cases 10, 199 is the fixture's starting place: neither coordinate moves, not
    // even for "12 xyz", whose first number is valid.
    int expectedX;
    int expectedY;
};

TEST(DebugCommands, TeleportClampsIntoTheWorldAndRefusesWords) {
    // Numbers out of range are clamped, not refused: "-40 500" lands on 1, 298, and 9999999999,
    // too big for 32 bits, ends on column 18. A blank line between the two numbers is skipped.
    const std::vector<TeleportCase> cases = {
        {"5 100\r", 5, 100},       {"5\r\r100\r", 5, 100}, {"0 0\r", 1, 1},       {"-40 500\r", 1, 298},
        {"9999999999 7\r", 18, 7}, {"abc\r", 10, 199},     {"12 xyz\r", 10, 199},
    };
    for (const TeleportCase& c : cases) {
        SCOPED_TRACE(c.typed);
        VirtualConsole console(c.typed);
        PlayFixture play;
        teleportCommand(play.PosX, play.PosY, play.world.width, play.reScreen);
        EXPECT_EQ(play.PosX, c.expectedX);
        EXPECT_EQ(play.PosY, c.expectedY);
        // Holds after a refusal too, since the prompt has written on the screen either way.
        EXPECT_TRUE(play.reScreen);
        EXPECT_TRUE(console.model().cursorVisible);
        // The next prompt still reads what is typed.
        console.press("3 4\r");
        teleportCommand(play.PosX, play.PosY, play.world.width, play.reScreen);
        EXPECT_EQ(play.PosX, 3);
        EXPECT_EQ(play.PosY, 4);
    }
}

TEST(DebugCommands, PromptStandsBelowTheFrame) {
    VirtualConsole console("1 2\r");
    PlayFixture play;
    setConsoleCursorPosition(26, 18);
    teleportCommand(play.PosX, play.PosY, play.world.width, play.reScreen);
    EXPECT_EQ(console.row(19), "Teleport to: 1 2");
}

TEST(DebugCommands, GiveSetsIdAndCountOnly) {
    VirtualConsole console("12\r");
    PlayFixture play;
    // Starts as id 1 with a count of 12, so both the new id and the 99 are visible changes, while
    // name and colour must stay those of stone.
    play.inventory[3] = InventorySlot{"Stone", 1, 12, true, 0x82, "  "};
    giveItemCommand(play.inventory, 3, play.reScreen);
    EXPECT_EQ(play.inventory[3].itemID, 12);
    EXPECT_EQ(play.inventory[3].itemCount, 99);
    EXPECT_EQ(play.inventory[3].displayColor, 0x82);
    EXPECT_EQ(play.inventory[3].itemName, "Stone");
    EXPECT_EQ(console.row(1), "Give yourself item ID: 12");
}

TEST(DebugCommands, GiveRefusesWordsIdsBeyondSixteenBitsAndTheRowTerminator) {
    // -1000 ends a row in a save file: a slot of it, placed, would cut the
    // row it stood in short when the world was loaded again.
    for (const char* typed : {"abc\r", "40000\r", "-32769\r", "-1000\r"}) {
        SCOPED_TRACE(typed);
        VirtualConsole console(typed);
        PlayFixture play;
        giveItemCommand(play.inventory, 0, play.reScreen);
        EXPECT_EQ(play.inventory[0].itemID, 0);
        EXPECT_EQ(play.inventory[0].itemCount, 0);
        // A negative id is not refused for its sign; -5 fits in sixteen bits and does not end a
        // row.
        console.press("-5\r");
        giveItemCommand(play.inventory, 0, play.reScreen);
        EXPECT_EQ(play.inventory[0].itemID, -5);
        EXPECT_EQ(play.inventory[0].itemCount, 99);
    }
}

} // namespace
