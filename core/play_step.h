// A step of play as every loop of it takes one: the world's frame, and a
// key read and acted on. The world loop, a journal's replay after a crash
// and a recording being watched all play through these, so that they play
// alike.
#pragma once

#include "core/game_state.h"

// The play screen (the world around the player, the header, the inventory
// when open) as it stands.
void drawPlayFrame(GameState& s, World& world);
// One key of play read and acted on (walking, mining, the menus of play).
void takePlayKey(GameState& s, World& world);
