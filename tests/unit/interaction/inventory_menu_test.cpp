// The inventory menu: choosing the slot to build from.
#include "core/blocks.h"
#include "interaction/inventory_menu.h"
#include "interaction/mining.h"
#include "interaction/placing.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

namespace {

// Drives the inventory menu with scripted keys and follows which slot it leaves chosen. The menu
// changes the chosen slot and the redraw flags in place, and E closes it, so a case can call it
// once for each key and carry the selection on. Where a script has no E, the menu runs out of keys
// and ends in an exception.
struct MenuCase {
    const char* description;
    std::vector<int> filled;
    int start;
    std::string keys;
    // One slot for each character of keys, in order.
    std::vector<int> expectedAfterEachKey;
};

TEST(InventoryMenu, SelectionSkipsEmptySlotsWithinItsStepLimits) {
    // The first case wraps both ways: L goes from 3 to 7, then round to 0, and K goes back to 7.
    // With nothing else to find, the results fit a ring of 22 slots in which K may take 22 steps
    // and return to its start, while L gives up after 21, one short of it: 5 ends on 4, 0 on 21.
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
            // The E closes the menu after the key under test, so the call returns and the slot can
            // be noted.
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
    // The exception shows that the menu was still waiting for a key after Escape. The selection
    // made before it survives, as it was written to the fixture directly.
    EXPECT_THROW(InventoryMenu(play.text, play.drawInventory, play.chosenSlot, play.inventory,
                               play.world.map(), play.PosX, play.PosY, play.world.width, "v", play.wasdmode,
                               play.viewDistance, play.reScreen, play.world.biomes()),
                 TerminationRequest);
    // 224 is ignored, 75 is K: from 3 back to 0; Escape only repainted.
    EXPECT_EQ(play.chosenSlot, 0);
    // Still set because no E came to close the menu.
    EXPECT_TRUE(play.drawInventory);
    EXPECT_EQ(console.row(18), "     +----+----+----+----+----+----+----+");
}

} // namespace
