// Writing a world to its save file, and its name to the saves list.
#pragma once

#include "core/game_state.h"
#include "persistence/content_hash.h"

#include <cstdint>
#include <functional>
#include <string>

struct SaveOutcome {
    // The save file now holds this world.
    bool worldWritten = false;
    // And the saves list names it.
    bool listed = false;
    // What went wrong, in one sentence for the player; empty after a good save.
    std::string failure;

    bool ok() const { return worldWritten && listed; }
};

// What a save does once its file is whole and synced, just before it
// replaces the old one, given the new file's identity: the open world's
// journal of keys records the save there (Journal::saveStep). A reason stops
// the replacement; the old file stays.
using BeforeReplace = std::function<std::string(const SaveIdentity&)>;

// A failed save keeps the old file, says what happened on the console and
// waits for a key (not while the program is ending).
SaveOutcome saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
                      InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
                      int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed,
                      const std::int16_t* biomeMap);
// The same, with a step before the file replaces the old one.
SaveOutcome saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
                      InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
                      int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed,
                      const std::int16_t* biomeMap, const BeforeReplace& beforeReplace);

// The end of a save once the world's file holds it (written by the save, or
// by an autosave that holds every key of play): the world listed if it is
// not, and "World saved." with its wait; a list that cannot be written is
// said as a save says it. `shown` (if any) is called once the message is on
// the screen.
SaveOutcome announceSaved(const TextTable& text, const std::string& worldName,
                          const std::string& worldDirectory, const std::function<void()>& shown = {});

// The same save with nothing drawn and nothing waited for, for saves made
// while play goes on: the save file, then the saves list. `progress` (if
// any) is called where a save would draw its loading screen, 100 times in
// all. With `replaced` the file the save replaces is kept under a link,
// whose path is put there, for the caller to remove when freeing its space
// costs nobody a wait. Returns the reason it failed, empty after a good save.
std::string saveWorldQuietly(Map map, const std::string& worldName, int Xsize, int PosX, int PosY,
                             const InventorySlots& Inventory, const std::string& worldDirectory, int wasdmode,
                             std::uint32_t seed, int chosenSlot, int mineSpeed, const std::int16_t* biomeMap,
                             const BeforeReplace& beforeReplace = {},
                             const std::function<void()>& progress = {}, std::string* replaced = nullptr);

// The world's save file written at `path` alone (no saves list, no world
// name: a recording played to its end, for a test or to share), whole or not
// at all; `written` is its size and hash. Returns why it failed, empty after
// a good write.
std::string saveWorldTo(const std::string& path, Map map, int Xsize, int PosX, int PosY,
                        const InventorySlots& Inventory, int wasdmode, std::uint32_t seed, int chosenSlot,
                        int mineSpeed, const std::int16_t* biomeMap, SaveIdentity& written);
