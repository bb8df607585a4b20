// The save file's grid section from the fast encoder (32 rows at a time,
// SIMD, two threads) against a writer as plain as the file's description:
// every row, cell by cell. The decoder of such grids against that writer's
// grids, and what it leaves to the general reader. And the loader's batched
// reading of the grid's tokens against reading them one at a time.
#include "core/blocks.h"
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

// Row by row, cell by cell: the world border and bedrock a token a cell,
// every other id a token and its run's length.
std::string referenceGrid(Map map, int Xsize, const std::string& lineEnd) {
    std::string text;
    for (int y = 0; y < Ysize; ++y) {
        for (int x = 0; x < Xsize;) {
            const BlockId id = map[x][y];
            if (id == worldBorderId || id == bedrockId) {
                text += std::to_string(id) + ' ';
                ++x;
                continue;
            }
            int length = 1;
            while (x + length < Xsize && map[x + length][y] == id) ++length;
            text += std::to_string(id) + ' ' + std::to_string(length) + ' ';
            x += length;
        }
        text += "-1000" + lineEnd;
    }
    return text;
}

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

// Runs of random length (mostly short, some across the whole row) of ids of
// every width, and rows of nothing but world border or bedrock.
void fillRandomly(World& world, std::mt19937& random) {
    const int width = world.width;
    std::uniform_int_distribution<int> anyId(-32768, 32767);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int y = 0; y < Ysize; ++y) {
        const int rowKind = kind(random);
        for (int x = 0; x < width;) {
            int length = 1;
            BlockId id = 0;
            switch (rowKind) {
            case 0:
                id = worldBorderId;
                length = width;
                break;
            case 1:
                id = kind(random) < 5 ? worldBorderId : bedrockId;
                break;
            case 2:
                id = static_cast<BlockId>(anyId(random));
                break;
            default:
                id = kind(random) < 3 ? static_cast<BlockId>(anyId(random))
                                      : static_cast<BlockId>(kind(random));
                length = 1 + static_cast<int>(random() % (random() % 3 == 0 ? 1000 : 8));
                break;
            }
            for (int i = 0; i < length && x < width; ++i, ++x) world.columns[x][y] = id;
        }
    }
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
                for (const int threads : {1, 2})
                    for (const bool simd : {true, false})
                        ASSERT_EQ(encodedGrid(world.map(), width, lineEnd, threads, simd), expected)
                            << threads << " threads, simd " << simd;
            }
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
    EXPECT_EQ(encodedGrid(world.map(), world.width, "\n", 2, true), expected);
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

// The loader takes the grid's tokens in batches, their ends found 64 bytes at
// a time; whatever the text, the numbers it hands out, and where it gives up,
// are those of reading one token at a time.
TEST(GridTokens, BatchesReadWhatOneTokenAtATimeReads) {
    std::mt19937 random(11);
    const std::vector<std::string> odd = {
        "+5", "-",    "--3", "5-3", "12345678", "123456789012345678", "1234567890123456789",
        "x",  "0x10", "7a",  "-0",  "0007"};
    const std::vector<std::string> spaces = {" ", " ", " ", "\n", "\r\n", "\t", "  ", "\v", "\f", " \n "};
    for (const bool simd : {true, false}) {
        for (int round = 0; round < 300; ++round) {
            std::string text;
            const int tokens = static_cast<int>(random() % 400);
            for (int t = 0; t < tokens; ++t) {
                const auto kind = random() % 100;
                if (kind < 2 && round % 3 == 0)
                    text += odd[random() % odd.size()];
                else if (kind < 8)
                    text += "-1000";
                else if (kind < 12)
                    text += "-" + std::to_string(random() % 40000);
                else {
                    // Lengths of one to seven digits, evenly.
                    const int digits = 1 + static_cast<int>(random() % 7);
                    std::string number = std::to_string(1 + random() % 9);
                    while (static_cast<int>(number.size()) < digits)
                        number += static_cast<char>('0' + random() % 10);
                    text += number;
                }
                text += spaces[random() % spaces.size()];
            }
            if (round % 5 == 0) text += "123"; // a last token with no space after it

            std::vector<long long> expected;
            TokenReader one(text);
            for (long long value = 0; one.integer(value);) expected.push_back(value);

            std::vector<long long> got;
            TokenReader batched(text);
            std::array<long long, 37> batch{};
            for (;;) {
                const std::size_t count = batched.plainIntegers(batch.data(), batch.size(), simd);
                got.insert(got.end(), batch.begin(), batch.begin() + static_cast<long>(count));
                long long value = 0;
                if (count == 0) {
                    if (!batched.integer(value)) break;
                    got.push_back(value);
                }
            }
            ASSERT_EQ(got, expected) << "simd " << simd << ", text: " << text;
        }
    }
}

TEST(GridTokens, ABatchEndsWithTheEndOfARow) {
    const std::string text = "5 10 3 2 -1000\n1 9 " + std::string(100, ' ');
    TokenReader in(text);
    std::array<long long, 16> batch{};
    ASSERT_EQ(in.plainIntegers(batch.data(), batch.size()), 5U);
    EXPECT_EQ(batch[4], -1000);
    // What follows the row is still the reader's.
    std::string_view word;
    ASSERT_TRUE(in.word(word));
    EXPECT_EQ(word, "1");
}

namespace {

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
    Decoded out{{}, allocateWorld(width), {}};
    out.result = decodeRegularGrid(bytes, start, out.world.map(), width, threads, simd,
                                   [&](int percent) { out.shown.push_back(percent); });
    return out;
}

} // namespace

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
            for (const int threads : {1, 2}) {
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
        for (const int threads : {1, 2}) {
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
