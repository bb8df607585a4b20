// Terrain generation: the frame of every world, the surface, the ores, the
// spawn, and the same world from the same seed.
#include "console/loading_screen.h"
#include "core/blocks.h"
#include "core/random.h"
#include "test_support.h"
#include "virtual_console.h"
#include "worldgen/biomes.h"
#include "worldgen/structures.h"
#include "worldgen/terrain.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

constexpr int PINNED_DRAWS = 569967;

constexpr std::uint64_t PINNED_FINGERPRINT = 18022585722404440932ull;

struct Generated {
    World world;
    int PosX = 0;
    int PosY = 0;
    InventorySlots inventory{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = true;
    std::array<int, 4> following{}; // the draws after generation
};

Generated generateTestWorld(std::uint32_t seed, int width, const TextTable& text) {
    Generated g{allocateWorld(width)};
    for (InventorySlot& slot : g.inventory) slot = InventorySlot{"junk", 5, 3, false, 9, "{}"};
    generateWorld(g.world.map(), text, seed, g.PosX, g.PosY, width, g.inventory, g.loadMap, g.reScreen,
                  g.world.biomes());
    for (int& draw : g.following) draw = game::rand();
    return g;
}

// How many draws generation took: where the draws that follow it stand in the
// seed's sequence.
int drawsTaken(std::uint32_t seed, const std::array<int, 4>& following) {
    game::srand(seed);
    std::vector<int> sequence;
    for (int i = 0; i < 1000000; ++i) sequence.push_back(game::rand());
    const auto found = std::search(sequence.begin(), sequence.end(), following.begin(), following.end());
    return found == sequence.end() ? -1 : static_cast<int>(found - sequence.begin());
}

std::uint64_t fingerprint(const Generated& g) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](long long value) {
        hash = (hash ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
    };
    for (const BlockId cell : g.world.cells) mix(cell);
    for (const std::int16_t biome : g.world.biomeMap) mix(biome);
    mix(g.PosX);
    mix(g.PosY);
    return hash;
}

bool isVegetation(BlockId id) {
    return id == 0 || id == 5 || id == 8 || id == 9 || (id <= -6 && id >= -16);
}

// What is wrong with one generated terrain column, or "".
std::string columnFault(Map map, int x) {
    int surface = 1;
    while (surface < 299 && isVegetation(map[x][surface])) ++surface;
    if (surface < 92 || surface > 108) return "surface row " + std::to_string(surface);
    for (int y = 1; y < 299; ++y) {
        const BlockId id = map[x][y];
        const std::string where = " at row " + std::to_string(y);
        if (id == waterId && (y < 101 || y > 104)) return "water" + where;
        if (id == 10 && y < 113) return "black ore" + where;
        if (id == 11 && y < 125) return "grey ore" + where;
        if (id == 12 && y < 161) return "yellow ore" + where;
        if ((id == 13 || id == 14) && y < 201) return "deep ore" + where;
        if (y > 113 && id != 1 && (id < 10 || id > 14)) return "not stone or ore" + where;
    }
    return "";
}

TEST(Generation, FixedSeedAndWidthGiveAFixedWorld) {
    ScratchDirectory scratch(true);
    VirtualConsole console;
    const TextTable text = englishText();
    const Generated world = generateTestWorld(1, 60, text);
    // Seed 1 makes a desert from column 1 to 58 with its surface inside the
    // limits: 3 draws to start, per column one surface draw and one per row
    // from 113 to 299, two vegetation draws, then the two spawn draws.
    EXPECT_EQ(drawsTaken(1, world.following), 3 + 58 * (1 + 187) + 58 * 2 + 2);
    EXPECT_EQ(world.PosX, 28);
    EXPECT_EQ(world.PosY, 100);
    std::string biomes;
    for (int x = 0; x < 60; ++x) biomes += static_cast<char>('0' + world.world.biomeMap[x]);
    EXPECT_EQ(biomes, "0" + std::string(58, '3') + "0");
    std::string surface;
    for (int x = 1; x < 59; ++x) {
        int y = 1;
        while (isVegetation(world.world.map()[x][y])) ++y;
        surface += std::to_string(y) + ",";
    }
    EXPECT_EQ(surface,
              "104,104,104,104,104,103,103,103,103,103,103,103,103,103,103,102,102,102,102,102,101,101,101,"
              "101,101,102,102,102,102,102,102,102,102,101,101,101,101,101,100,100,100,100,99,99,99,99,98,"
              "98,98,98,97,97,97,97,97,97,96,96,");
    // Inventory emptied, closing message, the pause.
    for (const InventorySlot& slot : world.inventory) EXPECT_EQ(slot.itemName, "air");
    EXPECT_EQ(console.row(0), "          Your world is ready!");
    EXPECT_EQ(console.record().sleeps, std::vector<int>{500});
}

