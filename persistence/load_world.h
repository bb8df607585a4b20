// Reading a saved world back into the game state.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int minWorldWidth = 3;
constexpr int maxWorldWidth = 1000000;

// The width a save file starts with, if it is a whole number the game can
// allocate a world for.
std::optional<int> readSaveWidth(const std::string& worldDirectory);

// Only a regular file is read, streamed through a bounded buffer. Returns
// false when the file cannot be opened or is not a save file; the grid may
// then be partly filled and must not be played or saved.
bool loadWorld(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
               const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen,
               int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed, std::int16_t* biomeMap);

// The same two, from the bytes of a save file already in memory.
std::optional<int> saveWidthFromBytes(std::string_view bytes);
bool loadWorldFromBytes(std::string_view bytes, Map map, const TextTable& text, int& PosX, int& PosY,
                        int Xsize, InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, int& wasdmode,
                        std::uint32_t& seed, int& chosenSlot, int& mineSpeed, std::int16_t* biomeMap);

// One line in red on a cleared screen; waits for a key.
void showLoadProblem(const std::string& message);
// One line saying the world could not be loaded; waits for a key.
void showLoadFailure(const TextTable& text);
// One line saying the world is too large for this machine's memory; waits for a key.
void showWorldTooLarge(const TextTable& text);
