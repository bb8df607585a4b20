// The help screen: the keys of play, of the inventory and of the screenshot
// view, what each action mode does, and a legend of every block a player can
// meet, in the player's language. `?` opens it in play and in the world list.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>
#include <vector>

// Shows the help until a key other than the scroll keys is pressed. Leaves
// the console cleared: the caller repaints its own screen in full.
void helpScreen(const TextTable& text);

// One piece of a help line in its colour.
struct HelpPiece {
    std::string text;
    std::uint16_t attribute;
};
using HelpLine = std::vector<HelpPiece>;

// The lines of the help laid out for a terminal `columns` wide (the widest
// the help uses is 80): what the screen shows, before any scrolling.
std::vector<HelpLine> helpLines(const TextTable& text, int columns);
