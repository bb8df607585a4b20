// The Windows file layer, in the Windows build under Wine: files through the
// wide calls, the names Windows cannot hold, letter case, locks, the journal.
#include "console/backends/windows_console_records.h"
#include "console/console.h"
#include "core/text_table.h"
#include "menus/main_menu.h"
#include "persistence/journal.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/data_paths.h"
#include "platform/files.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// A fresh working directory with a Saves folder for each test.
struct Scratch {
    // Taken before the constructor body changes the working directory, which is shared by the
    // whole process, so that the destructor can go back to it.
    fs::path previous = fs::current_path();
    fs::path path;
    Scratch() {
        static int counter = 0;
        // The process id keeps test programs running at once apart, and the counter keeps the
        // tests within one program apart.
        path = fs::temp_directory_path() /
               ("vorndale-wtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder of the same name may remain from an earlier run.
        fs::remove_all(path);
        fs::create_directories(path / "Saves");
        fs::current_path(path);
    }
    ~Scratch() {
        std::error_code ignored;
        // The folder has to be left before it is removed, because Windows does not delete a
        // process's current directory. The error codes keep the destructor from throwing.
        fs::current_path(previous, ignored);
        fs::remove_all(path, ignored);
    }
};

std::string bytesOf(const fs::path& path) {
    // In text mode Windows would turn CR LF into LF while reading and hide the very difference
    // these tests look for.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

TEST(WindowsFiles, ReplacedWholeInBinaryWithNothingLeftBeside) {
    Scratch scratch;
    std::string error;
    ASSERT_TRUE(replaceFileAtomically("Saves/list", "\nalpha\nbeta", error)) << error;
    // The second call meets an existing file, the case where a plain rename on Windows would fail.
    ASSERT_TRUE(replaceFileAtomically("Saves/list", "\nalpha\nbeta\ngamma", error)) << error;
    EXPECT_EQ(bytesOf("Saves/list"), "\nalpha\nbeta\ngamma") << "no CR LF, the old file replaced";
    EXPECT_EQ(folderEntries("Saves"), std::vector<std::string>{"list"});
    // The limit is well above the 17 bytes written. A failed read becomes "?" and shows up as a
    // mismatch.
    EXPECT_EQ(readRegularFile("Saves/list", 1000).value_or("?"), "\nalpha\nbeta\ngamma");
}

TEST(WindowsFiles, NamesInAnyLanguageRoundTrip) {
    Scratch scratch;
    const std::string name = "Zażółć gęślą jaźń";
    ASSERT_EQ(createNewFile(saveFilePath(name)), 0);
    EXPECT_EQ(fileStatus(saveFilePath(name)).kind, FileKind::Regular);
    EXPECT_EQ(folderEntries("Saves"), std::vector<std::string>{name + ".txtsave"});
    // Creating the same name again reports that it exists, which also shows that both calls
    // reached the same file.
    EXPECT_EQ(createNewFile(saveFilePath(name)), EEXIST);
}

TEST(WindowsFiles, NamesWindowsCannotHoldAreRefused) {
    // Device names are reserved in any letter case and with any extension, so nul.txt is refused
    // like NUL. A dot or space at the end is refused because Windows would drop it.
    for (const char* name : {"a:b", "why?", "star*", "quote\"", "<less", "more>", "pipe|", "dot.", "space ",
                             "CON", "con", "nul.txt", "Aux", "PRN", "COM1", "lpt9.world"})
        EXPECT_FALSE(playableWorldName(name)) << name;
    // These only resemble reserved names: the numbered devices run from 1 to 9, so COM10 and LPT0
    // are ordinary, and a dot inside a name is fine.
    for (const char* name : {"COM10", "Console", "LPT0", "a.b", "Mein Dorf", "null"})
        EXPECT_TRUE(playableWorldName(name)) << name;
}

TEST(WindowsFiles, NamesThatDifferInCaseAreOneWorld) {
    Scratch scratch;
    std::string error;
    ASSERT_TRUE(addToSavesList({"Alpha"}, error)) << error;
    // "alpha" matches the entry already there, so only Beta is added and the first spelling stays.
    ASSERT_TRUE(addToSavesList({"alpha", "Beta"}, error)) << error;
    EXPECT_EQ(readSavesList(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_TRUE(savesListContains("ALPHA"));
    WorldLock lock;
    ASSERT_TRUE(lockWorld("Alpha", lock));
    EXPECT_TRUE(worldOpenElsewhere("alpha")) << "one lock file for both";
    lock.release();
    EXPECT_FALSE(worldOpenElsewhere("alpha"));
}

TEST(WindowsFiles, TheJournalIsAppendedAtItsEndAndMovesOnWithTheSaves) {
    Scratch scratch;
    Journal journal;
    JournalBase base;
    base.save = {1, 2};
    ASSERT_TRUE(journal.start("g", "Wörld", base));
    journal.recordKey('a');
    journal.recordLine("1 2");
    const fs::path file = fs::u8path("Saves/Wörld.journal");
    // The key is stored as its code, 97 for 'a'. The space in the line becomes %20, so "1 2" reads
    // 1%202. The file is read while the journal is still open, so nothing may wait in a buffer.
    EXPECT_EQ(bytesOf(file), journalHeader("g", "Wörld", base) + "k 97\nl 1%202\n") << "written at once";
    EXPECT_EQ(journal.saveStep(true)({9, 9}), "");
    // Recorded after the save step but before the rebase, so the save does not hold this key and
    // the new journal must carry it over. The two earlier entries are dropped.
    journal.recordKey('d');
    ASSERT_TRUE(journal.rebase());
    JournalBase saved;
    saved.save = {9, 9};
    // The header now names the save given to the save step, {9, 9}, and the only entry is 'd',
    // code 100.
    EXPECT_EQ(bytesOf(file), journalHeader("g", "Wörld", saved) + "k 100\n");
    journal.finish();
    EXPECT_FALSE(fs::exists(file));
    // A folder where a journal goes: it cannot be started, and says why.
    fs::create_directory("Saves/v.journal");
    Journal other;
    EXPECT_FALSE(other.start("g", "v", base));
    EXPECT_FALSE(other.failure().empty());
}

TEST(WindowsFiles, OnlyFilesOnADiskAreOpenedAsSaves) {
    Scratch scratch;
    fs::create_directory("Saves/folder.txtsave");
    // Windows finds these devices from any folder, and an ordinary open of them can succeed, so
    // the kind of file has to be checked. A negative result means refused.
    EXPECT_LT(openRegularFile("NUL"), 0);
    EXPECT_LT(openRegularFile("CON"), 0);
    EXPECT_LT(openRegularFile("Saves/folder.txtsave"), 0);
    EXPECT_FALSE(readSaveWidth("Saves/folder.txtsave").has_value());
}

// Every line break of a Windows text file is CR LF.
bool everyBreakIsCrLf(const std::string& text) {
    // Looks at the character before each LF; an LF at the very start has none and fails at once.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r') return false;
    // With no LF at all the loop finds nothing, so this line decides: "ab" passes, while "a\r" has
    // a CR that belongs to no line break and fails.
    return text.find('\r') == std::string::npos || text.find("\r\n") != std::string::npos;
}

TEST(WindowsFiles, AWorldSavesInWindowsTextAndLoadsBack) {
    Scratch scratch;
    VirtualConsole console;
    World world = allocateWorld(8);
    for (int x = 0; x < 8; ++x) {
        world.columns[x][0] = 999;
        world.columns[x][Ysize - 1] = 4;
        // Block ids cycle 1, 2, 3 by column, so neighbouring columns differ and a shifted or
        // swapped column would show in the comparison after loading.
        for (int y = 200; y < Ysize - 1; ++y) world.columns[x][y] = static_cast<BlockId>(1 + x % 3);
    }
    InventorySlots inventory{};
    inventory.fill(emptySlot());
    inventory[3] = InventorySlot{"Stone", 1, 12, true, 0x0887, "##"};
    TextTable text{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;
    ASSERT_TRUE(saveWorld(world.map(), text, "bytes", 8, 4, 199, inventory, loadMap, reScreen,
                          saveFilePath("bytes"), 1, 4000000000u, 3, 5000, world.biomes())
                    .ok());
    const std::string saved = bytesOf("Saves/bytes.txtsave");
    EXPECT_EQ(saved.substr(0, 3), "8\r\n");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 353);
    EXPECT_TRUE(everyBreakIsCrLf(saved)) << "the platform's text line ending";
    // Saving also entered the world in the saves list, whose first line is empty.
    EXPECT_EQ(bytesOf("Saves/saveslist"), "\r\nbytes");
    // A separate world, so that equal cells can only have come from the file.
    World loaded = allocateWorld(8);
    int PosX = 0, PosY = 0, wasdmode = 0, chosenSlot = 0, mineSpeed = 0;
    std::uint32_t seed = 0;
    InventorySlots read{};
    ASSERT_EQ(loadWorld(loaded.map(), text, PosX, PosY, 8, saveFilePath("bytes"), read, loadMap, reScreen,
                        wasdmode, seed, chosenSlot, mineSpeed, loaded.biomes()),
              LoadResult::Loaded);
    EXPECT_TRUE(loaded.cells == world.cells);
    // This seed is above 2147483647, so it comes back whole only if it is never squeezed into a
    // signed 32-bit number.
    EXPECT_EQ(seed, 4000000000u);
    EXPECT_EQ(read[3].itemCount, 12);
}

} // namespace
