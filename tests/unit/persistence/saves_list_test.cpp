// The saves list: read, merged under its lock by two copies of the game, and
// recovered at start when it cannot be written or read.
#include "core/blocks.h"
#include "core/command_line.h"
#include "core/game.h"
#include "menus/new_world.h"
#include "persistence/autosave.h"
#include "persistence/grid_decoder.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "platform/files.h"
#include "save_files.h"
#include "test_support.h"
#include "virtual_console.h"
#include "worldgen/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SavesList, EachNameOnceInTheOrderSaved) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const TextTable text = englishText();
    VirtualConsole console;
    SavedWorld world(makeWorld(5));
    ASSERT_TRUE(world.save(text, "first world"));
    ASSERT_TRUE(world.save(text, "second"));
    ASSERT_TRUE(world.save(text, "first world"));
    // Each name follows a line break, so the file begins with one and does not end with one.
    // Saving "first world" again neither repeats nor moves it.
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nfirst world\nsecond");
    // A list edited with CRLF line ends still knows its names.
    scratch.write("Saves/saveslist", "\r\nfirst world\r\nsecond\r\n");
    ASSERT_TRUE(world.save(text, "second"));
    EXPECT_EQ(readSavesList(), (std::vector<std::string>{"first world", "second"}));
    // The name was already there, so the file keeps its CRLF line ends and its last line break.
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\r\nfirst world\r\nsecond\r\n");
}

namespace fs = std::filesystem;

std::vector<std::string> temporaryFiles() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("Saves"))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
    return found;
}

// Six processes add 15 names of their own each, and all add "shared" 15 times, so the list must
// end with 6 * 15 + 1 = 91 names. An update lost between reading and replacing the list would
// leave fewer.
TEST(SavesList, CopiesAddingAtOnceDropNoName) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    constexpr int copies = 6;
    constexpr int namesEach = 15;
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < namesEach; ++i) {
                std::string error;
                // The call stands before `&& ok`, so the remaining names are still added after one
                // has failed.
                ok = addToSavesList({"copy" + std::to_string(copy) + "-" + std::to_string(i)}, error) && ok;
                // Everyone adds this one: it must be listed once.
                ok = addToSavesList({"shared"}, error) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // All children are started before the first is waited for, so that their updates can overlap;
    // the list is read only after the last has ended.
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> names = readSavesList();
    EXPECT_EQ(names.size(), static_cast<std::size_t>(copies * namesEach + 1));
    // A set drops repeats, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_TRUE(temporaryFiles().empty());
}

namespace fs = std::filesystem;

TEST(HostileFiles, AListThatCannotBeWrittenKeepsTheWorldReachable) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("Saves/saveslist", "\nold");
    // A folder where the list's temporary file must go makes the write fail,
    // even for root.
    fs::create_directory(temporaryFilePath("Saves/saveslist"));
    {
        VirtualConsole console("x");
        Saver saver;
        const SaveOutcome outcome = saver.save("new", "Saves/new.txtsave");
        // The two results are separate: the world is on disk although its name did not get into
        // the list.
        EXPECT_TRUE(outcome.worldWritten);
        EXPECT_FALSE(outcome.listed);
        EXPECT_NE(console.row(0).find("The world was saved, but the saves list could not be written"),
                  std::string::npos)
            << console.row(0);
        EXPECT_NE(console.row(1).find("listed again"), std::string::npos) << console.row(1);
        EXPECT_EQ(console.keysLeft(), 0u) << "the message waits for a key";
    }
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nold");
    EXPECT_EQ(scratch.read("Saves/new.txtsave").substr(0, 2), "6\n");
    EXPECT_TRUE(relistUnlistedSaves().empty()) << "the list still cannot be written";
    fs::remove(temporaryFilePath("Saves/saveslist"));
    // With the folder gone, the same call succeeds and returns the names it added. "old" stays
    // listed although it has no save file here, so recovery only adds.
    EXPECT_EQ(relistUnlistedSaves(), std::vector<std::string>{"new"});
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nold\nnew");
}

TEST(HostileFiles, OnlyUnlistedSavesThatHoldAWorldAreListedAgain) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nlisted");
    // "listed" is in the list already and must not appear twice. The others are created out of
    // name order, so the sorted result cannot come from the order of creation.
    for (const char* name : {"listed", "zeta", "alpha", "with space"})
        scratch.write(std::string("Saves/") + name + ".txtsave", saveText());
    scratch.write("Saves/empty.txtsave", "");                                // left by the new world dialog
    scratch.write("Saves/broken.txtsave", "not a save");                     // no width
    scratch.write("Saves/half.txtsave.tmp", saveText());                     // a crash mid-save
    scratch.write("Saves/" + std::string(35, 'n') + ".txtsave", saveText()); // too long to type
    // Starting the game lists them again, in name order.
    VirtualConsole console("w\r");
    GameState state;
    // The test does not call the recovery itself; playGame has to run it.
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(readSavesList(), (std::vector<std::string>{"listed", "alpha", "with space", "zeta"}));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nlisted\nalpha\nwith space\nzeta");
}

TEST(HostileFiles, AListThatCannotBeReadIsNeverReplaced) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/alpha.txtsave", saveText());
    // Unreadable whoever the player is: a FIFO is not read (it could block),
    // and before, recovery took it for an empty list and put a sorted one in
    // its place.
    ASSERT_EQ(mkfifo("Saves/saveslist", 0644), 0);
    // alpha is a valid save missing from the list, yet nothing may be reported as added while the
    // list's content is unknown.
    EXPECT_TRUE(relistUnlistedSaves().empty());
    std::string error;
    EXPECT_FALSE(addToSavesList({"beta"}, error));
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // system's reason after it open.
    EXPECT_EQ(error.rfind("the saves list cannot be read: ", 0), 0u) << error;
    // Replacing the list through a temporary file would have left a regular file here.
    EXPECT_EQ(fs::status("Saves/saveslist").type(), fs::file_type::fifo);
}

TEST(HostileFiles, RecoveryKeepsTheListsOrderAndAddsAfterIt) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nzeta\nalpha");
    for (const char* name : {"zeta", "alpha", "mid", "beta"})
        scratch.write(std::string("Saves/") + name + ".txtsave", saveText());
    // Only the added names are sorted, beta before mid. zeta and alpha keep the order they had,
    // although it is not alphabetical.
    EXPECT_EQ(relistUnlistedSaves(), (std::vector<std::string>{"beta", "mid"}));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nzeta\nalpha\nbeta\nmid");
}

} // namespace
