// The main menu's parameters, for the tests of the main menu and the settings
// it opens.
#pragma once

#include "core/game_state.h"
#include "menus/main_menu.h"
#include "test_support.h"

#include <string>

struct MenuState {
    bool mode = true;
    TextTable text = englishText();
    std::string worldName = "unchanged";
    bool exit = false;
    std::string language = "English";
    bool menuRunning = true;
    int viewDistance = 6;

    void run() { mainMenu(mode, text, worldName, exit, language, menuRunning, viewDistance); }
};
