// Saving a world: the file's sections, the loading screen's calls, failed saves
// and names that could leave Saves/.
#include "core/blocks.h"
#include "core/game.h"
#include "menus/new_world.h"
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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Saves worlds into a scratch directory, then checks the bytes written, the virtual console and
// the files left behind. A SavedWorld carries a world with the player's state; its save() writes a
// .txtsave file under Saves, which the tests read as text through lines() or load into a second
// SavedWorld. referenceGrid() builds the expected grid rows without using the encoder. Tests that
// need a process to end midway or to run out of memory fork a child and judge it by its exit
// status and by the files it leaves.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Row numbers follow from the layout: row 0 is the width, rows 1 to 300 the grid and row 302 the
// position. Slot i stands at 304 + 2i with a blank row after it, so the 22 slots end at row 347.
// Seed, settings, a blank row and the biome runs take the last six: 1 + 300 + 3 + 44 + 6 = 354.
TEST(SaveFile, LayoutOfASmallWorld) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    SavedWorld saved(makeWorld(6, 200));
    // Cells are addressed column first. These three lines make row 150 border, 0, 0, 2, 2, border,
    // which is saved as the runs "0 2" and "2 2", each an id followed by its count.
    saved.world.map()[3][150] = 2;
    saved.world.map()[4][150] = 2;
    saved.world.map()[2][150] = 0;
    // Water inside a row of 1s splits it into three runs: columns 1 and 2, the water with its id
    // written as -5, and column 4.
    saved.world.map()[3][200] = waterId;
    // Two spaces in the last field are saved as JB, and the colour 0x18E6 in decimal as 6374. The
    // item's name does not go into the slot line.
    saved.inventory[0] = InventorySlot{"Wood", 8, 12, true, 0x18E6, "  "};
    saved.inventory[1] = InventorySlot{"Cactus", 5, 3, true, 0x2F, "{}"};
    // 2^31 is one more than a signed 32-bit integer can hold, so the seed must be written as an
    // unsigned number.
    saved.seed = 2147483648u;
    // Column 0 belongs to no run: columns 1 and 2 give "3 2", columns 3 to 5 give "0 3".
    saved.world.biomeMap = {0, 3, 3, 0, 0, 0};
    ASSERT_TRUE(saved.save(text, "small"));
    const std::string file = scratch.read("Saves/small.txtsave");
    const std::vector<std::string> rows = lines(file);
    ASSERT_EQ(rows.size(), 354u);
    EXPECT_EQ(rows[0], "6");
    // A border cell is a bare 999 without a count, so a row of six takes six entries. -1000 ends
    // each row.
    EXPECT_EQ(rows[1], "999 999 999 999 999 999 -1000");
    EXPECT_EQ(rows[1 + 150], "999 0 2 2 2 999 -1000");
    EXPECT_EQ(rows[1 + 100], "999 0 4 999 -1000");
    EXPECT_EQ(rows[1 + 200], "999 1 2 -5 1 1 1 999 -1000");
    EXPECT_EQ(rows[1 + 299], "4 4 4 4 4 4 -1000");
    EXPECT_EQ(rows[301], "");
    EXPECT_EQ(rows[302], "3 198");
    EXPECT_EQ(rows[303], "");
    EXPECT_EQ(rows[304], "8 12 1 6374 JB");
    EXPECT_EQ(rows[305], "");
    EXPECT_EQ(rows[306], "5 3 1 47 {}");
    EXPECT_EQ(rows[308], "0 0 1 7 JB");
    EXPECT_EQ(rows[348], "2147483648");
    EXPECT_EQ(rows[349], "1");
    EXPECT_EQ(rows[350], "4");
    EXPECT_EQ(rows[351], "5000");
    EXPECT_EQ(rows[352], "");
    // The last plains run takes in column Xsize-1; no line break at the end.
    EXPECT_EQ(rows[353], "3 2 0 3 ");
    EXPECT_NE(file.back(), '\n');
    EXPECT_EQ(file.find('\r'), std::string::npos);
    // One picture's worth of the loading screen, then the message and pause.
    EXPECT_EQ(revealedCells(saved.loadMap), 100);
    EXPECT_EQ(console.row(0), "          World saved.");
    EXPECT_EQ(console.record().sleeps, std::vector<int>{1000});
    // The temporary name must be gone once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(temporaryFilePath("Saves/small.txtsave")));
}

