// The decoder of grids laid out as the game writes them, against a writer as
// plain as the file's description, what it leaves to the general reader, and
// the loader's batched reading of the grid's tokens.
#include "core/blocks.h"
#include "grids.h"
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"
#include "persistence/token_reader.h"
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

// Decodes grid text that a plain writer made and compares the cells with the world they came from,
// with one and two threads and with SIMD on and off. Every run goes through decode, which gathers
// the decoder's answer, the filled world and the percentages shown, so the three can be checked
// together. One test covers layouts the decoder must take. The other spoils a good grid in one
// place at a time and expects a refusal that leaves nothing behind.
std::vector<int> everyPercent() {
    std::vector<int> percents(101);
    std::iota(percents.begin(), percents.end(), 0);
    return percents;
}

struct Decoded {
    GridDecoding result;
    World world;
    std::vector<int> shown;
};

// A random grid without the id -1000, which no file can hold: written as a
// run, it reads as the end of its row.
void fillDecodable(World& world, std::mt19937& random) {
    fillRandomly(world, random);
    std::replace(world.cells.begin(), world.cells.end(), BlockId{-1000}, BlockId{-999});
}

Decoded decode(const SaveBytes& bytes, std::uint64_t start, int width, int threads, bool simd) {
    // The world starts as air, so whatever is in it afterwards was put there by the decoder.
    Decoded out{{}, allocateWorld(width), {}};
    // start is the offset of the grid's first byte. The decoder writes through the map into
    // out.world, and each percentage it reports is added to out.shown.
    out.result = decodeRegularGrid(bytes, start, out.world.map(), width, threads, simd,
                                   [&](int percent) { out.shown.push_back(percent); });
    return out;
}

TEST(GridDecoder, ReadsEveryGridThePlainWriterWrites) {
    std::mt19937 random(4321);
    const std::string before = "12 34\n";
    const std::string after = "7 8\n";
    for (const int width : {3, 7, 64, 511, 512, 513, 1500, 5000}) {
        SCOPED_TRACE("width " + std::to_string(width));
        World world = allocateWorld(width);
        fillDecodable(world, random);
        for (const std::string lineEnd : {"\n", "\r\n"}) {
            const std::string text = before + referenceGrid(world.map(), width, lineEnd) + after;
            for (const int threads : {1, 2, 3, 4}) {
                for (const bool simd : {true, false}) {
                    const Decoded got = decode(MemorySaveBytes(text), before.size(), width, threads, simd);
                    ASSERT_TRUE(got.result.decoded) << threads << " threads, simd " << simd;
                    EXPECT_EQ(got.result.end, text.size() - after.size());
                    ASSERT_TRUE(got.world.cells == world.cells) << threads << " threads, simd " << simd;
                    EXPECT_EQ(got.shown, everyPercent());
                }
            }
        }
    }
    // From a file, read at positions; spaces and tabs between tokens and at
    // the ends of lines are still the game's layout.
    World world = allocateWorld(2000);
    fillDecodable(world, random);
    std::string text = before + referenceGrid(world.map(), world.width, " \t\n");
    for (std::size_t at = text.find(' ', before.size()); at != std::string::npos;
         at = text.find(' ', at + 40))
        text.insert(at, "  ");
    char path[] = "/tmp/vorndale-grid-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const Decoded got = decode(FileSaveBytes(fd), before.size(), world.width, 2, true);
    close(fd);
    std::remove(path);
    ASSERT_TRUE(got.result.decoded);
    EXPECT_EQ(got.result.end, text.size());
    EXPECT_TRUE(got.world.cells == world.cells);
}

TEST(GridDecoder, LeavesAnyOtherLayoutToTheGeneralReaderWithTheGridBackToAir) {
    std::mt19937 random(77);
    const int width = 1300;
    World world = allocateWorld(width);
    fillDecodable(world, random);
    const std::string grid = referenceGrid(world.map(), width, "\n");
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t at = grid.find('\n'); at + 1 < grid.size(); at = grid.find('\n', at + 1))
        lineStarts.push_back(at + 1);
    ASSERT_EQ(lineStarts.size(), std::size_t{Ysize});
    // Each a change at the start (or end) of one row's line.
    const auto atLine = [&](int row) { return lineStarts[static_cast<std::size_t>(row)]; };
    const auto endOfRow = [&](int row) { return grid.rfind("-1000", atLine(row + 1)); };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a row over two lines", std::string(grid).replace(grid.find(' ', atLine(150)), 1, "\n")},
        {"two rows on one line", std::string(grid).replace(atLine(11) - 1, 1, " ")},
        {"the last row over two lines", std::string(grid).replace(grid.find(' ', atLine(299)), 1, "\n")},
        {"a number of eight digits", std::string(grid).insert(atLine(200), "00000005 3 ")},
        {"an empty run", std::string(grid).insert(atLine(100), "5 0 ")},
        {"a run of negative length", std::string(grid).insert(atLine(100), "5 -3 ")},
        {"a run past the last column", std::string(grid).insert(endOfRow(250), "7 5 ")},
        {"a row that ends early", std::string(grid).insert(atLine(40), "-1000 ")},
        {"something after a row's end", std::string(grid).insert(endOfRow(260) + 5, " x")},
        {"an id out of range", std::string(grid).insert(atLine(7), "40000 1 ")},
        {"a letter in a number", std::string(grid).insert(atLine(7), "1a 1 ")},
        {"fewer lines than rows", grid.substr(0, atLine(299))},
        {"a long token", std::string(grid).insert(atLine(120), std::string(300, '7') + " ")},
    };
    for (const auto& [what, text] : cases) {
        for (const int threads : {1, 2, 4}) {
            const Decoded got = decode(MemorySaveBytes(text), 0, width, threads, true);
            EXPECT_FALSE(got.result.decoded) << what << ", " << threads << " threads";
            EXPECT_TRUE(std::all_of(got.world.cells.begin(), got.world.cells.end(),
                                    [](BlockId cell) { return cell == 0; }))
                << what << ": cells were left in the grid";
            // What was shown is not shown again by the general reader.
            EXPECT_TRUE(std::is_sorted(got.shown.begin(), got.shown.end()) &&
                        std::adjacent_find(got.shown.begin(), got.shown.end()) == got.shown.end() &&
                        static_cast<int>(got.shown.size()) == got.result.shownProgress + 1)
                << what;
        }
    }
}

} // namespace
