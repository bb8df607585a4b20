/*
 * Drives mining, placing and the inventory menu against a small hand-made world, then checks the
 * cells, the slots, the recorded pauses and what is left on the virtual console. Mining goes
 * through one helper that hands over the fixture's fields, so a test sets speed or view distance
 * on the fixture before the call. The menu tests queue their keys first, because InventoryMenu
 * keeps reading until E closes it or the keys run out.
 */
#include "core/blocks.h"
#include "interaction/inventory_menu.h"
#include "interaction/mining.h"
#include "interaction/placing.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

namespace {

void mine(PlayFixture& play, int x, int y) {
    blockBreak(play.world.map(), play.text, x, y, play.mineSpeed, play.inventory, play.reScreen,
               play.viewDistance);
}

TEST(Mining, MessageBarAndDelaysForStone) {
    VirtualConsole console;
    PlayFixture play;
    setConsoleCursorPosition(26, 18); // where the frame leaves the cursor at view distance 6
    mine(play, 10, 200);
    // One pause per bar step, in milliseconds. The length falls as the speed rises: 36 at speed
    // 5000 and 18 at 10000 both multiply to 180000.
    EXPECT_EQ(console.record().sleeps, (std::vector<int>{36, 36, 36, 36, 36}));
    EXPECT_EQ(play.cell(10, 200), 0);
    EXPECT_EQ(play.inventory[0].itemID, 1);
    EXPECT_EQ(play.inventory[0].itemCount, 1);
    EXPECT_EQ(play.inventory[0].itemName, "Stone");
    EXPECT_EQ(play.inventory[0].displayColor, 0x82);
    EXPECT_EQ(play.inventory[0].displayStruct, "  ");
    // The message rows 19 to 23 are blank again and the cursor below them.
    for (int row = 19; row <= 23; ++row) EXPECT_EQ(console.row(row), "") << row;
    EXPECT_EQ(console.model().cursorY, 24);
    EXPECT_EQ(console.model().cursorX, 0);
}

TEST(Mining, FasterSpeedShortensEveryStep) {
    VirtualConsole console;
    PlayFixture play;
    play.mineSpeed = 10000;
    mine(play, 10, 200);
    EXPECT_EQ(console.record().sleeps, (std::vector<int>{18, 18, 18, 18, 18}));
    play.mineSpeed = 0; // only an edited save file holds this
    mine(play, 10, 201);
    // Speed 0 is paced like the default 5000, and the field itself must keep its 0.
    EXPECT_EQ(console.record().sleeps.back(), 36);
    EXPECT_EQ(play.mineSpeed, 0);
    // A crawling speed from an edited save still lets the next key come soon.
    play.mineSpeed = 1;
    mine(play, 10, 202);
    // The record grows over all three calls, so the last five pauses belong to the third block. By
    // the same product, speed 1 would ask for 180000 ms a step; the pause is held at 2000.
    EXPECT_EQ(std::vector<int>(console.record().sleeps.end() - 5, console.record().sleeps.end()),
              (std::vector<int>{2000, 2000, 2000, 2000, 2000}));
    EXPECT_EQ(play.cell(10, 202), 0);
    EXPECT_EQ(play.mineSpeed, 1);
}

TEST(Mining, FullInventoryLeavesTheBlock) {
    VirtualConsole console;
    PlayFixture play;
    // Neither way of storing stone is left: no slot is empty and none holds stone with room.
    for (InventorySlot& slot : play.inventory) slot = InventorySlot{"Dirt", 2, 99, true, 0x64, "  "};
    setConsoleCursorPosition(26, 18);
    mine(play, 10, 200);
    EXPECT_EQ(play.cell(10, 200), 1) << "a block no slot can take stays";
    for (const InventorySlot& slot : play.inventory) EXPECT_EQ(slot.itemCount, 99);
    // A single pause of 500 and no bar steps: the room in the inventory has to be checked before
    // the bar starts.
    EXPECT_EQ(console.record().sleeps, std::vector<int>{500});
}

TEST(Mining, BarAttributesStepByStep) {
    // Mining blanks its rows at the end; with a view distance larger than the
    // frame that was drawn, the blanking lands elsewhere and the bar stays.
    VirtualConsole console;
    PlayFixture play;
    setConsoleCursorPosition(26, 18);
    // Both row ranges fit a first row of 2 * viewDistance + 7: 2 * 6 + 7 = 19 and 2 * 40 + 7 = 87.
    play.viewDistance = 40; // blanks rows 87 to 91 instead of 19 to 23
    mine(play, 10, 200);
    EXPECT_EQ(console.row(19), "              Mining Stone:");
    EXPECT_EQ(console.row(20), "");
    // The bar's cells hold spaces, so it can be seen only in the attributes, whose high four bits
    // are the background colour.
    EXPECT_EQ(console.text(14, 21, 15), "               ");
    // Five steps of three cells, two coloured and one gap of 0x07: two steps in 0xA0, two in 0xE0
    // and one in 0xC0.
    const std::vector<std::uint16_t> expected = {0xA0, 0xA0, 0x07, 0xA0, 0xA0, 0x07, 0xE0, 0xE0,
                                                 0x07, 0xE0, 0xE0, 0x07, 0xC0, 0xC0, 0x07};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(console.attributeAt(14 + i, 21), expected[i]) << i;
}

TEST(Mining, PlantsAboveGoWaterStays) {
    VirtualConsole console;
    PlayFixture play;
    play.cell(10, 199) = -8;
    play.cell(11, 199) = -11;
    play.cell(12, 199) = waterId;
    mine(play, 10, 200);
    mine(play, 11, 200);
    mine(play, 12, 200);
    EXPECT_EQ(play.cell(10, 199), 0);
    EXPECT_EQ(play.cell(11, 199), 0);
    EXPECT_EQ(play.cell(12, 199), waterId);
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
    // No pause at all, not even the 500 of a full inventory: these cells are refused before
    // anything is shown.
    EXPECT_TRUE(console.record().sleeps.empty());
    EXPECT_EQ(play.inventory[0].itemID, 0);
}

TEST(Mining, StacksGoToTheHighestSlotThenANewOne) {
    VirtualConsole console;
    PlayFixture play;
    play.inventory[2] = InventorySlot{"Stone", 1, 5, true, 0x82, "  "};
    play.inventory[6] = InventorySlot{"Stone", 1, 40, true, 0x82, "  "};
    // Dirt in slot 0 makes slot 1 the first empty one, where the second block is expected.
    play.inventory[0] = InventorySlot{"Dirt", 2, 1, true, 0x64, "  "};
    mine(play, 10, 200);
    EXPECT_EQ(play.inventory[6].itemCount, 41);
    EXPECT_EQ(play.inventory[2].itemCount, 5);
    // At 99 a stack is full, so both stone slots are passed over and a new stack begins.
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
        std::int16_t colour;
        std::string name;
    };
    const std::vector<Case> cases = {
        {15, "||", 0x1887, "Iron bars"},
        {16, "\xCE\xCE", 0x87, "unknown_item"},
        {21, "\xC5\xC5", 0x96, "unknown_item"},
        {300, "  ", 0x07, "unknown_item"},
    };
    // A new console and fixture for each id keep the pauses and slot 0 free of the previous case.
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
        // Five steps again, but 30 each at the default speed where stone takes 36.
        EXPECT_EQ(console.record().sleeps, std::vector<int>(5, 30));
    }
}

