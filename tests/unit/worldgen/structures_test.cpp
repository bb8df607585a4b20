// Structures and vegetation: tree files, tufts and cacti, and tree files that
// are broken or not files.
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

World grassland(int width) {
    World world = makeWorld(width, 100);
    for (int x = 1; x < width - 1; ++x) world.map()[x][100] = 3;
    return world;
}

TEST(Structures, TuftsAndCactus) {
    World world = grassland(20);
    build("grass", 2, world.map(), 100, 5, 20);
    build("dead grass", 4, world.map(), 100, 6, 20);
    build("cactus", 0, world.map(), 100, 7, 20);
    build("boulder", 0, world.map(), 100, 8, 20);
    EXPECT_EQ(world.map()[5][99], -8);
    EXPECT_EQ(world.map()[6][99], -16);
    EXPECT_EQ(world.map()[7][96], -11);
    for (int y = 97; y <= 99; ++y) EXPECT_EQ(world.map()[7][y], 5);
    for (int y = 90; y < 100; ++y) EXPECT_EQ(world.map()[8][y], 0);
}

TEST(Structures, TreeStampKeepsWoodAndSkipsMinusOne) {
    ScratchDirectory scratch;
    scratch.write("Structures/tree1.txtstruct", "3 5\n-1 9 0 9 -1\n9 9 9 8 9\n7 -1 -1 8 7\n");
    World world = grassland(30);
    world.map()[11][97] = 8;  // an earlier trunk under the new crown
    world.map()[12][97] = -6; // a tuft under an air cell of the shape
    world.map()[10][99] = 2;
    world.map()[11][99] = -7; // a tuft under a -1 cell
    build("tree", 0, world.map(), 100, 13, 30);
    // The shape covers rows 97 to 99 and columns 10 to 14; its trunk column is 13.
    const std::vector<std::vector<BlockId>> expected = {
        {0, 8, 0, 9, 0},
        {9, 9, 9, 8, 9},
        {7, -7, 0, 8, 7},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(world.map()[10 + column][97 + row], expected[row][column]) << row << "," << column;
    EXPECT_EQ(world.map()[13][100], 3);
}

TEST(Structures, ValuesNoCellCanHoldLeaveTheirCellsAlone) {
    ScratchDirectory scratch;
    // -1000 would end a row of the save file; 64536 and 70000 are not 16-bit
    // ids (the first would have become -1000).
    scratch.write("Structures/tree1.txtstruct", "1 5\n-1000 64536 70000 9 -32768\n");
    World world = grassland(30);
    world.map()[10][99] = 2;
    build("tree", 0, world.map(), 100, 13, 30);
    EXPECT_EQ(world.map()[10][99], 2);
    EXPECT_EQ(world.map()[11][99], 0);
    EXPECT_EQ(world.map()[12][99], 0);
    EXPECT_EQ(world.map()[13][99], 9);
    EXPECT_EQ(world.map()[14][99], -32768);
}

TEST(Structures, TreeIsRefusedNearTheEdgesWithASpace) {
    ScratchDirectory scratch;
    scratch.write("Structures/tree2.txtstruct", "2 7\n9 9 9 9 9 9 9\n-1 -1 -1 8 -1 -1 -1\n");
    VirtualConsole console;
    World world = grassland(30);
    const GridCells before = world.cells;
    build("tree", 1, world.map(), 100, 7, 30);  // x - swidth <= 0
    build("tree", 6, world.map(), 100, 23, 30); // x + swidth >= Xsize
    EXPECT_EQ(world.cells, before);
    EXPECT_EQ(console.row(0), "");
    EXPECT_EQ(console.model().cursorX, 2);
    build("tree", 1, world.map(), 100, 8, 30);
    EXPECT_EQ(world.map()[8][99], 8);
}

TEST(Structures, BrokenTreeFilesPlaceNothingAndNeverLeaveTheGrid) {
    const std::vector<std::string> files = {
        "", "3", "abc def", "2 2\n9 9\n9", "2 2\n9 x 9 9", "-3 4\n", "0 5\n", "100000000 100000000\n",
    };
    for (const std::string& contents : files) {
        SCOPED_TRACE(contents);
        ScratchDirectory scratch;
        scratch.write("Structures/tree3.txtstruct", contents);
        VirtualConsole console;
        World world = grassland(40);
        const GridCells before = world.cells;
        build("tree", 2, world.map(), 100, 20, 40);
        EXPECT_EQ(world.cells, before);
    }
    ScratchDirectory missing;
    World world = grassland(40);
    const GridCells before = world.cells;
    build("tree", 3, world.map(), 100, 20, 40);
    EXPECT_EQ(world.cells, before);
}

TEST(Structures, OnlyRegularTreeFilesAreReadAndWithoutBlocking) {
    ScratchDirectory scratch;
    std::filesystem::create_directory("Structures");
    ASSERT_EQ(mkfifo("Structures/tree3.txtstruct", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "Structures/tree4.txtstruct");
    VirtualConsole console;
    World world = grassland(40);
    const GridCells before = world.cells;
    build("tree", 2, world.map(), 100, 20, 40);
    build("tree", 3, world.map(), 100, 20, 40);
    EXPECT_EQ(world.cells, before);
}

TEST(Structures, TallAndNarrowShapesStayInsideTheGrid) {
    ScratchDirectory scratch;
    // Taller than the surface row, and one column wide (its left edge would
    // lie three columns left of the anchor).
    std::string tall = "120 1\n";
    for (int i = 0; i < 120; ++i) tall += "9\n";
    scratch.write("Structures/tree4.txtstruct", tall);
    World world = grassland(10);
    build("tree", 3, world.map(), 100, 2, 10);
    EXPECT_EQ(world.map()[0][0], 999); // nothing was written outside; inside cells may change
    EXPECT_EQ(world.map()[2][99], 0);
}

} // namespace