// The second world's own save must match the first byte for byte. The fields compared in between
// show which part went wrong if the bytes differ.
TEST(SaveFile, RoundTripOfAGeneratedWorldGivesTheSameBytes) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    SavedWorld first(allocateWorld(500));
    generateWorld(first.world.map(), text, 4242, first.PosX, first.PosY, 500, first.inventory, first.loadMap,
                  first.reScreen, first.world.biomes());
    first.seed = 4242;
    first.inventory[2] = InventorySlot{"Leaves", 9, 17, true, 0xA2, "--"};
    // Slot 21 is the last of the 22. Its display bytes lie above 0x7F and must pass through the
    // text file unchanged.
    first.inventory[21] = InventorySlot{"x", 16, 99, true, 0x87, "\xCE\xCE"};
    first.wasdmode = 2;
    first.chosenSlot = 21;
    first.mineSpeed = 12000;
    ASSERT_TRUE(first.save(text, "round"));
    const std::string bytes = scratch.read("Saves/round.txtsave");

    // Only storage of the same width is set up here; cells, position, inventory and settings have
    // to come from the file.
    SavedWorld second(allocateWorld(500));
    second.loadMap = initialLoadMap();
    ASSERT_TRUE(second.load(text, "round"));
    EXPECT_EQ(revealedCells(second.loadMap), 1) << "101 calls: a whole picture, then one cell";
    EXPECT_EQ(second.world.cells, first.world.cells);
    EXPECT_EQ(second.world.biomeMap, first.world.biomeMap);
    EXPECT_EQ(second.PosX, first.PosX);
    EXPECT_EQ(second.PosY, first.PosY);
    EXPECT_EQ(second.seed, 4242u);
    EXPECT_EQ(second.wasdmode, 2);
    EXPECT_EQ(second.chosenSlot, 21);
    EXPECT_EQ(second.mineSpeed, 12000);
    // No item name is stored, so this one is found again from the item id 9 while loading.
    EXPECT_EQ(second.inventory[2].itemName, "Leaves");
    EXPECT_EQ(second.inventory[2].displayStruct, "--");
    EXPECT_EQ(second.inventory[21].displayStruct, "\xCE\xCE");
    EXPECT_EQ(second.inventory[0].itemName, "unknown_item");
    EXPECT_EQ(second.inventory[0].displayStruct, "  ");
    EXPECT_EQ(second.inventory[0].displayColor, 7);
    EXPECT_EQ(console.row(0), "             World loaded.");
    ASSERT_TRUE(second.save(text, "round"));
    EXPECT_EQ(scratch.read("Saves/round.txtsave"), bytes);
}

// The grid rows of a save, encoded the plain way: row by row, run by run.
std::string referenceGrid(const World& world) {
    std::string grid;
    for (int y = 0; y < Ysize; ++y) {
        // The loop header has no step, because the body moves x on by one cell or by a whole run.
        for (int x = 0; x < world.width;) {
            const BlockId id = world.map()[x][y];
            grid += std::to_string(id) + ' ';
            // These two ids are written cell by cell without a count: six 4s give six entries,
            // where six 0s give "0 6".
            if (id == 999 || id == 4) {
                ++x;
                continue;
            }
            // The count includes the cell already read. The width is tested before the next cell
            // is looked at, so a run reaching the last column does not read past it.
            int count = 1;
            while (x + count < world.width && world.map()[x + count][y] == id) ++count;
            grid += std::to_string(count) + ' ';
            x += count;
        }
        grid += "-1000\n";
    }
    return grid;
}

