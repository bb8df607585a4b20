// The whole program: start-up, the main menu, a world created or loaded, the
// world loop, saving, and round again until the player exits.
#pragma once

#include "core/game_state.h"

// The program ended while its world could not be saved (or listed); the
// reason is printed on standard error.
constexpr int exitStatusSaveFailed = 74;

// The program: answers --help and --version, or enters the player's data
// directory and runs on the real terminal. Returns the exit status: 0 after
// Exit or closed input, 128 + the signal after a termination signal,
// exitStatusSaveFailed, 1 when the data directory cannot be used, 2 for an
// unknown option.
int runGame(int argc, const char* const* argv);

// Runs the game on whatever console is started (tests use the virtual one).
int playGame(GameState& state);
