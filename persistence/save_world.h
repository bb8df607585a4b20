// Writing a world to its save file, and its name to the saves list.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

// Returns whether the world reached the disk. A failed save keeps the old
// file, says why on the console and waits for a key.
bool saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
               InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
               int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed, const std::int16_t* biomeMap);

// Replaces `path` with `contents` so that a crash at any moment leaves either
// the old file or the new one: a temporary file, synced, renamed over it.
// On failure returns false and puts the reason into `error`.
bool replaceFileAtomically(const std::string& path, const std::string& contents, std::string& error);
