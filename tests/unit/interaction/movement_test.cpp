// Movement: the keys of play in each action mode, steps, jumps and swimming.
#include "core/blocks.h"
#include "interaction/gravity.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Types keys into a small test world and checks where the player ends up, what the cells and slot
// 0 hold and which action mode is chosen. The table of cases covers the direction keys; the tests
// after it cover mining, building, mode changes and special keys. Some call move() directly: it
// returns after a key it acts on and throws TerminationRequest when the script runs out. Rows
// count downward, so a smaller y is higher.
constexpr BlockId stone = 1;

struct MoveCase {
    const char* rule;
    int wasdmode;
    // Runs after wasdmode is set and before the keys are typed, so the expected position already
    // reflects its changes.
    std::function<void(PlayFixture&)> setUp;
    std::string keys;
    int expectedX;
    int expectedY;
};

// The player starts at (10, 199) on stone from row 200 down.
TEST(Movement, RulesOfTheDirectionKeys) {
    const std::vector<MoveCase> cases = {
        {"S1 walk", 0, [](PlayFixture&) {}, "a", 9, 199},
        {"S2 step up", 0, [](PlayFixture& p) { p.cell(9, 199) = stone; }, "a", 9, 198},
        {"S3 through a two-high wall", 0,
         [](PlayFixture& p) {
             p.cell(9, 199) = stone;
             p.cell(9, 198) = stone;
         },
         "a", 8, 199},
        {"S3 through a tunnel end", 0,
         [](PlayFixture& p) {
             p.cell(9, 199) = stone;
             // The cell to step up to, (9, 198), is free here, but the block over the player's
             // head rules out the step, so the move goes through to column 8.
             p.cell(10, 198) = stone;
         },
         "a", 8, 199},
        {"S3 blocked behind", 0,
         [](PlayFixture& p) {
             p.cell(9, 199) = stone;
             p.cell(9, 198) = stone;
             p.cell(8, 199) = stone;
         },
         "a", 10, 199},
        {"no S3 at column 1", 0, [](PlayFixture& p) { p.PosX = 1; }, "a", 1, 199},
        {"no S3 at column Xsize-2", 0, [](PlayFixture& p) { p.PosX = 18; }, "d", 18, 199},
        {"S1 then gravity", 0,
         [](PlayFixture& p) {
             // The step lands at (11, 199), then gravity carries the player down the two emptied
             // cells to row 201.
             p.cell(11, 200) = 0;
             p.cell(11, 201) = 0;
         },
         "d", 11, 201},
        {"U1 jump stays up", 0, [](PlayFixture&) {}, "w", 10, 198},
        {"jump then step onto a two-high wall", 0,
         [](PlayFixture& p) {
             // The jump to row 198 still holds at the next key, so the wall's upper block is now
             // the one beside the player, and stepping onto it ends at row 197.
             p.cell(9, 199) = stone;
             p.cell(9, 198) = stone;
         },
         "wa", 9, 197},
        {"U2 in the air falls", 0, [](PlayFixture& p) { p.PosY = 190; }, "w", 10, 199},
        {"U3 swim up", 0,
         [](PlayFixture& p) {
             for (int y = 195; y <= 199; ++y) p.cell(10, y) = waterId;
             p.PosY = 197;
         },
         "w", 10, 196},
        {"U3 at the surface, twice", 0,
         [](PlayFixture& p) {
             for (int y = 195; y <= 199; ++y) p.cell(10, y) = waterId;
             p.PosY = 195;
         },
         "ww", 10, 194},
        {"D1 dive", 0,
         [](PlayFixture& p) {
             for (int y = 195; y <= 199; ++y) p.cell(10, y) = waterId;
             p.PosY = 196;
         },
         "s", 10, 197},
        {"D2 leave the water downward", 0,
         [](PlayFixture& p) {
             p.cell(10, 190) = waterId;
             p.PosY = 190;
         },
         "s", 10, 199},
        {"D3 dry ground", 0, [](PlayFixture&) {}, "s", 10, 199},
        {"mining mode walks into a passable cell", 1,
         [](PlayFixture& p) {
             p.cell(9, 200) = 0;
             p.cell(9, 201) = 0;
         },
         "a", 9, 201},
        {"mining mode never steps up", 1, [](PlayFixture& p) { p.cell(9, 199) = 3; }, "a", 10, 199},
        {"mining mode below drops into the hole", 1, [](PlayFixture&) {}, "s", 10, 200},
        {"mining mode at the border does nothing", 1, [](PlayFixture& p) { p.PosX = 1; }, "a", 1, 199},
        {"building mode with an empty slot walks", 2, [](PlayFixture& p) { p.cell(8, 199) = stone; }, "a", 9,
         199},
        {"building mode hangs beside a ledge", 2,
         [](PlayFixture& p) {
             // With no floor below row 199 in column 9, ending at that row shows that a sideways
             // step in this mode isn't followed by a fall.
             for (int y = 200; y < 299; ++y) p.cell(9, y) = 0;
         },
         "a", 9, 199},
        {"building mode jumps without a ceiling", 2, [](PlayFixture&) {}, "w", 10, 198},
        {"building mode under a ceiling does not jump", 2, [](PlayFixture& p) { p.cell(10, 197) = stone; },
         "w", 10, 199},
        {"unknown mode: direction keys do nothing", 5, [](PlayFixture& p) { p.PosY = 190; }, "adws", 10, 190},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.rule);
        VirtualConsole console;
        PlayFixture play;
        play.wasdmode = c.wasdmode;
        c.setUp(play);
        play.keys(console, c.keys);
        EXPECT_EQ(play.PosX, c.expectedX);
        EXPECT_EQ(play.PosY, c.expectedY);
        EXPECT_TRUE(play.running);
    }
}

