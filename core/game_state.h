// The data every part of the game shares: the world grid, the inventory, the
// loading picture, the text table and the variables of one game.
#pragma once

#include "platform/memory.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using BlockId = std::int16_t;

// The grid is addressed as map[x][y]: column x, row y (row 0 at the top).
using Map = BlockId* const*;

constexpr int Ysize = 300;
constexpr int inventorySize = 22;
// The text table: a language file's 105 lines, then the game's own messages
// (core/text_table.h).
constexpr int languageFileLines = 105;
constexpr int gameMessageLines = 77;
constexpr int textTableSize = languageFileLines + gameMessageLines;
constexpr int maxStack = 99;

struct InventorySlot {
    std::string itemName;
    std::int16_t itemID;
    std::int32_t itemCount;
    bool stackable;
    std::int16_t displayColor;
    std::string displayStruct;
};

using InventorySlots = std::array<InventorySlot, inventorySize>;
using LoadMap = std::array<std::array<std::int16_t, 10>, 10>;
using TextTable = std::array<std::string, textTableSize>;

InventorySlot emptySlot();
const LoadMap& initialLoadMap();

// Whether (x, y) is a cell of a grid Xsize columns wide.
inline bool insideWorld(long long x, long long y, int Xsize) {
    return x >= 0 && x < Xsize && y >= 0 && y < Ysize;
}

// Memory that starts as zeros (air): taken from allocateGridMemory (mapped
// memory, in huge pages where the system has them), so the system maps a wide
// world's pages as zeros on demand and whatever fills the grid is the first to
// write each cell, instead of a memset before it.
template <typename T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t count) {
        void* memory = allocateGridMemory(count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) { freeGridMemory(memory, count * sizeof(T)); }
    // Value-initialising is a no-op: the memory is zero already.
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    bool operator==(const ZeroedAllocator&) const { return true; }
};
using GridCells = std::vector<BlockId, ZeroedAllocator<BlockId>>;

// One world's grid and biome map. The cells live in one allocation; `columns`
// points into it so that routines can keep addressing map[x][y].
struct World {
    GridCells cells;
    // Taken as the cells are: a wide world's column pointers and biome map
    // are megabytes, which fresh small pages would cost a fault each 4 KiB.
    std::vector<BlockId*, ZeroedAllocator<BlockId*>> columns;
    std::vector<std::int16_t, ZeroedAllocator<std::int16_t>> biomeMap;
    int width = 0;

    Map map() const { return columns.data(); }
    std::int16_t* biomes() { return biomeMap.data(); }
};

// Every cell air, every biome entry 0. Throws std::bad_alloc when the memory
// is not there.
World allocateWorld(int Xsize);
// The same, or nothing when the memory is not there.
std::optional<World> tryAllocateWorld(int Xsize);
// Whether a world of this width could be allocated now, with `workingBytes`
// more for what works on it (saving, loading); nothing is kept.
bool worldFitsInMemory(int Xsize, std::size_t workingBytes = 0);

// Everything `main` keeps between keys, menus and worlds.
struct GameState {
    // The project's version (CMakeLists.txt).
    std::string Version = "Vorndale Beta " VORNDALE_VERSION;
    bool running = true;
    bool gamerunning = true;
    bool mode = true;
    bool drawInventory = false;
    int Xsize = 0;
    std::string worldName;
    std::string worldDirectory;
    std::string language = "English";
    std::uint32_t seed = 0;
    int PosX = 2500;
    int PosY = 255;
    int viewDistance = 6;
    // The view distance follows the terminal's size (--view-distance fit)
    // until Settings set one.
    bool viewDistanceFit = false;
    int sleepTime = 10;
    int mineSpeed = 5000;
    int wasdmode = 0;
    InventorySlots inventory{};
    int chosenSlot = 0;
    bool reScreen = true;
    bool exit = false;
    bool menuRunning = true;
    LoadMap loadMap = initialLoadMap();
    TextTable text{};
    // Why the program is ending badly, for standard error once the terminal
    // is restored.
    std::string exitMessage;
    // Seconds of play between autosaves; 0 turns them off. The command line
    // gives the game its default; tests that want them ask.
    int autosaveSeconds = 0;
    // Worlds moved at start-up from where earlier versions kept them, and
    // that folder; shown once before the main menu.
    std::vector<std::string> movedWorlds;
    std::string movedFrom;
};

// Set at the start of every world.
void resetPerWorldState(GameState& state);
