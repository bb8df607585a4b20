// The loading screen: one cell of the picture revealed per call, and where it
// starts over.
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

// Cells are revealed row by row, so call n reaches picture[(n - 1) / 10][(n - 1) % 10]. A cell is
// negative while hidden.
TEST(LoadingScreen, RevealsOneCellPerCallAndStartsOver) {
    VirtualConsole console;
    LoadMap picture = initialLoadMap();
    bool reScreen = true;
    loadingScreen(picture, reScreen, "  Saving");
    EXPECT_FALSE(reScreen);
    EXPECT_EQ(picture[0][0], 0);
    EXPECT_EQ(picture[0][1], -4);
    EXPECT_EQ(console.row(0), "              Saving");
    // Each cell is two columns wide and picture[0][0] lies at (12, 2), so picture[y][x] is read at
    // (12 + 2x, 2 + y). (14, 2) is picture[0][1], still hidden yet already coloured.
    EXPECT_EQ(console.attributeAt(12, 2), 0x96);
    EXPECT_EQ(console.attributeAt(14, 2), 0xF0);
    EXPECT_EQ(console.attributeAt(12, 11), 0x80);
    EXPECT_EQ(console.attributeAt(12, 6), 0x70);
    EXPECT_EQ(console.model().cursorX, 12);
    EXPECT_EQ(console.model().cursorY, 12);
    // Call 40 reveals picture[3][9], the end of the fourth row, so picture[4][0] must still be
    // negative.
    for (int call = 2; call <= 40; ++call) loadingScreen(picture, reScreen, "x");
    EXPECT_EQ(picture[3][9], 0);
    EXPECT_EQ(picture[4][0], -3);
    for (int call = 41; call <= 100; ++call) loadingScreen(picture, reScreen, "x");
    EXPECT_EQ(picture[9][9], 2);
    EXPECT_EQ(revealedCells(picture), 100);
    EXPECT_EQ(console.attributeAt(30, 11), 0x64);
    // The full picture stands until call 101, which hides it again and reveals the first cell,
    // without a second clear.
    loadingScreen(picture, reScreen, "x");
    EXPECT_EQ(revealedCells(picture), 1);
    EXPECT_EQ(picture[0][0], 0);
    EXPECT_EQ(picture[9][9], -2);
    EXPECT_EQ(console.record().clears, 1);
}

TEST(LoadingScreen, PictureWithAnotherLastCellNeverStartsOver) {
    VirtualConsole console;
    LoadMap picture{};
    for (auto& row : picture) row.fill(-1);
    // The last cell is -3 here, where initialLoadMap() has -2. Starting over depends on that cell,
    // so call 101 changes nothing.
    picture[9][9] = -3;
    bool reScreen = false;
    for (int call = 0; call < 100; ++call) loadingScreen(picture, reScreen, "x");
    EXPECT_EQ(revealedCells(picture), 100);
    loadingScreen(picture, reScreen, "x");
    EXPECT_EQ(revealedCells(picture), 100);
}

} // namespace