// The grid is checked against referenceGrid as well as by a round trip, since a round trip alone
// would miss a mistake that the encoder and the decoder share.
TEST(SaveFile, AWideWorldSavedLoadedAndSavedAgainKeepsItsBytes) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    constexpr int width = 40000;
    SavedWorld first(allocateWorld(width));
    generateWorld(first.world.map(), text, 99, first.PosX, first.PosY, width, first.inventory, first.loadMap,
                  first.reScreen, first.world.biomes());
    // Lone cells and runs that end at block edges of the encoder.
    for (int y = 30; y < 34; ++y) first.world.map()[width / 2][y] = 5;
    first.world.map()[width - 2][31] = 2;
    ASSERT_TRUE(first.save(text, "wide"));
    const std::string bytes = scratch.read("Saves/wide.txtsave");
    const std::string header = std::to_string(width) + "\n";
    // Checked before the grid, whose text is taken from right behind the header: "40000" and its
    // line break are 6 characters.
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    const std::string grid = referenceGrid(first.world);
    EXPECT_EQ(bytes.substr(header.size(), grid.size()), grid);

    SavedWorld second(allocateWorld(width));
    ASSERT_TRUE(second.load(text, "wide"));
    EXPECT_EQ(second.world.cells, first.world.cells);
    ASSERT_TRUE(second.save(text, "wide"));
    EXPECT_EQ(scratch.read("Saves/wide.txtsave"), bytes);
}

// Biome runs are read from column 1 on. At width 5, "3 1 0 3 " fills columns 1 to 4, while "3 1 0
// 2 " stops at column 3 and leaves column 4 at 0. Both must give 0, 3, 0, 0, 0.
TEST(SaveFile, BiomeRunsEndingAtEitherLastColumnLoadAlike) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console;
    std::string grid;
    for (int y = 0; y < 300; ++y) grid += "999 0 3 999 -1000\n";
    // Holds everything before the biome runs: width, grid, position, 22 slots, seed, settings and
    // a blank line. Each case then only appends its own runs.
    const std::string head = "5\n" + grid + "\n2 5\n\n" + [] {
        std::string slots;
        for (int i = 0; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
        return slots;
    }() + "1\n0\n0\n5000\n\n";
    for (const std::string& biomes : {std::string("3 1 0 3 "), std::string("3 1 0 2 ")}) {
        scratch.write("Saves/b.txtsave", head + biomes);
        SavedWorld loaded(allocateWorld(5));
        ASSERT_TRUE(loaded.load(text, "b"));
        EXPECT_EQ(std::vector<std::int16_t>(loaded.world.biomeMap.begin(), loaded.world.biomeMap.end()),
                  (std::vector<std::int16_t>{0, 3, 0, 0, 0}));
    }
    // A short biome section leaves plains; a slot line "5 3 1 47 {}" is cactus.
    std::string slots = "5 3 1 47 {}\n\n";
    // Starts at 1 because the cactus line is slot 0. With 22 slots in all, the seed stays where
    // the loader expects it.
    for (int i = 1; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
    scratch.write("Saves/b.txtsave", "5\n" + grid + "\n2 5\n\n" + slots + "1\n0\n0\n5000\n\n3 1 ");
    SavedWorld loaded(allocateWorld(5));
    ASSERT_TRUE(loaded.load(text, "b"));
    EXPECT_EQ(loaded.inventory[0].itemID, 5);
    EXPECT_EQ(loaded.inventory[0].itemCount, 3);
    EXPECT_EQ(loaded.inventory[0].itemName, "Cactus");
    EXPECT_EQ(std::vector<std::int16_t>(loaded.world.biomeMap.begin(), loaded.world.biomeMap.end()),
              (std::vector<std::int16_t>{0, 3, 0, 0, 0}));
}

TEST(SaveFile, AFailedSaveKeepsTheOldFileAndSaysSo) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    scratch.write("Saves/kept.txtsave", "the old save");
    // A folder where the temporary file must go makes the write fail, even
    // for root.
    std::filesystem::create_directory(temporaryFilePath("Saves/kept.txtsave"));
    VirtualConsole console("x");
    SavedWorld world(makeWorld(5));
    EXPECT_FALSE(world.save(text, "kept"));
    EXPECT_EQ(scratch.read("Saves/kept.txtsave"), "the old save");
    EXPECT_NE(console.row(0).find("could not be saved"), std::string::npos) << console.row(0);
    EXPECT_EQ(console.keysLeft(), 0u) << "the message waits for a key";
    // A failed save is reported without ending the game, and the name stays off the saves list
    // because no world was written.
    EXPECT_FALSE(terminationRequested());
    EXPECT_FALSE(savesListContains("kept"));
}