TEST(Placing, PutsTheChosenItemIntoPassableCellsOnly) {
    PlayFixture play;
    // Two sand are enough for three attempts: water takes one, the stone at (7, 200) refuses and
    // costs nothing, and the plant takes the last.
    play.inventory[4] = InventorySlot{"Sand", 6, 2, true, 0xE6, "  "};
    play.cell(5, 150) = waterId;
    play.cell(6, 199) = -9;
    blockPlace(play.world.map(), 5, 150, play.inventory, 4);
    EXPECT_EQ(play.cell(5, 150), 6);
    blockPlace(play.world.map(), 7, 200, play.inventory, 4);
    EXPECT_EQ(play.cell(7, 200), 1);
    EXPECT_EQ(play.inventory[4].itemCount, 1);
    blockPlace(play.world.map(), 6, 199, play.inventory, 4);
    EXPECT_EQ(play.cell(6, 199), 6);
    // The last item empties the slot, which stays chosen.
    EXPECT_EQ(play.inventory[4].itemID, 0);
    EXPECT_EQ(play.inventory[4].itemName, "air");
    EXPECT_EQ(play.inventory[4].displayColor, 7);
    // The emptied slot is used once more to show that no further sand comes out of it.
    blockPlace(play.world.map(), 8, 199, play.inventory, 4);
    EXPECT_EQ(play.cell(8, 199), 0);
}

