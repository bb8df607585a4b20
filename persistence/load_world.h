// Reading a saved world back into the game state.
#pragma once

#include "core/game_state.h"
#include "persistence/content_hash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int minWorldWidth = 3;
constexpr int maxWorldWidth = 1000000;

// The width a save file starts with, if it is a whole number the game can
// allocate a world for.
std::optional<int> readSaveWidth(const std::string& worldDirectory);

enum class LoadResult {
    Loaded,
    // The file cannot be opened or is not a save file.
    NotASave,
    // The memory to read it was not there (the file may be fine).
    OutOfMemory,
};

// What loading needs beside the grid, at most: the row buffer and the
// stream buffer.
std::size_t loadWorkingBytes(int Xsize);
// What saving or loading a world of this width needs beside its grid, at
// most; a world is only made or loaded when this fits as well.
std::size_t persistenceWorkingBytes(int Xsize);

// Only a regular file is read, streamed through a bounded buffer. Unless
// the world is Loaded, the grid may be partly filled and must not be played
// or saved.
LoadResult loadWorld(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
                     const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap,
                     bool& reScreen, int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed,
                     std::int16_t* biomeMap);

// loadWorld that also tells what the file was (its size and hash, taken as
// it is read; the whole file is read): what a journal of keys continues.
LoadResult loadWorldIdentified(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
                               const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap,
                               bool& reScreen, int& wasdmode, std::uint32_t& seed, int& chosenSlot,
                               int& mineSpeed, std::int16_t* biomeMap, SaveIdentity& identity);

// The same two, from the bytes of a save file already in memory.
std::optional<int> saveWidthFromBytes(std::string_view bytes);
LoadResult loadWorldFromBytes(std::string_view bytes, Map map, const TextTable& text, int& PosX, int& PosY,
                              int Xsize, InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen,
                              int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed,
                              std::int16_t* biomeMap);

// One line in red on a cleared screen; waits for a key.
void showLoadProblem(const std::string& message);
// One line saying the world could not be loaded; waits for a key.
void showLoadFailure(const TextTable& text);
// One line saying the world is too large for this machine's memory; waits for a key.
// (`showLoadProblem` with the message of a load that ran out of memory
// serves that case.)
void showWorldTooLarge(const TextTable& text);
