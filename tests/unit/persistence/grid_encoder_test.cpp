// The save file's grid section from the fast encoder (32 rows at a time, SIMD,
// helper threads) against a writer as plain as the file's description: every row,
// cell by cell; and the tokens it writes.
#include "core/blocks.h"
#include "grids.h"
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>

namespace {

std::string encodedGrid(Map map, int Xsize, const std::string& lineEnd, int threads, bool simd) {
    // A row may come in pieces, each with its row's number; rows in order.
    std::string text;
    int last = -1;
    const bool whole = encodeGrid(map, Xsize, lineEnd, threads, simd, [&](int y, std::string_view piece) {
        EXPECT_TRUE(y == last || y == last + 1) << "row " << y << " after row " << last;
        if (y != last) {
            EXPECT_TRUE(last < 0 || text.ends_with(lineEnd)) << "row " << last << " ended";
        }
        last = y;
        text += piece;
        return true;
    });
    EXPECT_TRUE(whole);
    EXPECT_EQ(last, Ysize - 1);
    return text;
}

TEST(GridEncoder, TheSameBytesAsAPlainWriterForAnyGrid) {
    std::mt19937 random(1234);
    for (const int width : {3, 4, 5, 7, 31, 32, 33, 64, 100, 997, 4096, 20000}) {
        for (int round = 0; round < (width < 1000 ? 6 : 2); ++round) {
            SCOPED_TRACE("width " + std::to_string(width) + ", round " + std::to_string(round));
            World world = allocateWorld(width);
            fillRandomly(world, random);
            for (const std::string lineEnd : {"\n", "\r\n"}) {
                const std::string expected = referenceGrid(world.map(), width, lineEnd);
                for (const int threads : {1, 2, 3, 4})
                    for (const bool simd : {true, false})
                        ASSERT_EQ(encodedGrid(world.map(), width, lineEnd, threads, simd), expected)
                            << threads << " threads, simd " << simd;
            }
        }
    }
}

TEST(GridEncoder, SharedBetweenHelpersAtAnyColumnsTheRowsAreTheSame) {
    // Where stretches meet, a run may go on across (air, a long one, over a
    // whole stretch and into the next), end there, or be the world border's
    // or bedrock's tokens of their own; a stretch may be a single column.
    std::mt19937 random(77);
    const int width = 300;
    World world = allocateWorld(width);
    fillRandomly(world, random);
    for (int y = 1; y < 298; y += 7)
        for (int x = 1; x < width - 1; ++x) world.columns[x][y] = 0;
    for (int y = 3; y < 298; y += 11)
        for (int x = 1; x < width - 1; x += 2) world.columns[x][y] = bedrockId;
    for (int y = 5; y < 298; y += 13)
        for (int x = 1; x < width - 1; ++x) world.columns[x][y] = worldBorderId;
    for (int y = 2; y < 298; y += 17)
        for (int x = 100; x < 200; ++x) world.columns[x][y] = static_cast<BlockId>(x < 150 ? 6 : 7);
    const std::string expected = referenceGrid(world.map(), width, "\r\n");
    std::vector<std::vector<int>> splits;
    for (int split = 1; split < width; ++split) splits.push_back({split});
    for (int a = 1; a < width; a += 13)
        for (int b = a + 1; b < width; b += 29) splits.push_back({a, b});
    for (const std::vector<int>& three : std::vector<std::vector<int>>{
             {1, 2, 3}, {120, 121, 122}, {110, 140, 160}, {101, 150, 199}, {1, 150, 299}, {297, 298, 299}})
        splits.push_back(three);
    for (const std::vector<int>& at : splits) {
        for (const bool simd : {true, false}) {
            std::string text;
            ASSERT_TRUE(
                encodeGridSplitAt(world.map(), width, "\r\n", simd, at, [&](int, std::string_view piece) {
                    text += piece;
                    return true;
                }));
            std::string where;
            for (const int split : at) where += " " + std::to_string(split);
            ASSERT_EQ(text, expected) << "shared at columns" << where << ", simd " << simd;
        }
    }
}

TEST(GridEncoder, StoppedPartWayWithHelpersAheadItEndsAndHandsOnNothingMore) {
    // The helpers are blocks ahead, and may be waiting for a buffer, when
    // the writer stops (a full disk): the save ends at once, without a hang.
    std::mt19937 random(77);
    const int width = 6000;
    World world = allocateWorld(width);
    fillRandomly(world, random);
    for (const int threads : {2, 4}) {
        for (const int stopAt : {0, 31, 32, 100, 299}) {
            int last = -1;
            const bool whole =
                encodeGrid(world.map(), width, "\n", threads, true, [&](int y, std::string_view) {
                    EXPECT_LE(y, stopAt) << "a row after the stop was handed on";
                    last = y;
                    return y < stopAt;
                });
            EXPECT_FALSE(whole);
            EXPECT_EQ(last, stopAt) << threads << " threads";
        }
    }
}

TEST(GridEncoder, AGeneratedFrameAndAMillionColumns) {
    // The frame every world has, a million columns wide, with runs here and
    // there; the rest is air the system maps as zeros.
    World world = makeWorld(1000000, 280);
    std::mt19937 random(99);
    for (int i = 0; i < 2000; ++i) {
        const int x = 1 + static_cast<int>(random() % 999990);
        const int y = 1 + static_cast<int>(random() % 298);
        for (int dx = 0; dx < 5; ++dx) world.columns[x + dx][y] = static_cast<BlockId>(random() % 20);
    }
    const std::string expected = referenceGrid(world.map(), world.width, "\n");
    EXPECT_EQ(encodedGrid(world.map(), world.width, "\n", 4, true), expected);
    EXPECT_EQ(encodedGrid(world.map(), world.width, "\n", 1, false), expected);
}

TEST(GridEncoder, RowsTooVariedForABlockGoOneByOne) {
    // A checkerboard of two ids across rows 100 to 140 of a wide world:
    // about nine bytes a cell, more than a block may hold; those blocks'
    // rows are written one at a time.
    const int width = 40000;
    World world = makeWorld(width, 299);
    for (int x = 1; x < width - 1; ++x)
        for (int y = 100; y <= 140; ++y)
            world.columns[x][y] = static_cast<BlockId>((x + y) % 2 == 0 ? -32768 : 12345);
    ASSERT_GT(std::size_t{30} * 9 * width, gridBlockBudget(width));
    EXPECT_EQ(encodedGrid(world.map(), width, "\n", 2, true), referenceGrid(world.map(), width, "\n"));
}

} // namespace
