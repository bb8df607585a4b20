// Loading a save file: every section, the width read first, and files that are
// broken, hostile or not files at all.
#include "core/blocks.h"
#include "core/game.h"
#include "menus/new_world.h"
#include "persistence/content_hash.h"
#include "persistence/grid_decoder.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "platform/files.h"
#include "save_files.h"
#include "test_support.h"
#include "virtual_console.h"
#include "worldgen/terrain.h"

#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SaveWidth, OnlyAWholeNumberFromThreeToAMillion) {
    ScratchDirectory scratch;
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"40\n999", 40},
        {"3", 3},
        {"1000000 x", 1000000},
        {"2\n", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"1000000000", std::nullopt},
        {"40abc", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [contents, width] : cases) {
        scratch.write("w.txtsave", contents);
        EXPECT_EQ(readSaveWidth("w.txtsave"), width) << contents;
    }
    EXPECT_EQ(readSaveWidth("missing.txtsave"), std::nullopt);
}

TEST(LoadWorld, BrokenFilesNeverWriteOutsideTheGrid) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    std::filesystem::create_directory("Saves");
    VirtualConsole console;
    SavedWorld good(makeWorld(8));
    ASSERT_TRUE(good.save(text, "good"));
    const std::string file = scratch.read("Saves/good.txtsave");
    std::vector<std::pair<std::string, std::string>> broken = {
        {"empty", ""},
        {"garbage token in the grid", "8\n999 zz -1000\n"},
        {"run count of a billion", "8\n999 0 1000000000 -1000\n"},
        {"negative run count then the end", "8\n999 0 -7 999 -1000\n"},
        {"id beyond 16 bits", "8\n70000 1 -1000\n"},
        {"inventory cut short", file.substr(0, file.find("0 0 1 7 JB") + 4)},
        {"settings not numbers", file.substr(0, file.rfind("5000")) + "fast\n\n0 6 "},
        {"negative seed", file.substr(0, file.find("77\n")) + "-77\n1\n4\n5000\n\n0 6 "},
    };
    for (std::size_t cut : {std::size_t{1}, std::size_t{20}, file.size() / 2, file.find("\n\n") + 1})
        broken.emplace_back("truncated at " + std::to_string(cut), file.substr(0, cut));
    for (const auto& [description, contents] : broken) {
        SCOPED_TRACE(description);
        scratch.write("Saves/bad.txtsave", contents);
        SavedWorld loaded(allocateWorld(8));
        EXPECT_FALSE(loaded.load(text, "bad"));
        EXPECT_EQ(scratch.read("Saves/bad.txtsave"), contents);
    }
    SavedWorld missing(allocateWorld(8));
    EXPECT_FALSE(missing.load(text, "missing"));
}

TEST(LoadWorld, ANegativeCountGoesBackAndTheRunsAfterItWriteOver) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    const std::map<int, std::string> rows = {
        // Back three columns, then two cells of 7 and the border again.
        {5, "999 0 6 -1 -3 7 2 999 -1000"},
        // Back before column 0: of a run from there only what lies in the row.
        {6, "0 -10 5 12 999 -1000"},
        // Back over the last column's border: written over.
        {7, "999 0 6 999 -3 -2 1 2 -1000"},
        // Back and forth over runs already cut: each cell its last writer.
        {8, "3 8 0 -7 2 3 0 -2 5 3 0 -5 6 1 -1000"},
        // Far out and back: cells outside are never written.
        {9, "0 -5000000000000 2 5000000000003 -1000"},
    };
    std::string grid;
    for (int y = 0; y < 300; ++y)
        grid += (rows.count(y) ? rows.at(y) : std::string("999 0 6 999 -1000")) + "\n";
    std::string slots;
    for (int i = 0; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
    scratch.write("Saves/back.txtsave", "8\n" + grid + "\n2 5\n\n" + slots + "1\n0\n0\n5000\n\n0 6 ");
    SavedWorld loaded(allocateWorld(8));
    ASSERT_TRUE(loaded.load(text, "back"));
    const std::map<int, std::vector<BlockId>> expected = {
        {5, {999, 0, 0, 0, 7, 7, 999, 0}}, {6, {5, 5, 999, 0, 0, 0, 0, 0}},
        {7, {999, 0, 0, 0, 0, 0, 1, 1}},   {8, {6, 2, 5, 5, 5, 3, 3, 3}},
        {9, {2, 2, 2, 0, 0, 0, 0, 0}},     {10, {999, 0, 0, 0, 0, 0, 0, 999}},
    };
    for (const auto& [y, cells] : expected) {
        std::vector<BlockId> row;
        for (int x = 0; x < 8; ++x) row.push_back(loaded.world.map()[x][y]);
        EXPECT_EQ(row, cells) << "row " << y;
    }
    EXPECT_EQ(loaded.PosY, 5) << "the sections after the grid are read where it ends";
}

