// The world lock and the dialog's reservation of a name.
#include "core/command_line.h"
#include "menus/new_world.h"
#include "persistence/autosave.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "platform/files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Plays two copies of the game with fork() to check who may open a world. The child takes or asks
// for a lock and reports through a pipe, whose blocking read makes the parent wait for that answer
// before it tests the lock from its own side. lockWorld() fills a WorldLock that holds until it is
// released or its process ends, while worldOpenElsewhere() and tryWorldLock() only answer yes or
// no. A name accepted by probeWorldName() is reserved in the same way.
TEST(WorldLock, HeldUntilTheHolderEndsHoweverItEnds) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        WorldLock lock;
        const char answer = lockWorld("shared", lock) ? 'y' : 'n';
        [[maybe_unused]] const auto written = write(ready[1], &answer, 1);
        // Keeps the child alive with its lock until the parent kills it.
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(worldOpenElsewhere("shared"));
    WorldLock mine;
    EXPECT_FALSE(lockWorld("shared", mine));
    EXPECT_TRUE(lockWorld("other", mine)) << "other worlds are free";
    // SIGKILL cannot be caught, so the holder has no chance to release anything itself. Waiting
    // for it makes sure it has ended before the lock is tried again.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(worldOpenElsewhere("shared")) << "a killed copy leaves no lock behind";
    EXPECT_TRUE(lockWorld("shared", mine));
}

TEST(WorldLock, ALockLeftToTheSaveOfAKilledCopyIsWaitedForAndOneOfARunningCopyIsNot) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A copy of the game takes the world, forks its autosave (which shares
    // the lock and finishes its file in 600 ms) and is killed at once.
    const pid_t game = fork();
    if (game == 0) {
        WorldLock lock;
        if (!lockWorld("killed", lock)) _exit(1);
        if (fork() == 0) {
            [[maybe_unused]] const auto written = write(ready[1], "y", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            _exit(0);
        }
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    int status = 0;
    waitpid(game, &status, 0);
    EXPECT_EQ(tryWorldLock("killed").state, LockAttempt::State::Finishing);
    WorldLock mine;
    int looks = 0;
    const auto start = std::chrono::steady_clock::now();
    const LockAttempt attempt = lockWorldOnceFinished("killed", mine, [&] {
        ++looks;
        std::this_thread::sleep_for(std::chrono::milliseconds(finishingLookMs));
    });
    EXPECT_TRUE(attempt) << "taken once the save let it go";
    EXPECT_GT(looks, 3);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    mine.release();

    // A copy that still runs (its own autosave or not) is another window.
    const pid_t running = fork();
    if (running == 0) {
        WorldLock lock;
        const char taken = lockWorld("running", lock) ? 'y' : 'n';
        [[maybe_unused]] const auto written = write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    looks = 0;
    EXPECT_EQ(lockWorldOnceFinished("running", mine, [&] { ++looks; }).state,
              LockAttempt::State::OpenElsewhere);
    EXPECT_EQ(looks, 0) << "refused at once";
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(WorldLock, ALockThatCannotBeTakenKeepsTheWorldShut) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    fs::create_directory("Saves/folder.lock");
    // The link's target does not exist and is relative to Saves, so opening the lock through the
    // link would create Saves/elsewhere.lock.
    fs::create_symlink("elsewhere.lock", "Saves/link.lock");
    for (const char* name : {"folder", "link"}) {
        SCOPED_TRACE(name);
        WorldLock lock;
        const LockAttempt attempt = lockWorld(name, lock);
        // Unusable is kept apart from a lock held by another copy, so the player can be told the
        // path and the reason.
        EXPECT_EQ(attempt.state, LockAttempt::State::Unusable);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(attempt.reason.rfind("Saves/" + std::string(name) + ".lock: ", 0), 0u) << attempt.reason;
        EXPECT_FALSE(worldOpenElsewhere(name)) << "not another copy: the lock itself";
        EXPECT_FALSE(tryWorldLock(name));
    }
    EXPECT_FALSE(fs::exists("Saves/elsewhere.lock")) << "the link was not followed";
}

TEST(WorldLock, NoWorldsFilesShareTheSavesListsLock) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // A world named like the list: its lock is its own.
    WorldLock world;
    ASSERT_TRUE(lockWorld("saveslist", world));
    std::string error;
    // The world's lock is still held here, so adding to the list works only if the list is guarded
    // by a different file.
    EXPECT_TRUE(addToSavesList({"saveslist"}, error)) << error;
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"saveslist"});
    EXPECT_EQ(std::string(savesListLockPath).find('.'), std::string::npos)
        << "every file of a world has an extension";
}

TEST(WorldLock, TheDialogKeepsTheNameItAcceptsFromAnotherCopy) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // Accepting the name leaves it reserved for this process after the call returns.
    ASSERT_EQ(probeWorldName("dup").outcome, NameProbe::Outcome::Accepted);
    // Another copy of the game asks for the same name while this one still
    // asks for a seed.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t other = fork();
    if (other == 0) {
        // The reservation is this process's, not the other copy's.
        const NameProbe probe = probeWorldName("dup");
        // The outcome is sent as one digit, its number added to '0', and the parent builds the
        // expected character in the same way.
        const char outcome = static_cast<char>('0' + static_cast<int>(probe.outcome));
        [[maybe_unused]] const auto written = write(answer[1], &outcome, 1);
        _exit(0);
    }
    char outcome = 0;
    ASSERT_EQ(read(answer[0], &outcome, 1), 1);
    waitpid(other, nullptr, 0);
    close(answer[0]);
    close(answer[1]);
    EXPECT_EQ(outcome, '0' + static_cast<int>(NameProbe::Outcome::OpenElsewhere));
    // This copy opens the world with the lock the dialog kept.
    WorldLock lock;
    // The process that reserved the name is not blocked by its own reservation.
    EXPECT_TRUE(lockWorld("dup", lock));
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(tryWorldLock("dup")) << "held while the world is open";
    lock.release();
    // After release() the name is free again, so the dialog's reservation has not outlived the
    // world's lock.
    EXPECT_TRUE(tryWorldLock("dup"));
}

} // namespace
