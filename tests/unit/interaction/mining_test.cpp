// Mining: the bar and its pauses, what a block gives, and what cannot be mined.
#include "core/blocks.h"
#include "interaction/inventory_menu.h"
#include "interaction/mining.h"
#include "interaction/placing.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Breaks single blocks of the fixture's world and checks three results: the cell, the inventory,
// and the console's text, colours and pauses. The helper passes the fixture's mining speed,
// inventory and view distance, so a test sets those fields first and then mines. Blocks mined in
// one test share the same inventory and console record, so later results build on earlier ones.
void mine(PlayFixture& play, int x, int y) {
    blockBreak(play.world.map(), play.text, x, y, play.mineSpeed, play.inventory, play.reScreen,
               play.viewDistance);
}

TEST(Mining, MessageBarAndDelaysForStone) {
    VirtualConsole console;
    PlayFixture play;
    setConsoleCursorPosition(26, 18); // where the frame leaves the cursor at view distance 6
    mine(play, 10, 200);
    // One pause for each of the bar's five steps.
    EXPECT_EQ(console.record().sleeps, (std::vector<int>{36, 36, 36, 36, 36}));
    EXPECT_EQ(play.cell(10, 200), 0);
    EXPECT_EQ(play.inventory[0].itemID, 1);
    EXPECT_EQ(play.inventory[0].itemCount, 1);
    EXPECT_EQ(play.inventory[0].itemName, "Stone");
    EXPECT_EQ(play.inventory[0].displayColor, 0x82);
    EXPECT_EQ(play.inventory[0].displayStruct, "  ");
    // The message rows 19 to 23 are blank again and the cursor below them.
    for (int row = 19; row <= 23; ++row) EXPECT_EQ(console.row(row), "") << row;
    // The row just below the blanked ones, where the next output would start.
    EXPECT_EQ(console.model().cursorY, 24);
    EXPECT_EQ(console.model().cursorX, 0);
}

TEST(Mining, FasterSpeedShortensEveryStep) {
    VirtualConsole console;
    PlayFixture play;
    // Halves the pause for stone, from 36 ms to 18.
    play.mineSpeed = 10000;
    mine(play, 10, 200);
    EXPECT_EQ(console.record().sleeps, (std::vector<int>{18, 18, 18, 18, 18}));
    play.mineSpeed = 0; // only an edited save file holds this
    mine(play, 10, 201);
    // A speed of 0 falls back to the 36 ms of the fixture's normal speed, and the stored 0 is not
    // corrected.
    EXPECT_EQ(console.record().sleeps.back(), 36);
    EXPECT_EQ(play.mineSpeed, 0);
    // A crawling speed from an edited save still lets the next key come soon.
    play.mineSpeed = 1;
    mine(play, 10, 202);
    // The record still holds the ten pauses of the two blocks before, so the last five are taken.
    // At 2000 ms a step the block takes ten seconds.
    EXPECT_EQ(std::vector<int>(console.record().sleeps.end() - 5, console.record().sleeps.end()),
              (std::vector<int>{2000, 2000, 2000, 2000, 2000}));
    EXPECT_EQ(play.cell(10, 202), 0);
    EXPECT_EQ(play.mineSpeed, 1);
}

TEST(Mining, FullInventoryLeavesTheBlock) {
    VirtualConsole console;
    PlayFixture play;
    // Dirt at 99 in each slot: stone has neither an empty slot nor a stack of its own to join.
    for (InventorySlot& slot : play.inventory) slot = InventorySlot{"Dirt", 2, 99, true, 0x64, "  "};
    setConsoleCursorPosition(26, 18);
    mine(play, 10, 200);
    EXPECT_EQ(play.cell(10, 200), 1) << "a block no slot can take stays";
    for (const InventorySlot& slot : play.inventory) EXPECT_EQ(slot.itemCount, 99);
    // A single pause of 500 ms and no bar: the lack of room is found before the mining starts.
    EXPECT_EQ(console.record().sleeps, std::vector<int>{500});
}

TEST(Mining, BarAttributesStepByStep) {
    // Mining blanks its rows at the end; with a view distance larger than the
    // frame that was drawn, the blanking lands elsewhere and the bar stays.
    VirtualConsole console;
    PlayFixture play;
    setConsoleCursorPosition(26, 18);
    // The blanked rows fit a start at twice the view distance plus 7: 2 * 6 + 7 = 19, but 2 * 40 +
    // 7 = 87. The message itself follows the cursor, so it still begins on row 19.
    play.viewDistance = 40; // blanks rows 87 to 91 instead of 19 to 23
    mine(play, 10, 200);
    EXPECT_EQ(console.row(19), "              Mining Stone:");
    EXPECT_EQ(console.row(20), "");
    // The bar is made of spaces and shows through background colour alone, so its text says
    // nothing about its progress.
    EXPECT_EQ(console.text(14, 21, 15), "               ");
    // Five steps of two coloured cells and a plain gap (0x07) make 15 cells: two steps green, two
    // yellow, one red.
    const std::vector<std::uint16_t> expected = {0xA0, 0xA0, 0x07, 0xA0, 0xA0, 0x07, 0xE0, 0xE0,
                                                 0x07, 0xE0, 0xE0, 0x07, 0xC0, 0xC0, 0x07};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(console.attributeAt(14 + i, 21), expected[i]) << i;
}