TEST(LoadWorld, OverlongRowsAreCutAtTheLastColumn) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    std::string grid;
    for (int y = 0; y < 300; ++y) grid += y == 5 ? "999 2 40 999 999 999 -1000\n" : "999 0 3 999 -1000\n";
    std::string slots;
    for (int i = 0; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
    scratch.write("Saves/long.txtsave", "5\n" + grid + "\n2 5\n\n" + slots + "1\n0\n77\n5000\n\n0 3 ");
    SavedWorld loaded(allocateWorld(5));
    ASSERT_TRUE(loaded.load(text, "long"));
    EXPECT_EQ(loaded.world.map()[0][5], 999);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(loaded.world.map()[x][5], 2);
    EXPECT_EQ(loaded.chosenSlot, 0) << "a slot outside 0 to 21 becomes 0";
}

// Files laid out otherwise than the game writes them (rows over several
// lines, several rows on a line, numbers with leading zeros, empty or
// negative runs, runs past the last column) are not the decoder's: the
// general reader loads them, to the same world.
TEST(LoadWorld, AnyLayoutOfTheGridLoadsAsTheGameWroteIt) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    std::mt19937 random(5);
    const int width = 700;
    SavedWorld saved(makeWorld(width, 220));
    for (int y = 1; y < Ysize - 1; ++y)
        for (int x = 1; x < width - 1;) {
            const auto id = static_cast<BlockId>(static_cast<int>(random() % 40) - 20);
            for (int n = 1 + static_cast<int>(random() % 30); n > 0 && x < width - 1; --n, ++x)
                saved.world.map()[x][y] = id;
        }
    ASSERT_TRUE(saved.save(text, "w"));
    const std::string file = scratch.read("Saves/w.txtsave");
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t at = file.find('\n'); lineStarts.size() <= Ysize; at = file.find('\n', at + 1))
        lineStarts.push_back(at + 1);
    const auto atRow = [&](int row) { return lineStarts[static_cast<std::size_t>(row) + 1]; };
    const auto endOfRow = [&](int row) { return file.rfind("-1000", atRow(row + 1)); };
    const auto decoded = [&](const std::string& bytes) {
        World grid = allocateWorld(width);
        return decodeRegularGrid(MemorySaveBytes(bytes), atRow(0), grid.map(), width, 2, true, [](int) {})
            .decoded;
    };
    ASSERT_TRUE(decoded(file));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a row over two lines", std::string(file).replace(file.find(' ', atRow(150)), 1, "\n")},
        {"two rows on one line", std::string(file).replace(atRow(11) - 1, 1, " ")},
        {"the last row over two lines", std::string(file).replace(file.find(' ', atRow(299)), 1, "\r\n")},
        {"leading zeros", std::string(file).insert(atRow(200), "00000000")},
        {"an empty run", std::string(file).insert(atRow(100), "5 0 ")},
        {"a run of negative length before the row's end", std::string(file).insert(endOfRow(100), "5 -3 ")},
        {"a run past the last column", std::string(file).insert(endOfRow(250), "7 5 ")},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(decoded(bytes));
        scratch.write("Saves/v.txtsave", bytes);
        SavedWorld loaded(allocateWorld(width));
        loaded.PosY = 0;
        loaded.seed = 0;
        ASSERT_TRUE(loaded.load(text, "v"));
        EXPECT_TRUE(loaded.world.cells == saved.world.cells);
        // And what follows the grid is read from where the grid ends.
        EXPECT_EQ(loaded.PosY, saved.PosY);
        EXPECT_EQ(loaded.seed, saved.seed);
    }
}

