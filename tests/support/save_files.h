// Worlds saved and loaded for the tests of saving, loading and the saves
// list: a world with a save and a load of its own, a plain saver, and the
// text of a small valid save file.
#pragma once

#include "core/game_state.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "test_support.h"

#include <cstdint>
#include <string>
#include <utility>

// A world with its player, inventory and settings, saved and loaded under a
// name in Saves/.
struct SavedWorld {
    World world;
    InventorySlots inventory{};
    int PosX = 3;
    int PosY = 198;
    std::uint32_t seed = 77;
    int wasdmode = 1;
    int chosenSlot = 4;
    int mineSpeed = 5000;
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;

    explicit SavedWorld(World w) : world(std::move(w)) { inventory.fill(emptySlot()); }

    bool save(const TextTable& text, const std::string& name) {
        return saveWorld(world.map(), text, name, world.width, PosX, PosY, inventory, loadMap, reScreen,
                         "Saves/" + name + ".txtsave", wasdmode, seed, chosenSlot, mineSpeed, world.biomes())
            .ok();
    }
    bool load(const TextTable& text, const std::string& name) {
        return loadResult(text, name) == LoadResult::Loaded;
    }
    LoadResult loadResult(const TextTable& text, const std::string& name) {
        return loadWorld(world.map(), text, PosX, PosY, world.width, "Saves/" + name + ".txtsave", inventory,
                         loadMap, reScreen, wasdmode, seed, chosenSlot, mineSpeed, world.biomes());
    }
};

// Saves a world of width 6 under any name and path.
struct Saver {
    World world = makeWorld(6);
    InventorySlots inventory{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;

    Saver() { inventory.fill(emptySlot()); }
    SaveOutcome save(const std::string& name, const std::string& path) {
        return saveWorld(world.map(), englishText(), name, world.width, 3, 198, inventory, loadMap, reScreen,
                         path, 0, 7, 0, 5000, world.biomes());
    }
};

// A valid save of width 6 with the given action mode.
inline std::string saveText(const std::string& wasdmode = "0") {
    std::string grid;
    for (int y = 0; y < 300; ++y) grid += y == 0 ? "999 999 999 999 999 999 -1000\n" : "999 0 4 999 -1000\n";
    std::string slots;
    for (int i = 0; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
    return "6\n" + grid + "\n3 198\n\n" + slots + "7\n" + wasdmode + "\n0\n5000\n\n0 5 ";
}
