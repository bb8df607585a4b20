// The file layer: temporary files of ended processes removed, the file a
// commit replaced kept until it is let go, and a link planted at a temporary
// name never followed.
#include "core/command_line.h"
#include "core/game.h"
#include "menus/new_world.h"
#include "persistence/autosave.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "platform/files.h"
#include "save_files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the file layer on real files in a scratch folder, with forked children standing for
// processes that have ended. A file is replaced by begin, write and commit in that order; when the
// old one is to be kept, the commit leaves it under a second name until it is released. Temporary
// names carry a process id, and the sweep goes by that id to tell a dead process's leftovers from
// files still in use. Each test ends by looking at which names are left in the folder.
TEST(TemporaryFiles, OnlyThoseOfEndedProcessesAreRemoved) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    // Waiting reaps the child. Until then it stays a zombie whose id still exists, and its file
    // would not count as left behind.
    waitpid(ended, nullptr, 0);
    const std::string dead = "Saves/a.txtsave." + std::to_string(ended) + ".tmp";
    scratch.write(dead, "half");
    // A temporary name with no process id in it is removed as well.
    scratch.write("Saves/old.txtsave.tmp", "from an earlier version");
    scratch.write("Saves/saveslist.1.tmp", "pid 1 runs as long as the system");
    scratch.write(temporaryFilePath("Saves/mine.txtsave"), "being written");
    // A folder under a dead process's temporary name stays, since the sweep takes files only.
    fs::create_directory("Saves/folder." + std::to_string(ended) + ".tmp");
    scratch.write("Saves/keep.txtsave", "a world");
    // The two are the ended process's file and the one without an id.
    EXPECT_EQ(removeStaleTemporaryFiles("Saves"), 2);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists("Saves/old.txtsave.tmp"));
    EXPECT_TRUE(fs::exists("Saves/saveslist.1.tmp"));
    EXPECT_TRUE(fs::exists(temporaryFilePath("Saves/mine.txtsave")));
    EXPECT_TRUE(fs::is_directory("Saves/folder." + std::to_string(ended) + ".tmp"));
    EXPECT_TRUE(fs::exists("Saves/keep.txtsave"));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

bool replaceKeepingTheOld(AtomicFile& file, const std::string& path, const std::string& contents) {
    // Set before the file is begun, so that the commit already knows to keep the old contents. The
    // steps below stop at the first that fails.
    file.keepReplaced = true;
    return beginAtomicFile(file, path) && writeAtomicFile(file, contents) && commitAtomicFile(file);
}

TEST(AtomicFiles, TheReplacedFileStaysUnderALinkUntilItIsLetGo) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("Saves/w.txtsave", "old world");
    AtomicFile file;
    ASSERT_TRUE(replaceKeepingTheOld(file, "Saves/w.txtsave", "new world")) << file.error;
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), "new world");
    ASSERT_FALSE(file.replaced.empty());
    EXPECT_EQ(scratch.read(file.replaced), "old world") << "not freed yet";
    releaseReplacedFile(file);
    // The full listing shows that neither the link nor the temporary file remains.
    EXPECT_EQ(namesIn("Saves"), std::vector<std::string>{"w.txtsave"});
    // With no old file there is nothing to keep.
    AtomicFile fresh;
    ASSERT_TRUE(replaceKeepingTheOld(fresh, "Saves/new.txtsave", "a world"));
    EXPECT_TRUE(fresh.replaced.empty());
    // Releasing with nothing kept is allowed and leaves the folder as it was.
    releaseReplacedFile(fresh);
    EXPECT_EQ(namesIn("Saves"), (std::vector<std::string>{"new.txtsave", "w.txtsave"}));
}

TEST(AtomicFiles, KilledBeforeTheOldFileIsLetGoOnlyALinkIsLeftAndTheNextStartRemovesIt) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("Saves/w.txtsave", "old world");
    const pid_t copy = fork();
    if (copy == 0) {
        AtomicFile file;
        // Ended the way a kill ends it: nothing after the commit runs.
        _exit(replaceKeepingTheOld(file, "Saves/w.txtsave", "new world") && !file.replaced.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(copy, &status, 0);
    // A failed expectation in the child would not reach this process, so the child reports through
    // its exit status.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), "new world");
    // The link is named after the child's id, not this process's, which is why the sweep below may
    // take it: the child has been reaped.
    EXPECT_EQ(namesIn("Saves"),
              (std::vector<std::string>{"w.txtsave", "w.txtsave.old." + std::to_string(copy) + ".tmp"}));
    EXPECT_EQ(removeStaleTemporaryFiles("Saves"), 1);
    EXPECT_EQ(namesIn("Saves"), std::vector<std::string>{"w.txtsave"});
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), "new world");
}

TEST(HostileFiles, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("victim", "precious");
    // A relative target is resolved from the link's own folder, so ../victim seen from Saves is
    // the file written above.
    fs::create_symlink("../victim", temporaryFilePath("Saves/w.txtsave"));
    VirtualConsole console;
    Saver saver;
    ASSERT_TRUE(saver.save("w", "Saves/w.txtsave").ok());
    EXPECT_EQ(scratch.read("victim"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("Saves/w.txtsave")));
    // symlink_status looks at the name itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporaryFilePath("Saves/w.txtsave"))));
    EXPECT_EQ(scratch.read("Saves/w.txtsave").substr(0, 2), "6\n");
}

} // namespace