TEST(Generation, PinnedWorldsWithEveryBiome) {
    // Pinned from reviewed runs: any change in what is drawn, or in which
    // order, changes these fingerprints.
    ScratchDirectory scratch(true);
    VirtualConsole console;
    const TextTable text = englishText();
    const Generated world = generateTestWorld(3, 3000, text);
    std::set<int> biomes(world.world.biomeMap.begin(), world.world.biomeMap.end());
    EXPECT_EQ(biomes, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(drawsTaken(3, world.following), PINNED_DRAWS);
    EXPECT_EQ(fingerprint(world), PINNED_FINGERPRINT);
}

TEST(Generation, InvariantsHoldForManySeedsAndWidths) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    for (const int width : {3, 4, 17, 60, 400, 1500}) {
        for (const std::uint32_t seed : {0u, 1u, 7u, 12345u, 4294967295u}) {
            SCOPED_TRACE("width " + std::to_string(width) + " seed " + std::to_string(seed));
            VirtualConsole console;
            const Generated g = generateTestWorld(seed, width, text);
            const Map map = g.world.map();
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(map[x][0], 999);
                ASSERT_EQ(map[x][299], 4);
                const int biome = g.world.biomeMap[x];
                ASSERT_GE(biome, 0);
                ASSERT_LE(biome, 4);
            }
            for (int y = 1; y < 299; ++y) {
                ASSERT_EQ(map[0][y], 999);
                ASSERT_EQ(map[width - 1][y], 999);
            }
            EXPECT_EQ(g.world.biomeMap[0], 0);
            EXPECT_EQ(g.world.biomeMap[width - 1], 0);
            EXPECT_NE(g.world.biomeMap[1], 4) << "a world never begins with a forest";
            for (int x = 1; x < width - 1; ++x) ASSERT_EQ(columnFault(map, x), "") << "column " << x;
            ASSERT_GE(g.PosX, 1);
            ASSERT_LE(g.PosX, width - 2);
            EXPECT_EQ(map[g.PosX][g.PosY], 0);
            EXPECT_NE(map[g.PosX][g.PosY + 1], 0);
            for (int y = 1; y <= g.PosY; ++y) EXPECT_EQ(map[g.PosX][y], 0);
            if (width == 3) {
                EXPECT_EQ(g.PosX, 1);
            }
        }
    }
}

TEST(Generation, SameSeedSameWorld) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    const Generated a = generateTestWorld(99, 700, text);
    const Generated b = generateTestWorld(99, 700, text);
    EXPECT_EQ(a.world.cells, b.world.cells);
    EXPECT_EQ(a.world.biomeMap, b.world.biomeMap);
    EXPECT_EQ(a.PosX, b.PosX);
    EXPECT_EQ(a.PosY, b.PosY);
    const Generated c = generateTestWorld(100, 700, text);
    EXPECT_NE(a.world.cells, c.world.cells);
}

TEST(Generation, LoadingScreenOnlyWhenThePercentageChanges) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    // Width 3: column 1 is 33 percent in both passes, so one call in all.
    EXPECT_EQ(revealedCells(generateTestWorld(5, 3, text).loadMap), 1);
    // Width 1000: percentages 0 to 99 in the terrain pass, and again in the
    // vegetation pass except its first (0 differs from 99).
    const Generated wide = generateTestWorld(5, 1000, text);
    // 200 calls: the first 100 reveal the whole picture, the 101st starts it
    // over, and the rest reveal it again.
    EXPECT_EQ(revealedCells(wide.loadMap), 100);
}

TEST(Generation, ProgressReachesTheTerminalAtAnEvenPaceAndOnlyWhenItChanges) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    // Work between two looks at the clock takes 7 ms.
    console.passTimeOnEveryLook(7);
    generateTestWorld(5, 1000, text);
    const std::vector<std::int64_t>& presents = console.record().presents;
    // 200 calls of the loading screen, 7 ms apart: about 1.4 s of work.
    ASSERT_GE(presents.size(), 25u);
    EXPECT_LE(presents.front(), 7) << "the first picture goes out at once";
    for (std::size_t i = 1; i < presents.size(); ++i)
        EXPECT_LE(presents[i] - presents[i - 1], 50) << "between presents " << i - 1 << " and " << i;
    // With nothing new on the screen, flushes do not reach the terminal.
    const std::size_t before = presents.size();
    flushConsole();
    flushConsoleIfDue();
    flushConsole();
    EXPECT_EQ(console.record().presents.size(), before);
    std::cout << ' ';
    flushConsole();
    EXPECT_EQ(console.record().presents.size(), before + 1);
}

TEST(Generation, ProgressOfVeryWideWorldsDoesNotOverflow) {
    VirtualConsole console;
    LoadMap picture = initialLoadMap();
    bool reScreen = false;
    int displayedProgress = 98;
    // x * 100 no longer fits 32 bits here.
    showColumnProgress(30000000, 30000001, "caption",
                       GenerationProgress{picture, reScreen, displayedProgress});
    EXPECT_EQ(displayedProgress, 99);
    EXPECT_EQ(console.row(0), "                caption");
}

} // namespace
