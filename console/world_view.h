// One frame of play: the header lines, the world window around the player and
// the inventory display.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void draw(Map map, const TextTable& text, int PosX, int PosY, int viewDistance, int Xsize,
          std::string Version, bool& drawInventory, int chosenSlot, const InventorySlots& Inventory,
          std::int16_t wasdmode, bool& reScreen, const std::int16_t* biomeMap);

// The spaces before each row of the world window.
int worldWindowMargin(int viewDistance);

// The play frame at its tallest (the inventory open) at a view distance.
struct FrameExtent {
    int columns = 0;
    int rows = 0;
};
FrameExtent playFrameExtent(int viewDistance);

// The largest view distance (0 at least) whose whole play frame fits a
// terminal of this size: the header, the world window and the inventory
// display as it is when open, the tallest the frame gets. The model's own
// size bounds it too.
int fittingViewDistance(int rows, int columns);
