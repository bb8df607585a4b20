#include "load_harness.h"

#include "console_record.h"
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"
#include "persistence/load_world.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Every width up to a million is tried, at a bounded cost: column x uses the
// cells of column x % sharedColumns. The column and biome arrays are made once
// for the widest world, and a narrower world gets their last `width` entries,
// so a sanitizer still catches any column past the last one.
constexpr int sharedColumns = 64;

struct FuzzGrid {
    std::unique_ptr<BlockId[]> cells = std::make_unique<BlockId[]>(std::size_t{sharedColumns} * Ysize);
    std::unique_ptr<BlockId*[]> columns = std::make_unique<BlockId*[]>(maxWorldWidth);
    std::unique_ptr<std::int16_t[]> biomes = std::make_unique<std::int16_t[]>(maxWorldWidth);

    FuzzGrid() {
        for (int x = 0; x < maxWorldWidth; ++x)
            columns[x] = cells.get() + std::size_t{Ysize} * (x % sharedColumns);
    }
    Map map(int width) const { return columns.get() + (maxWorldWidth - width); }
    std::int16_t* biomeMap(int width) const { return biomes.get() + (maxWorldWidth - width); }
};

} // namespace

void loadSaveBytes(std::string_view bytes) {
    static FuzzGrid grid;
    static const TextTable text{};
    const std::optional<int> width = saveWidthFromBytes(bytes);
    if (!width) return;
    InventorySlots inventory{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = true;
    int PosX = 0, PosY = 0, wasdmode = 0, chosenSlot = 0, mineSpeed = 0;
    std::uint32_t seed = 0;
    const bool loaded = loadWorldFromBytes(bytes, grid.map(*width), text, PosX, PosY, *width, inventory,
                                           loadMap, reScreen, wasdmode, seed, chosenSlot, mineSpeed,
                                           grid.biomeMap(*width)) == LoadResult::Loaded;
    // A world that loads is played: the chosen slot and the action mode index tables.
    if (loaded && (chosenSlot < 0 || chosenSlot > 21 || wasdmode < 0 || wasdmode > 2)) __builtin_trap();
    // And saved: its grid as the game writes it is decoded to the same
    // cells, whichever reader loaded the input.
    if (loaded) {
        std::string saved;
        encodeGrid(grid.map(*width), *width, "\n", 1, true, [&](int, std::string_view piece) {
            saved += piece;
            return true;
        });
        static FuzzGrid again;
        const GridDecoding decoded =
            decodeRegularGrid(MemorySaveBytes(saved), 0, again.map(*width), *width, 1, true, [](int) {});
        if (!decoded.decoded || decoded.end != saved.size()) __builtin_trap();
        for (int x = 0; x < std::min(*width, sharedColumns); ++x)
            if (!std::equal(grid.map(*width)[x], grid.map(*width)[x] + Ysize, again.map(*width)[x]))
                __builtin_trap();
    }
    // The console lives for many inputs; its record must not grow with them.
    consoleRecord() = ConsoleRecord{};
}