TEST(LoadWorld, TheIdentityTakenIsTheFilesOwn) {
    // The journal continues a save by its size and hash: whether the grid is
    // decoded (its bytes hashed on a thread of their own) or read by the
    // general reader, and wherever the reader's buffer ends, a load names the
    // file's bytes exactly.
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    std::mt19937 random(3);
    for (const int width : {6, 200000}) {
        SavedWorld saved(makeWorld(width, 200));
        for (int x = 1; x < width - 1; ++x) saved.world.map()[x][150] = static_cast<BlockId>(random() % 9);
        ASSERT_TRUE(saved.save(text, "w"));
        std::string file = scratch.read("Saves/w.txtsave");
        ASSERT_TRUE(width < 1000 || file.size() > (std::size_t{1} << 20)) << "past the reader's buffer";
        std::string rowsOverTwoLines = file;
        rowsOverTwoLines[rowsOverTwoLines.find(' ')] = '\n';
        for (const std::string& bytes : {file, rowsOverTwoLines, file + "  \n"}) {
            scratch.write("Saves/v.txtsave", bytes);
            SavedWorld loaded(allocateWorld(width));
            SaveIdentity identity;
            ASSERT_EQ(loadWorldIdentified(loaded.world.map(), text, loaded.PosX, loaded.PosY, width,
                                          "Saves/v.txtsave", loaded.inventory, loaded.loadMap,
                                          loaded.reScreen, loaded.wasdmode, loaded.seed, loaded.chosenSlot,
                                          loaded.mineSpeed, loaded.world.biomes(), identity),
                      LoadResult::Loaded);
            EXPECT_EQ(identity, identityOfBytes(bytes)) << width << " columns, " << bytes.size() << " bytes";
            EXPECT_TRUE(loaded.world.cells == saved.world.cells);
        }
    }
}

namespace fs = std::filesystem;

TEST(HostileFiles, OnlyRegularFilesAreReadAndWithoutBlocking) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    ASSERT_EQ(mkfifo("Saves/fifo.txtsave", 0644), 0);
    fs::create_symlink("/dev/zero", "Saves/zero.txtsave");
    fs::create_directory("Saves/folder.txtsave");
    scratch.write("Saves/digits.txtsave", std::string(1 << 20, '7'));
    scratch.write("Saves/good.txtsave", saveText());
    fs::create_symlink("good.txtsave", "Saves/link.txtsave");
    for (const char* name : {"fifo", "zero", "folder", "digits"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readSaveWidth(std::string("Saves/") + name + ".txtsave"), std::nullopt);
        VirtualConsole console;
        World world = allocateWorld(6);
        InventorySlots inventory{};
        LoadMap loadMap = initialLoadMap();
        bool reScreen = false;
        int PosX = 0, PosY = 0, wasdmode = 0, chosenSlot = 0, mineSpeed = 0;
        std::uint32_t seed = 0;
        EXPECT_EQ(LoadResult::NotASave,
                  loadWorld(world.map(), englishText(), PosX, PosY, 6,
                            std::string("Saves/") + name + ".txtsave", inventory, loadMap, reScreen, wasdmode,
                            seed, chosenSlot, mineSpeed, world.biomes()));
    }
    // A link to a regular save is still a save.
    EXPECT_EQ(readSaveWidth("Saves/link.txtsave"), 6);
    // The new world dialog's check does not block on a FIFO either, and
    // refuses it as a save file.
    const NameProbe probe = probeWorldName("fifo");
    EXPECT_EQ(probe.outcome, NameProbe::Outcome::Refused);
    EXPECT_FALSE(probe.created);
}

TEST(HostileFiles, AnActionModeOutsideItsRangeLoadsAsWalking) {
    ScratchDirectory scratch;
    for (const auto& [stored, loaded] : std::vector<std::pair<std::string, int>>{
             {"2147483647", 0}, {"-1", 0}, {"3", 0}, {"2", 2}, {"1", 1}}) {
        SCOPED_TRACE(stored);
        scratch.write("Saves/m.txtsave", saveText(stored));
        VirtualConsole console;
        World world = allocateWorld(6);
        InventorySlots inventory{};
        LoadMap loadMap = initialLoadMap();
        bool reScreen = false;
        int PosX = 0, PosY = 0, wasdmode = -7, chosenSlot = 0, mineSpeed = 0;
        std::uint32_t seed = 0;
        ASSERT_EQ(LoadResult::Loaded,
                  loadWorld(world.map(), englishText(), PosX, PosY, 6, "Saves/m.txtsave", inventory, loadMap,
                            reScreen, wasdmode, seed, chosenSlot, mineSpeed, world.biomes()));
        EXPECT_EQ(wasdmode, loaded);
    }
}

} // namespace
