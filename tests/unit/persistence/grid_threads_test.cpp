// The save writer's helpers and the decoder's shares at the widths where
// their threads engage (2048 columns and more), on every thread count the
// game may pick, round after round: each round must end, and give the same
// text and the same grid back. Built into the Windows tests too, and run
// there under Wine with every processor the machine has.
#include "bounded.h"
#include "core/blocks.h"
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A world as generation leaves one, cheaply: the frame, a surface that
// wanders, dirt over stone, water in hollows, ores and caves here and
// there, so that runs end everywhere, also where the helpers' stretches meet.
World wanderingWorld(int width, unsigned seed) {
    World world = allocateWorld(width);
    std::mt19937 random(seed);
    int surface = 120;
    for (int x = 0; x < width; ++x) {
        BlockId* column = world.columns[static_cast<std::size_t>(x)];
        if (x == 0 || x == width - 1) {
            std::fill(column, column + Ysize, worldBorderId);
            continue;
        }
        if (random() % 4 == 0) surface = std::clamp(surface + static_cast<int>(random() % 3) - 1, 90, 160);
        column[0] = worldBorderId;
        for (int y = surface; y < surface + 4; ++y) column[y] = 2;
        for (int y = surface + 4; y < Ysize - 1; ++y) column[y] = 1;
        if (surface > 130)
            for (int y = 130; y < surface; ++y) column[y] = -5;
        if (random() % 64 == 0) column[surface + 10 + static_cast<int>(random() % 100)] = 11;
        if (random() % 128 == 0) column[surface - 1] = -6;
        column[Ysize - 1] = bedrockId;
    }
    return world;
}

std::string encoded(const World& world, int threads) {
    std::string text;
    EXPECT_TRUE(encodeGrid(world.map(), world.width, "\r\n", threads, true, [&](int, std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

bool sameCells(const World& a, const World& b) {
    for (int x = 0; x < a.width; ++x)
        if (std::memcmp(a.columns[static_cast<std::size_t>(x)], b.columns[static_cast<std::size_t>(x)],
                        Ysize * sizeof(BlockId)) != 0)
            return false;
    return true;
}

} // namespace

TEST(GridThreads, SavedAndReadBackRoundAfterRoundOnEveryThreadCountNoneHangs) {
    std::vector<int> threadCounts = {1, 2, 3, 4, gridEncoderThreads(), gridDecoderThreads()};
    std::sort(threadCounts.begin(), threadCounts.end());
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());
    struct Width {
        int columns;
        int rounds;
    };
    for (const Width width :
         {Width{2047, 3}, Width{2048, 40}, Width{3000, 20}, Width{100000, 3}, Width{1000000, 1}}) {
        const World world = wanderingWorld(width.columns, static_cast<unsigned>(width.columns));
        const std::string expected = encoded(world, 1);
        for (const int threads : threadCounts) {
            for (int round = 0; round < width.rounds; ++round) {
                const std::string what = std::to_string(width.columns) + " columns, " +
                                         std::to_string(threads) + " threads, round " + std::to_string(round);
                SCOPED_TRACE(what);
                runBounded("saving " + what, 60, [&] { ASSERT_EQ(encoded(world, threads), expected); });
                // With the calling thread as a share, and drawing apart.
                for (const bool apart : {false, true}) {
                    SCOPED_TRACE(apart ? "drawn apart" : "drawn between tiles");
                    World read = allocateWorld(width.columns);
                    GridDecoding decoding;
                    ContentHash hash;
                    runBounded("reading " + what, 60, [&] {
                        decoding = decodeRegularGrid(
                            MemorySaveBytes(expected), 0, read.map(), width.columns,
                            std::min(threads, maxDecoderThreads), true, [](int) {}, &hash, apart);
                    });
                    ASSERT_TRUE(decoding.decoded);
                    EXPECT_EQ(decoding.end, expected.size());
                    EXPECT_EQ(decoding.shownProgress, 100);
                    ASSERT_TRUE(sameCells(read, world));
                }
            }
        }
    }
}

TEST(GridThreads, ADamagedRowInAnyShareEndsEveryShareAndLeavesAir) {
    // A share that fails (a token it cannot read, far along its row) lets
    // every share below it go: nothing waits for a tile that will not come.
    const World world = wanderingWorld(6000, 5);
    const std::string text = encoded(world, 1);
    for (const int row : {5, 150, 297}) {
        std::string damaged = text;
        std::size_t lineEnd = 0;
        for (int y = 0; y <= row; ++y) lineEnd = damaged.find('\n', lineEnd) + 1;
        std::size_t at = lineEnd - 12;
        while (damaged[at] == ' ') --at;
        damaged[at] = 'x';
        for (const int threads : {1, 2, 3, 4}) {
            for (const bool apart : {false, true}) {
                World read = allocateWorld(world.width);
                GridDecoding decoding;
                runBounded("a damaged row " + std::to_string(row) + " on " + std::to_string(threads) +
                               " threads" + (apart ? ", drawn apart" : ""),
                           60, [&] {
                               decoding = decodeRegularGrid(
                                   MemorySaveBytes(damaged), 0, read.map(), world.width, threads, true,
                                   [](int) {}, nullptr, apart);
                           });
                EXPECT_FALSE(decoding.decoded);
                EXPECT_TRUE(sameCells(read, allocateWorld(world.width)))
                    << "row " << row << ", " << threads << " threads" << (apart ? ", drawn apart" : "");
            }
        }
    }
}
