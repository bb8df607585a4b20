// The caption and the small landscape picture shown while a world is built,
// loaded or saved; every call reveals one more cell of the picture.
#pragma once

#include "core/game_state.h"

#include <string>

void loadingScreen(LoadMap& loadMap, bool& reScreen, std::string doingWhat);
