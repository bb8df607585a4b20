// Placing: where the chosen block goes, and the slot it empties.
#include "core/blocks.h"
#include "interaction/inventory_menu.h"
#include "interaction/mining.h"
#include "interaction/placing.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

namespace {

// Calls blockPlace directly on a world's map and checks the target cell together with the slot the
// item came from. A placement changes both: the cell takes the item's id and the count drops by
// one. A refusal changes neither, as the count of 1 after the try on stone at (7, 200) shows.
TEST(Placing, PutsTheChosenItemIntoPassableCellsOnly) {
    PlayFixture play;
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
    blockPlace(play.world.map(), 8, 199, play.inventory, 4);
    EXPECT_EQ(play.cell(8, 199), 0);
}

TEST(Placing, RefusesIdsOfAThousandAndMoreAndTheRowTerminator) {
    PlayFixture play;
    for (const std::int16_t refused : {std::int16_t{1000}, std::int16_t{-1000}}) {
        play.inventory[0] = InventorySlot{"x", refused, 99, true, 7, "  "};
        blockPlace(play.world.map(), 5, 150, play.inventory, 0);
        EXPECT_EQ(play.cell(5, 150), 0) << refused;
        EXPECT_EQ(play.inventory[0].itemCount, 99);
    }
    // 999, one below the refused 1000, is placed and the count goes from 99 to 98.
    play.inventory[0].itemID = 999;
    blockPlace(play.world.map(), 5, 150, play.inventory, 0);
    EXPECT_EQ(play.cell(5, 150), 999);
    // An id of 0 with items left is placed like the others: it replaces the water with 0 and costs
    // one, 98 to 97.
    play.inventory[0].itemID = 0;
    play.cell(6, 150) = waterId;
    blockPlace(play.world.map(), 6, 150, play.inventory, 0);
    EXPECT_EQ(play.cell(6, 150), 0);
    EXPECT_EQ(play.inventory[0].itemCount, 97);
}

} // namespace