TEST(Movement, MiningModeMinesInsteadOfMoving) {
    VirtualConsole console;
    PlayFixture play;
    play.wasdmode = 1;
    play.cell(9, 199) = 2;
    play.keys(console, "a");
    EXPECT_EQ(play.cell(9, 199), 0);
    EXPECT_EQ(play.inventory[0].itemID, 2);
    EXPECT_EQ(play.PosX, 10);
}

TEST(Movement, BuildingModePlacesAgainstASolidCellAndUnderItself) {
    VirtualConsole console;
    PlayFixture play;
    play.wasdmode = 2;
    play.inventory[0] = InventorySlot{"Dirt", 2, 3, true, 0x64, "  "};
    // This solid cell behind the target (9, 199) is what lets the block be placed. With an empty
    // slot the same press walks instead.
    play.cell(8, 199) = stone;
    play.keys(console, "a");
    EXPECT_EQ(play.cell(9, 199), 2);
    EXPECT_EQ(play.PosX, 10);
    // Off a ledge: hang beside it, then put a block underneath.
    for (int y = 200; y < 299; ++y) play.cell(11, y) = 0;
    play.keys(console, "d");
    EXPECT_EQ(play.PosX, 11);
    EXPECT_EQ(play.PosY, 199);
    play.keys(console, "s");
    EXPECT_EQ(play.cell(11, 200), 2);
    EXPECT_EQ(play.inventory[0].itemCount, 1);
}

TEST(Movement, ModeKeysWrapAndUnknownModesDoNot) {
    VirtualConsole console;
    PlayFixture play;
    // Three steps go 0, 1, 2 and back to 0, and K goes from 0 to 2. Values outside that range just
    // count on, such as 5 to 6 and -3 to -4.
    play.keys(console, "LLL");
    EXPECT_EQ(play.wasdmode, 0);
    play.keys(console, "k");
    EXPECT_EQ(play.wasdmode, 2);
    play.keys(console, "l");
    EXPECT_EQ(play.wasdmode, 0);
    play.wasdmode = 5;
    play.keys(console, "L");
    EXPECT_EQ(play.wasdmode, 6);
    play.keys(console, "KKKK");
    EXPECT_EQ(play.wasdmode, 2);
    play.wasdmode = -3;
    play.keys(console, "K");
    EXPECT_EQ(play.wasdmode, -4);
}

TEST(Movement, UnlistedKeysAreIgnoredWithoutRepainting) {
    // Capital letters aren't direction keys. move() reads on past unlisted keys until the script
    // runs out, hence the exception, and the blank row shows that nothing was painted.
    VirtualConsole console("WADS\x01\xC8 ");
    PlayFixture play;
    EXPECT_THROW(play.move(), TerminationRequest);
    EXPECT_EQ(play.PosX, 10);
    EXPECT_EQ(play.PosY, 199);
    EXPECT_EQ(console.row(3), "");
}

TEST(Movement, EscapeLeavesTheWorld) {
    VirtualConsole console("\x1B");
    PlayFixture play;
    play.move();
    EXPECT_FALSE(play.running);
}

TEST(Movement, ArrowAndInsertKeysActThroughTheirSecondByte) {
    VirtualConsole console;
    PlayFixture play;
    // 75 is the code of the letter K, so the arrow turns the mode from 0 to 2 without walking. 82
    // is R, which reads an item number up to Enter.
    console.pressSpecial(224, 75); // left arrow: K
    play.move();
    EXPECT_EQ(play.wasdmode, 2);
    EXPECT_EQ(play.PosX, 10);
    console.pressSpecial(224, 82); // Insert: R
    console.press("5\r");
    play.move();
    EXPECT_EQ(play.inventory[0].itemID, 5);
    EXPECT_EQ(play.inventory[0].itemCount, 99);
}

} // namespace