TEST(Placing, RefusesIdsOfAThousandAndMoreAndTheRowTerminator) {
    PlayFixture play;
    // -1000 ends each row in a save's grid, so a cell holding it would look like the end of its
    // row.
    for (const std::int16_t refused : {std::int16_t{1000}, std::int16_t{-1000}}) {
        play.inventory[0] = InventorySlot{"x", refused, 99, true, 7, "  "};
        blockPlace(play.world.map(), 5, 150, play.inventory, 0);
        EXPECT_EQ(play.cell(5, 150), 0) << refused;
        EXPECT_EQ(play.inventory[0].itemCount, 99);
    }
    play.inventory[0].itemID = 999;
    blockPlace(play.world.map(), 5, 150, play.inventory, 0);
    EXPECT_EQ(play.cell(5, 150), 999);
    play.inventory[0].itemID = 0;
    play.cell(6, 150) = waterId;
    blockPlace(play.world.map(), 6, 150, play.inventory, 0);
    EXPECT_EQ(play.cell(6, 150), 0);
    // The refused ids cost nothing; 999 and then 0 cost one each, so 99 becomes 97. Id 0 with a
    // count still replaces water with air.
    EXPECT_EQ(play.inventory[0].itemCount, 97);
}

// expectedAfterEachKey holds one chosen slot for each character of keys, and each filled slot gets
// one dirt.
struct MenuCase {
    const char* description;
    std::vector<int> filled;
    int start;
    std::string keys;
    std::vector<int> expectedAfterEachKey;
};

TEST(InventoryMenu, SelectionSkipsEmptySlotsWithinItsStepLimits) {
    // L steps up and K steps down through 22 slots, wrapping at the ends, until a filled one is
    // found. K may take 22 steps and so comes back to its start; L may take 21 and ends one short:
    // from 5, 5 + 21 = 26, which wraps to 4.
    const std::vector<MenuCase> cases = {
        {"slots 0, 3 and 7", {0, 3, 7}, 3, "LLK", {7, 0, 7}},
        {"only the chosen slot, K", {5}, 5, "K", {5}},
        {"only the chosen slot, L stops one short", {5}, 5, "L", {4}},
        {"only slot 0, L stops on 21", {0}, 0, "l", {21}},
        {"all empty, K comes back", {}, 9, "k", {9}},
        {"all empty, L ends one before", {}, 9, "L", {8}},
        {"unlisted keys only repaint", {0, 3}, 0, "x\x1B", {0, 0}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.description);
        VirtualConsole console;
        PlayFixture play;
        for (const int slot : c.filled) play.inventory[slot] = InventorySlot{"Dirt", 2, 1, true, 0x64, "  "};
        play.chosenSlot = c.start;
        std::vector<int> seen;
        for (const char key : c.keys) {
            // E closes the menu within the same call. The chosen slot carries over to the next
            // key's call.
            console.press(std::string(1, key) + "E");
            InventoryMenu(play.text, play.drawInventory, play.chosenSlot, play.inventory, play.world.map(),
                          play.PosX, play.PosY, play.world.width, "v", play.wasdmode, play.viewDistance,
                          play.reScreen, play.world.biomes());
            seen.push_back(play.chosenSlot);
            EXPECT_FALSE(play.drawInventory);
            EXPECT_TRUE(play.reScreen);
        }
        EXPECT_EQ(seen, c.expectedAfterEachKey);
    }
}

TEST(InventoryMenu, LeftArrowActsAsKAndEscapeDoesNotClose) {
    VirtualConsole console;
    PlayFixture play;
    play.inventory[0] = InventorySlot{"Dirt", 2, 1, true, 0x64, "  "};
    play.inventory[3] = InventorySlot{"Dirt", 2, 1, true, 0x64, "  "};
    play.chosenSlot = 3;
    console.pressSpecial(224, 75);
    console.press("\x1B");
    // No E is queued, so the menu asks for another key after Escape and the console, having none,
    // throws.
    EXPECT_THROW(InventoryMenu(play.text, play.drawInventory, play.chosenSlot, play.inventory,
                               play.world.map(), play.PosX, play.PosY, play.world.width, "v", play.wasdmode,
                               play.viewDistance, play.reScreen, play.world.biomes()),
                 TerminationRequest);
    // 224 is ignored, 75 is K: from 3 back to 0; Escape only repainted.
    EXPECT_EQ(play.chosenSlot, 0);
    // The exception skips the closing step that would have cleared the flag.
    EXPECT_TRUE(play.drawInventory);
    EXPECT_EQ(console.row(18), "     +----+----+----+----+----+----+----+");
}

} // namespace