TEST(SaveFile, TheOldSaveIsLetGoOnceTheSaveIsSaidAndBeforeItsWait) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    scratch.write("Saves/kept.txtsave", "the old save");
    // The copy ends at "World saved."'s wait, the message on the screen.
    const pid_t copy = fork();
    if (copy == 0) {
        VirtualConsole console;
        // Ending the process inside the pause freezes the folder in the state a player would leave
        // by closing the game while the message shows.
        console.endProcessAtSleep(1000, 1);
        SavedWorld world(makeWorld(5));
        world.save(text, "kept");
        // Reached only if save() returns. Status 3 then tells the parent that the pause did not
        // end the process, so the folder would show a later moment than the one meant.
        _exit(3);
    }
    int status = 0;
    waitpid(copy, &status, 0);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "it ended at the wait";
    // The new world is 5 wide, so these two characters show that the old text has already been
    // replaced.
    EXPECT_EQ(scratch.read("Saves/kept.txtsave").substr(0, 2), "5\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("Saves"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order. The exact list then shows that no temporary file
    // or spare copy of the old save is left and that the saves list is already written.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.txtsave", "saveslist", "saveslist-lock"}));
}

TEST(SaveFile, FailedSaveDuringTerminationDoesNotWait) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    VirtualConsole console("x");
    requestTermination(143);
    SavedWorld world(makeWorld(5));
    EXPECT_FALSE(world.save(text, "nowhere")); // no Saves folder
    // The queued key is still there, unlike after the failed save above: with termination
    // requested, waiting for a key would hold up the exit.
    EXPECT_EQ(console.keysLeft(), 1u);
}

