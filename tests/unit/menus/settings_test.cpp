// The settings: the language and the view distance.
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

// Plays scripted keys into the settings prompts, once through the whole menu and then by calling
// settings directly. The string handed to VirtualConsole is what the player types, and its rows
// are what the player would see. The language, its text table and the view distance live in
// MenuState, so each check reads them there after the prompts return.
TEST(Settings, LanguageAndViewDistance) {
    ScratchDirectory scratch(true);
    MenuState menu;
    VirtualConsole console("ss\rPolski\r7\r");
    menu.run();
    EXPECT_TRUE(menu.menuRunning);
    EXPECT_EQ(menu.language, "Polski");
    EXPECT_EQ(menu.text[1], "Graj");
    EXPECT_EQ(menu.viewDistance, 7);
    EXPECT_EQ(console.row(0), "      Enter language:");
    EXPECT_EQ(console.row(1), "Polski");
    EXPECT_EQ(console.row(2), "      Enter view distance:");
    EXPECT_TRUE(console.model().cursorVisible);
    // The menu is drawn afresh in the new language.
    console.press("W\r");
    menu.run();
    EXPECT_EQ(console.row(2), "           Graj");
}

TEST(Settings, TwoWordsAndRefusedViewDistances) {
    ScratchDirectory scratch(true);
    struct Case {
        const char* typed;
        std::string language;
        int viewDistance;
    };
    // The prompts read words, not lines: "Deutsch 10" answers both at once and a third word is
    // dropped. "abc", 500 and a number too big for an int leave the distance at 6, while -3 is
    // taken as typed.
    for (const Case& c :
         {Case{"Deutsch 10\r", "Deutsch", 10}, Case{"Deutsch 10 extra\r", "Deutsch", 10},
          Case{"Klingon\rabc\r", "Klingon", 6}, Case{"English\r500\r", "English", 6},
          Case{"English\r-3\r", "English", -3}, Case{"English\r99999999999999\r", "English", 6}}) {
        SCOPED_TRACE(c.typed);
        MenuState menu;
        VirtualConsole console(c.typed);
        settings(menu.viewDistance, menu.text, menu.language);
        EXPECT_EQ(menu.language, c.language);
        EXPECT_EQ(menu.viewDistance, c.viewDistance);
        // A later prompt reads what is typed then, and nothing left from before.
        console.press("English 8\r");
        settings(menu.viewDistance, menu.text, menu.language);
        EXPECT_EQ(menu.language, "English");
        EXPECT_EQ(menu.viewDistance, 8);
    }
}

} // namespace
