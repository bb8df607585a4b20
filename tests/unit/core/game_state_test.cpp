// The game state: its first values, what is reset for each world, the grid.
#include "core/blocks.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/text_table.h"
#include "platform/data_paths.h"
#include "platform/memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

// Checks what a default-constructed GameState holds, which of its fields resetPerWorldState puts
// back and which it leaves, that a newly allocated world is all zeroes and laid out column by
// column, and what emptySlot returns. The tests share nothing: each builds its own state, world or
// slot, so they can run in any order.
TEST(GameState, StartsWithTheDocumentedValues) {
    const GameState state;
    EXPECT_EQ(state.Version, "Vorndale Beta 1.2.2");
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(state.gamerunning);
    EXPECT_TRUE(state.mode);
    EXPECT_FALSE(state.drawInventory);
    EXPECT_EQ(state.Xsize, 0);
    EXPECT_EQ(state.language, "English");
    EXPECT_EQ(state.seed, 0u);
    EXPECT_EQ(state.PosX, 2500);
    EXPECT_EQ(state.PosY, 255);
    EXPECT_EQ(state.viewDistance, 6);
    EXPECT_EQ(state.sleepTime, 10);
    EXPECT_EQ(state.mineSpeed, 5000);
    EXPECT_EQ(state.wasdmode, 0);
    EXPECT_TRUE(state.reScreen);
    EXPECT_FALSE(state.exit);
    EXPECT_EQ(state.loadMap[4][0], -3);
    EXPECT_EQ(state.loadMap[5][1], -3);
    EXPECT_EQ(state.loadMap[6][4], -3);
    EXPECT_EQ(state.loadMap[0][0], -4);
    EXPECT_EQ(state.loadMap[9][9], -2);
    // No language file has been loaded at this point, so the text table is blank although language
    // already reads "English".
    for (const std::string& entry : state.text) EXPECT_TRUE(entry.empty());
}

// A reset that did nothing would fail on the first four fields, and one that rebuilt the whole
// state would fail on the last two, which would be back at 6 and false.
TEST(GameState, PerWorldResetLeavesTheRunSettings) {
    GameState state;
    state.chosenSlot = 7;
    state.wasdmode = 2;
    state.mineSpeed = 10000;
    state.menuRunning = false;
    state.viewDistance = 9;
    state.drawInventory = true;
    resetPerWorldState(state);
    EXPECT_EQ(state.chosenSlot, 0);
    EXPECT_EQ(state.wasdmode, 0);
    EXPECT_EQ(state.mineSpeed, 5000);
    EXPECT_TRUE(state.menuRunning);
    EXPECT_EQ(state.viewDistance, 9);
    EXPECT_TRUE(state.drawInventory);
}

TEST(GameState, FreshWorldIsAirAddressedByColumn) {
    World world = allocateWorld(40);
    // Stops the test here if the width is wrong, before the loop indexes columns that do not
    // exist.
    ASSERT_EQ(world.columns.size(), 40u);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < Ysize; ++y) ASSERT_EQ(world.map()[x][y], 0);
    // Written through the map and read back from the flat array, to show that both are the same
    // storage. Column 3, row 7 is at 3 * Ysize + 7; stored by rows it would be at 7 * 40 + 3.
    world.map()[3][7] = 5;
    EXPECT_EQ(world.cells[3 * Ysize + 7], 5);
}

TEST(GameState, EmptySlot) {
    const InventorySlot slot = emptySlot();
    EXPECT_EQ(slot.itemName, "air");
    EXPECT_EQ(slot.itemID, 0);
    EXPECT_EQ(slot.itemCount, 0);
    EXPECT_TRUE(slot.stackable);
    EXPECT_EQ(slot.displayColor, 7);
    EXPECT_EQ(slot.displayStruct, "  ");
}

} // namespace
