// The language and the view distance, typed in turn.
#pragma once

#include "core/game_state.h"

#include <string>

// The view distances the game accepts: wider frames fit no terminal and only
// make every key slow.
constexpr int maxViewDistance = 200;

void settings(int& viewDistance, TextTable& text, std::string& language);