TEST(Mining, WhatStandsAboveGoesButWater) {
    VirtualConsole console;
    PlayFixture play;
    // Plants, and ids below zero that only the give command places.
    const std::vector<BlockId> above = {-8, -11, -20, -1, -32768, waterId};
    // Each id stands at row 199 in a column of its own, from 10 to 15, right above the block mined
    // next.
    for (std::size_t i = 0; i < above.size(); ++i) play.cell(10 + static_cast<int>(i), 199) = above[i];
    for (std::size_t i = 0; i < above.size(); ++i) mine(play, 10 + static_cast<int>(i), 200);
    for (std::size_t i = 0; i + 1 < above.size(); ++i)
        EXPECT_EQ(play.cell(10 + static_cast<int>(i), 199), 0) << above[i];
    // Water is the last of the six ids, so it is in column 10 + 5 = 15, which the loop before
    // leaves out.
    EXPECT_EQ(play.cell(15, 199), waterId);
}

TEST(Mining, BedrockBorderAndIdSevenAreNotMined) {
    VirtualConsole console;
    PlayFixture play;
    play.cell(10, 200) = 7;
    mine(play, 10, 200);
    mine(play, 0, 100);
    mine(play, 5, 299);
    EXPECT_EQ(play.cell(10, 200), 7);
    EXPECT_EQ(play.cell(0, 100), 999);
    EXPECT_EQ(play.cell(5, 299), 4);
    // Refused at once, without even the pause that a full inventory gives.
    EXPECT_TRUE(console.record().sleeps.empty());
    EXPECT_EQ(play.inventory[0].itemID, 0);
}

TEST(Mining, StacksGoToTheHighestSlotThenANewOne) {
    VirtualConsole console;
    PlayFixture play;
    // Two unfinished stacks of stone, with dirt in slot 0, so that both the choice of stack and
    // the first free slot, 1, can be told apart.
    play.inventory[2] = InventorySlot{"Stone", 1, 5, true, 0x82, "  "};
    play.inventory[6] = InventorySlot{"Stone", 1, 40, true, 0x82, "  "};
    play.inventory[0] = InventorySlot{"Dirt", 2, 1, true, 0x64, "  "};
    mine(play, 10, 200);
    EXPECT_EQ(play.inventory[6].itemCount, 41);
    EXPECT_EQ(play.inventory[2].itemCount, 5);
    // 99 is a full stack; with both at that count the next stone has to open a new slot.
    play.inventory[6].itemCount = 99;
    play.inventory[2].itemCount = 99;
    mine(play, 10, 201);
    EXPECT_EQ(play.inventory[1].itemID, 1);
    EXPECT_EQ(play.inventory[1].itemCount, 1);
}

TEST(Mining, IdsWithoutAMiningRowBreakIntoTheirOwnItem) {
    struct Case {
        BlockId id;
        std::string look;
        // Wider than a byte, because a colour such as 0x1887 does not fit in one.
        std::int16_t colour;
        std::string name;
    };
    // The item keeps the block's id, even 300, and gets a name of its own only for 15 here; the
    // others share the fallback name.
    const std::vector<Case> cases = {
        {15, "||", 0x1887, "Iron bars"},
        {16, "\xCE\xCE", 0x87, "unknown_item"},
        {21, "\xC5\xC5", 0x96, "unknown_item"},
        {300, "  ", 0x07, "unknown_item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        VirtualConsole console;
        PlayFixture play;
        play.cell(10, 200) = c.id;
        mine(play, 10, 200);
        EXPECT_EQ(play.cell(10, 200), 0);
        EXPECT_EQ(play.inventory[0].itemID, c.id);
        EXPECT_EQ(play.inventory[0].displayStruct, c.look);
        EXPECT_EQ(play.inventory[0].displayColor, c.colour);
        EXPECT_EQ(play.inventory[0].itemName, c.name);
        // Five steps as for stone, but at 30 ms each instead of 36.
        EXPECT_EQ(console.record().sleeps, std::vector<int>(5, 30));
    }
}

} // namespace
