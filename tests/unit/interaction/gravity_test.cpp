// Gravity: falls painted row by row, short falls, water and ground.
#include "core/blocks.h"
#include "interaction/gravity.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drops the player from chosen heights and checks the landing row together with the pauses the
// console recorded, which stand for the speed of the fall. One call to gravity carries the whole
// fall, changing PosY in place. A fall of n rows gives n - 1 painted frames, so a fall of a single
// row has no pause.
TEST(Gravity, LongFallPaintsEveryRowButTheLast) {
    VirtualConsole console;
    PlayFixture play;
    // Sixty rows above the landing row 199, long enough for the pause to shrink from 10 ms down to
    // 0.
    play.PosY = 139;
    gravity(play.world.map(), play.text, play.PosX, play.PosY, 6, play.world.width, "v", false, 0,
            play.inventory, 0, play.reScreen, play.world.biomes());
    EXPECT_EQ(play.PosY, 199);
    // A frame for each of the 59 rows; from the 50th on the pause is 0 ms,
    // which nothing waits.
    EXPECT_EQ(console.record().presents.size(), 59u);
    EXPECT_EQ(console.record().sleeps.size(), 49u);
    // The total fits two pauses of 10, seventeen of 4 and thirty of 2: 20 + 68 + 60 = 148.
    EXPECT_EQ(console.sleepTotal(), 148);
    EXPECT_EQ(console.record().sleeps[0], 10);
    EXPECT_EQ(console.record().sleeps[2], 4);
    EXPECT_EQ(console.record().sleeps[19], 2);
    EXPECT_EQ(console.record().sleeps[48], 2);
}

TEST(Gravity, ShortFallsWaterAndGround) {
    struct Case {
        const char* description;
        std::function<void(PlayFixture&)> setUp;
        int expectedY;
        std::vector<int> sleeps;
    };
    const std::vector<Case> cases = {
        {"standing on the ground", [](PlayFixture&) {}, 199, {}},
        {"one row above the ground", [](PlayFixture& p) { p.PosY = 198; }, 199, {}},
        {"two rows above the ground", [](PlayFixture& p) { p.PosY = 197; }, 199, {10}},
        {"in water over air",
         [](PlayFixture& p) {
             p.PosY = 150;
             // The player's own cell is water, which holds him up although the cell below is air.
             p.cell(10, 150) = waterId;
         },
         150,
         {}},
        {"onto a lake",
         [](PlayFixture& p) {
             p.PosY = 180;
             // The fall ends in the top water row, 195, not on the ground: 15 rows from 180, hence
             // 14 pauses.
             for (int y = 195; y <= 199; ++y) p.cell(10, y) = waterId;
         },
         195, std::vector<int>(14, 4)},
        {"through plants",
         [](PlayFixture& p) {
             p.PosY = 196;
             // Negative ids do not stop a fall, and the player may also come to rest in such a
             // cell, as at 199.
             p.cell(10, 197) = -7;
             p.cell(10, 199) = -14;
         },
         199,
         {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        VirtualConsole console;
        PlayFixture play;
        c.setUp(play);
        gravity(play.world.map(), play.text, play.PosX, play.PosY, 6, play.world.width, "v", false, 0,
                play.inventory, 0, play.reScreen, play.world.biomes());
        EXPECT_EQ(play.PosY, c.expectedY);
        std::vector<int> expected = c.sleeps;
        // The first two pauses are 10 ms, so the lake's fourteen 4s become 10, 10 and twelve 4s. A
        // list with a single pause already holds its 10 and is left alone.
        if (expected.size() >= 2) expected[0] = expected[1] = 10;
        EXPECT_EQ(console.record().sleeps, expected);
    }
}

} // namespace
