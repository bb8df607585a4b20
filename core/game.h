// The whole program: start-up, the main menu, a world created or loaded, the
// world loop, saving, and round again until the player exits.
#pragma once

#include "core/game_state.h"

// Runs on the real terminal; returns the exit status.
int runGame();

// Runs the game on whatever console is started (tests use the virtual one).
int playGame(GameState& state);
