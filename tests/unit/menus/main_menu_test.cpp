// The main menu: its choices and keys.
#include "console/text_width.h"
#include "core/text_table.h"
#include "menu_state.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "menus/settings.h"
#include "menus/world_list.h"
#include "persistence/world_lock.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Types scripted keys into the menu and checks the painted rows and the flags left in MenuState.
// One run() reads keys until a choice is made. If the script ends first it throws, and the screen
// stays as last painted, so the layout can be examined.
TEST(MainMenu, LayoutAndHighlight) {
    ScratchDirectory scratch(true);
    MenuState menu;
    VirtualConsole console("sss");
    EXPECT_THROW(menu.run(), TerminationRequest);
    EXPECT_EQ(console.row(0), "                   Vorndale");
    EXPECT_EQ(console.row(2), "           Play");
    EXPECT_EQ(console.row(4), "           Multiplayer (coming soon)");
    EXPECT_EQ(console.row(6), "           Settings");
    EXPECT_EQ(console.row(8), "         > Exit <");
    EXPECT_EQ(console.attributeAt(11, 8), 0x03);
    EXPECT_EQ(console.attributeAt(11, 2), 0x01);
    EXPECT_EQ(console.attributeAt(19, 0), 0x0B);
}

TEST(MainMenu, KeysMoveAroundAndExitEnds) {
    ScratchDirectory scratch(true);
    // The highlight starts on Play and wraps both ways: W goes straight to Exit, and four S return
    // to Play before w goes up to Exit. Escape and the two bytes of an arrow key don't move it.
    for (const char* keys : {"W\r", "SSSSw\r", "ssss\x1B\xE0Hw\r"}) {
        SCOPED_TRACE(keys);
        MenuState menu;
        VirtualConsole console(keys);
        menu.run();
        EXPECT_TRUE(menu.exit);
        EXPECT_FALSE(menu.menuRunning);
        EXPECT_TRUE(menu.mode);
        EXPECT_EQ(menu.worldName, "unchanged");
    }
}

TEST(MainMenu, PlayWithoutSavedWorldsAsksForANewOne) {
    ScratchDirectory scratch(true);
    MenuState menu;
    // Starts false so that the check below proves the menu set it.
    menu.mode = false;
    VirtualConsole console("\r");
    menu.run();
    EXPECT_TRUE(menu.mode);
    EXPECT_FALSE(menu.menuRunning);
    EXPECT_FALSE(menu.exit);
}

TEST(MainMenu, SecondChoiceWaitsForALine) {
    ScratchDirectory scratch(true);
    MenuState menu;
    VirtualConsole console("s\rx\r");
    menu.run();
    EXPECT_TRUE(menu.menuRunning);
    EXPECT_EQ(console.keysLeft(), 0u);
}

} // namespace
