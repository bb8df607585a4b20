// The first screen: play, a choice that waits for Enter, settings, exit.
#pragma once

#include "core/game_state.h"

#include <string>

void mainMenu(bool& mode, TextTable& text, std::string& worldName, bool& exit, std::string& language,
              bool& menuRunning, int& viewDistance);