// Runs `work` in a child whose memory is used up but for about `spare`
// bytes, as under `ulimit -v` with the game at its limit; returns its exit
// status. The address space is capped a little above what the child has,
// then filled, so that free memory already in its heap is used up too.
template <typename Work> int withMemoryUsedUp(std::size_t spare, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        // The first number in statm is the program's total size in pages. Times the page size it
        // gives the address space in use, and 64 MiB are added on top as the room to fill.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        // Static storage is already part of the size read above, so keeping track of the blocks
        // takes no further memory once the limit is reached.
        static void* held[100000];
        static std::size_t sizes[100000];
        std::size_t count = 0;
        // Blocks of 1 MiB take most of the room quickly, then blocks of 4 KiB fill the gaps too
        // small for those. The limit counts address space, so the blocks need not be written to.
        for (const std::size_t block : {std::size_t{1} << 20, std::size_t{1} << 12})
            while (count < std::size(held) && (held[count] = std::malloc(block)) != nullptr)
                sizes[count++] = block;
        // Gives back the newest blocks first until at least `spare` bytes are free. For 1 MiB that
        // is 256 blocks if the last ones taken were 4 KiB each.
        for (std::size_t freed = 0; freed < spare && count > 0;) {
            --count;
            freed += sizes[count];
            std::free(held[count]);
        }
        // _exit ends the child without running the cleanup of static objects or returning into the
        // test framework.
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal yields 128 plus the signal's number, 139 for signal 11, so a crash
    // cannot pass for status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SaveFile, WithoutMemoryASaveFailsLikeAnyOtherAndALoadSaysWhy) {
#ifdef VORNDALE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
#endif
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    SavedWorld saved(makeWorld(200000, 200));
    {
        VirtualConsole console;
        ASSERT_TRUE(saved.save(text, "wide"));
    }
    const std::string before = scratch.read("Saves/wide.txtsave");
    // Makes the world differ from its file, so a second save that went through would show up in
    // the comparison of bytes below.
    saved.world.map()[5][150] = 2;
    // Saving sets its memory aside first: with little to spare it fails at
    // once, keeps the old file and leaves no temporary one.
    EXPECT_EQ(withMemoryUsedUp(std::size_t{1} << 20,
                               [&] {
                                   VirtualConsole console("x");
                                   // Status 0 needs both halves: the outcome says the world was
                                   // not written, and the console's first row gives the system's
                                   // reason.
                                   const SaveOutcome outcome = saveWorld(
                                       saved.world.map(), text, "wide", saved.world.width, saved.PosX,
                                       saved.PosY, saved.inventory, saved.loadMap, saved.reScreen,
                                       "Saves/wide.txtsave", saved.wasdmode, saved.seed, saved.chosenSlot,
                                       saved.mineSpeed, saved.world.biomes());
                                   const bool said =
                                       console.row(0).find("Cannot allocate memory") != std::string::npos;
                                   return !outcome.worldWritten && said ? 0 : 1;
                               }),
              0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files of this size.
    EXPECT_TRUE(scratch.read("Saves/wide.txtsave") == before);
    EXPECT_FALSE(std::filesystem::exists(temporaryFilePath("Saves/wide.txtsave")));
    for (const auto& entry : std::filesystem::directory_iterator("Saves"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // Loading: the row buffer is not there; the file is not called broken.
    EXPECT_EQ(withMemoryUsedUp(std::size_t{1} << 20,
                               [&] {
                                   VirtualConsole console;
                                   return static_cast<int>(saved.loadResult(text, "wide"));
                               }),
              static_cast<int>(LoadResult::OutOfMemory));
    VirtualConsole console;
    // The same file loads once memory is available, so the result in the child came from the
    // shortage and not from the file.
    EXPECT_EQ(saved.loadResult(text, "wide"), LoadResult::Loaded);
}

TEST(SaveFile, RowsOfManyShortRunsInAWideWorldAreWrittenRowByRow) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    // A checkerboard of 300,000 columns: each such row is 1.2 MB of text,
    // more than the room a row gets in a block.
    SavedWorld saved(makeWorld(300000, 200));
    // Border columns 0 and 299,999 are left out. In row 100, column 1 gives the odd sum 101 and so
    // a 2, column 2 gives a 1, and so on: no neighbours match, and each cell is a run of one.
    for (int x = 1; x < saved.world.width - 1; ++x)
        for (int y = 100; y < 104; ++y) saved.world.map()[x][y] = static_cast<BlockId>((x + y) % 2 ? 2 : 1);
    VirtualConsole console;
    ASSERT_TRUE(saved.save(text, "checker"));
    const std::string file = scratch.read("Saves/checker.txtsave");
    const std::vector<std::string> rows = lines(file);
    // File row 101 is grid row 100, because the width takes row 0.
    EXPECT_EQ(rows.at(101).substr(0, 20), "999 2 1 1 1 2 1 1 1 ");
    // Border, 299,998 runs of one, border, terminator.
    EXPECT_EQ(rows.at(101).size(), 4 + 299998u * 4 + 4 + 5);
    EXPECT_EQ(rows.at(99), "999 0 299998 999 -1000") << "the rows around it as ever";
    SavedWorld loaded(allocateWorld(300000));
    ASSERT_TRUE(loaded.load(text, "checker"));
    EXPECT_TRUE(loaded.world.cells == saved.world.cells);
}

namespace fs = std::filesystem;

// From inside Saves, "../victim" leads to the file next to that folder. The save must be refused
// before anything is written: no world, no temporary file and no list entry, with the name given
// in the failure.
TEST(HostileFiles, ANameThatLeavesSavesIsNeverWritten) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("victim.txtsave", "precious");
    VirtualConsole console;
    Saver saver;
    const SaveOutcome outcome = saver.save("../victim", "Saves/../victim.txtsave");
    EXPECT_FALSE(outcome.worldWritten);
    EXPECT_NE(outcome.failure.find("../victim"), std::string::npos) << outcome.failure;
    EXPECT_EQ(scratch.read("victim.txtsave"), "precious");
    EXPECT_FALSE(fs::exists("Saves/saveslist"));
    EXPECT_FALSE(fs::exists(temporaryFilePath("victim.txtsave")));
}

} // namespace
