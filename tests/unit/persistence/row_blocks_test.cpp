// The general reader's row blocks (persistence/row_blocks.cpp), through the
// loader that uses them: rows of many short runs fill the pools again and
// again, often in the middle of a row, and land in the grid as written.
#include "save_files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

TEST(RowBlock, RowsOfManyRunsFillTheLoadersRoomAgainAndAgain) {
    // The loader keeps four runs a column before it moves rows into the
    // grid; rows of runs one to three cells long fill that room every few
    // rows, often in the middle of a row. Widths below, at and past a
    // multiple of the eight columns moved at once.
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    std::mt19937 random(7);
    for (const int width : {3, 9, 64, 333}) {
        SCOPED_TRACE(width);
        SavedWorld saved(makeWorld(width, 250));
        for (int y = 1; y < Ysize - 1; ++y)
            for (int x = 1; x < width - 1;) {
                const auto id = static_cast<BlockId>(random() % 5);
                for (int n = 1 + static_cast<int>(random() % 3); n > 0 && x < width - 1; --n, ++x)
                    saved.world.map()[x][y] = id;
            }
        VirtualConsole console;
        ASSERT_TRUE(saved.save(text, "runs"));
        SavedWorld loaded(allocateWorld(width));
        ASSERT_TRUE(loaded.load(text, "runs"));
        EXPECT_TRUE(loaded.world.cells == saved.world.cells);
        // The same through the general reader, which takes a file whose first
        // row goes over two lines.
        std::string file = scratch.read("Saves/runs.txtsave");
        file[file.find(' ')] = '\n';
        scratch.write("Saves/split.txtsave", file);
        SavedWorld split(allocateWorld(width));
        ASSERT_TRUE(split.load(text, "split"));
        EXPECT_TRUE(split.world.cells == saved.world.cells);
    }
}

} // namespace
