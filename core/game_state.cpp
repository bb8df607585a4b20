/*
 * Builds the starting values of a game and the memory of a world. The grid is one block of cells
 * reached through a table of column pointers. worldFitsInMemory asks for the same sizes
 * beforehand, so it must change together with allocateWorld.
 */
#include "core/game_state.h"

#include "platform/memory.h"

InventorySlot emptySlot() {
    return InventorySlot{"air", 0, 0, true, 7, "  "};
}

const LoadMap& initialLoadMap() {
    static const LoadMap picture = {{
        {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4},
        {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4},
        {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4},
        {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4},
        {-3, -4, -4, -4, -4, -4, -4, -4, -4, -3},
        {-2, -3, -3, -4, -4, -4, -4, -4, -3, -2},
        {-2, -2, -2, -3, -3, -3, -3, -3, -2, -2},
        {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
        {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
        {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
    }};
    return picture;
}

World allocateWorld(int Xsize) {
    World world;
    world.width = Xsize;
    const auto columnCount = static_cast<std::size_t>(Xsize);
    world.cells.resize(columnCount * Ysize);
    world.columns.resize(columnCount);
    // Only after the cells have their final size, as resizing them could leave these pointers
    // dangling. Column 2 starts at cell 600, so map[2][5] is cell 605.
    for (std::size_t x = 0; x < columnCount; ++x) world.columns[x] = world.cells.data() + x * Ysize;
    world.biomeMap.resize(columnCount);
    return world;
}

std::optional<World> tryAllocateWorld(int Xsize) {
    try {
        return allocateWorld(Xsize);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool worldFitsInMemory(int Xsize, std::size_t workingBytes) {
    const auto columns = static_cast<std::size_t>(Xsize);
    // The second `columns` counts the biome map, whose entries are as wide as a BlockId.
    return memoryFits(
        {(columns * Ysize + columns) * sizeof(BlockId), columns * sizeof(BlockId*), workingBytes});
}

void resetPerWorldState(GameState& state) {
    state.chosenSlot = 0;
    state.wasdmode = 0;
    state.mineSpeed = 5000;
    // Without this chooseWorld would skip the menu on the next round.
    state.menuRunning = true;
}
