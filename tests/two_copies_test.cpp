// Work that must survive a crash, a second copy of the game on the same
// data directory, and the game going on while a world is written: autosaves,
// per-process temporary files, the saves list's lock and the world lock.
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

// A small world with fixed player values, so that two saves of it can be compared byte for byte.
// Row 199 puts the player just above the ground, which starts at row 200.
struct OpenWorld {
    World world = makeWorld(40);
    InventorySlots inventory{};
    int PosX = 5;
    int PosY = 199;

    OpenWorld() {
        inventory.fill(emptySlot());
        // One block in the air makes this world differ from a plain one.
        world.map()[7][120] = 2;
    }
    // The work keeps a pointer to this object and reads its fields when it runs, not when it is
    // made. The object must therefore outlive the autosave and stay where it is.
    AutosaveWork work(const std::string& name) {
        return [this, name] {
            return saveWorldQuietly(world.map(), name, world.width, PosX, PosY, inventory,
                                    "Saves/" + name + ".txtsave", 1, 99, 3, 5000, world.biomes());
        };
    }
};

// Real time passes (the autosave is another process); the console's clock does not.
void waitForAutosave(Autosave& autosave, const AutosaveWork& work) {
    // Gives up after 2000 rounds of 5 ms, at least ten seconds, so an autosave that never ends
    // fails the test instead of hanging it.
    for (int i = 0; i < 2000 && autosave.job.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        autosaveTick(autosave, work);
    }
    // A fatal assertion leaves only this function, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(autosave.job.running());
}

std::vector<std::string> temporaryFiles() {
    std::vector<std::string> found;
    // The extension is what follows the last dot, so "auto.txtsave.812.tmp" is found too. The
    // Saves directory must exist, or the iterator throws.
    for (const auto& entry : fs::directory_iterator("Saves"))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
    return found;
}

TEST(Autosave, WritesWhatALeavingSaveWritesAndListsTheWorld) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    OpenWorld open;
    Autosave autosave;
    beginAutosaves(autosave, 300);
    const AutosaveWork work = open.work("auto");
    // Starts at once, though none of the 300 seconds have passed and no change was counted.
    autosaveNow(autosave, work);
    EXPECT_TRUE(autosave.job.running()) << "play goes on while it writes";
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(autosave.failure, "");
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"auto"});
    EXPECT_TRUE(temporaryFiles().empty());
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;
    // The leaving save gets the same values as the work above, so any difference between the two
    // files comes from the way of saving.
    ASSERT_TRUE(saveWorld(open.world.map(), englishText(), "left", open.world.width, open.PosX, open.PosY,
                          open.inventory, loadMap, reScreen, "Saves/left.txtsave", 1, 99, 3, 5000,
                          open.world.biomes())
                    .ok());
    EXPECT_EQ(scratch.read("Saves/auto.txtsave"), scratch.read("Saves/left.txtsave"));
    EXPECT_EQ(console.row(0), "          World saved.") << "the leaving save, not the autosave, drew";
}

TEST(Autosave, OnlyAfterAnIntervalInWhichSomethingChanged) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    OpenWorld open;
    Autosave autosave;
    beginAutosaves(autosave, 2);
    const AutosaveWork work = open.work("timed");
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "the interval has not passed";
    // This moves only the scripted clock, by the full interval of 2 seconds; the test does not
    // wait.
    sleepMilliseconds(2000);
    // Equal counts mean that the last save holds everything. The interval has passed by now, so
    // this alone must hold the autosave back.
    autosave.savedChanges = autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "nothing changed";
    // The clock has not moved since the last tick, so the change by itself makes the autosave due.
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_TRUE(autosave.job.running());
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    // There is something to save again, but the clock stands where it stood when the autosave
    // began.
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "the next interval starts with the autosave";
    // Off: nothing, however much changes.
    Autosave off;
    beginAutosaves(off, 0);
    ++off.changes;
    sleepMilliseconds(5000);
    // An interval of 0 turns off even the call that otherwise starts at once.
    autosaveNow(off, work);
    autosaveTick(off, work);
    EXPECT_FALSE(off.job.running());
}

// The page's download asks for the world in play as it stands: saved between
// keys even with autosaves off, and answered once the file holds it all.
TEST(Autosave, ASaveAskedForWithAnAnswerIsAnsweredWhenTheFileHoldsThePlay) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    OpenWorld open;
    Autosave autosave;
    beginAutosaves(autosave, 0);
    const AutosaveWork work = open.work("asked");
    // This refers to the live record, so answers given later, and the clearing below, show through
    // it.
    const std::vector<std::string>& answers = consoleRecord().saveAnswers;
    // Nothing since the last save: the file holds it all already.
    requestConsoleSave(ConsoleSaveRequest::Answered);
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running());
    // An empty answer means success; a failed save answers with its reason.
    EXPECT_EQ(answers, std::vector<std::string>{""});
    EXPECT_FALSE(fs::exists("Saves/asked.txtsave"));
    // A change, or a world never saved, is saved first.
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        if (changed)
            ++autosave.changes;
        else
            autosave.worldSaved = false;
        // The first round has a change to save. The second has none, but its world counts as never
        // saved, and that must be enough.
        requestConsoleSave(ConsoleSaveRequest::Answered);
        autosaveTick(autosave, work);
        EXPECT_EQ(answers.size(), 1u) << "not before the file is written";
        ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
        // One answer was there before the round and one came with this save.
        EXPECT_EQ(answers, std::vector<std::string>(2, ""));
        EXPECT_TRUE(fs::exists("Saves/asked.txtsave"));
        // With the file gone, the next round can pass only by writing it again.
        fs::remove("Saves/asked.txtsave");
        consoleRecord().saveAnswers.clear();
        // Puts back the single earlier answer, so both rounds count from 1 to 2.
        consoleRecord().saveAnswers.push_back("");
    }
    // A save that fails says why.
    fs::remove(savesListLockPath);
    // Opening a directory for writing fails, and the system's words for that are the answer
    // expected below.
    fs::create_directory(savesListLockPath);
    ++autosave.changes;
    requestConsoleSave(ConsoleSaveRequest::Answered);
    autosaveTick(autosave, work);
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(answers.back(), "Is a directory");
    // A request that only asks for a save soon still waits for autosaves.
    ++autosave.changes;
    requestConsoleSave(ConsoleSaveRequest::Soon);
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running());
}

TEST(Autosave, AFailedOneIsTriedAgainAtEveryIntervalUntilOneSucceeds) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    // The saves list's lock cannot be had: the world is written, not listed.
    fs::create_directory(savesListLockPath);
    VirtualConsole console;
    OpenWorld open;
    Autosave autosave;
    beginAutosaves(autosave, 1);
    const AutosaveWork work = open.work("failing");
    // A new world's first save: nothing has changed since, and it must be
    // tried again all the same.
    autosaveNow(autosave, work);
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(autosave.failure, "Is a directory");
    // The clock has not moved since the failure, so a retry must not start yet; otherwise a
    // lasting fault would start one on every tick.
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "not before the next interval";
    // Two rounds show that a failed retry leaves the next one due as well, with no change counted
    // in between.
    for (int interval = 0; interval < 2; ++interval) {
        sleepMilliseconds(1000);
        autosaveTick(autosave, work);
        EXPECT_TRUE(autosave.job.running()) << "interval " << interval;
        ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
        EXPECT_EQ(autosave.failure, "Is a directory");
    }
    // The directory is empty, so a plain remove is enough and the lock can be taken from here on.
    fs::remove(savesListLockPath);
    sleepMilliseconds(1000);
    autosaveTick(autosave, work);
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(autosave.failure, "");
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"failing"});
    // A full interval passes after the success, so only the lack of changes can hold the next
    // autosave back.
    sleepMilliseconds(1000);
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "saved: nothing more to do";
}

TEST(Autosave, ALeavingSaveStopsARunningAutosaveAndItsFilesGo) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    OpenWorld open;
    // 200000 columns of 300 rows are 60 million cells, which makes it likely that the writing is
    // still going on when it is stopped.
    open.world = makeWorld(200000);
    Autosave autosave;
    beginAutosaves(autosave, 300);
    autosaveNow(autosave, open.work("wide"));
    // Real time, unlike the scripted clock, lets the other process get as far as opening its
    // temporary file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ending must both stop the process and remove its half-written file, as the two checks below
    // ask.
    endAutosaves(autosave);
    EXPECT_FALSE(autosave.job.running());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST(TemporaryFiles, OnlyThoseOfEndedProcessesAreRemoved) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended child still holds its process id and could pass for a
    // running one.
    waitpid(ended, nullptr, 0);
    const std::string dead = "Saves/a.txtsave." + std::to_string(ended) + ".tmp";
    scratch.write(dead, "half");
    scratch.write("Saves/old.txtsave.tmp", "from an earlier version");
    scratch.write("Saves/saveslist.1.tmp", "pid 1 runs as long as the system");
    // The name carries this process's own id, so it stands for a file that is still being written.
    scratch.write(temporaryFilePath("Saves/mine.txtsave"), "being written");
    // A directory is kept even though its name carries the id of an ended process.
    fs::create_directory("Saves/folder." + std::to_string(ended) + ".tmp");
    scratch.write("Saves/keep.txtsave", "a world");
    // The two are the file of the ended process and the one with no process id in its name.
    EXPECT_EQ(removeStaleTemporaryFiles("Saves"), 2);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists("Saves/old.txtsave.tmp"));
    EXPECT_TRUE(fs::exists("Saves/saveslist.1.tmp"));
    EXPECT_TRUE(fs::exists(temporaryFilePath("Saves/mine.txtsave")));
    EXPECT_TRUE(fs::is_directory("Saves/folder." + std::to_string(ended) + ".tmp"));
    EXPECT_TRUE(fs::exists("Saves/keep.txtsave"));
}

TEST(SavesList, CopiesAddingAtOnceDropNoName) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    constexpr int copies = 6;
    constexpr int namesEach = 15;
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        // Each child is a separate process, as a second copy of the game would be, so only a lock
        // that works between processes can keep the list whole.
        const pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < namesEach; ++i) {
                std::string error;
                // The call stands before "&& ok", so it still runs after an earlier failure.
                ok = addToSavesList({"copy" + std::to_string(copy) + "-" + std::to_string(i)}, error) && ok;
                // Everyone adds this one: it must be listed once.
                ok = addToSavesList({"shared"}, error) && ok;
            }
            // _exit skips destructors: the child must not remove the scratch directory that the
            // others still use. The exit status carries its result, since a failed check in a
            // child would not reach the parent's test.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // The list is read only after every child has ended, when no more names can be added.
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> names = readSavesList();
    // 6 copies with 15 names each give 90, and the shared name makes 91. A lower number means that
    // one copy wrote over another's addition.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(copies * namesEach + 1));
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST(WorldLock, HeldUntilTheHolderEndsHoweverItEnds) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // The pipe makes the parent wait until the child has tried for the lock; without it the checks
    // could run first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        WorldLock lock;
        const char answer = lockWorld("shared", lock) ? 'y' : 'n';
        [[maybe_unused]] const auto written = write(ready[1], &answer, 1);
        // Keeps the child alive with its lock until the signal comes.
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(worldOpenElsewhere("shared"));
    WorldLock mine;
    EXPECT_FALSE(lockWorld("shared", mine));
    // The failed attempt just above must leave the lock object fit for use with another world.
    EXPECT_TRUE(lockWorld("other", mine)) << "other worlds are free";
    // SIGKILL cannot be caught, so the child runs no destructor and the lock has to go with the
    // process itself.
    kill(holder, SIGKILL);
    // Only after this wait is the holder surely gone; checking sooner could still find the world
    // locked.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(worldOpenElsewhere("shared")) << "a killed copy leaves no lock behind";
    EXPECT_TRUE(lockWorld("shared", mine));
}

TEST(WorldLock, ALockThatCannotBeTakenKeepsTheWorldShut) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // A directory and a link to nothing are two ways for the lock file to be unusable with no
    // other copy running.
    fs::create_directory("Saves/folder.lock");
    fs::create_symlink("elsewhere.lock", "Saves/link.lock");
    for (const char* name : {"folder", "link"}) {
        SCOPED_TRACE(name);
        WorldLock lock;
        const LockAttempt attempt = lockWorld(name, lock);
        EXPECT_EQ(attempt.state, LockAttempt::State::Unusable);
        EXPECT_FALSE(lock.held());
        // A search from the end that may start only at position 0 tests for a prefix: the reason
        // must begin with "Saves/folder.lock: ".
        EXPECT_EQ(attempt.reason.rfind("Saves/" + std::string(name) + ".lock: ", 0), 0u) << attempt.reason;
        EXPECT_FALSE(worldOpenElsewhere(name)) << "not another copy: the lock itself";
        EXPECT_FALSE(tryWorldLock(name));
    }
    // A relative link is resolved from its own directory, so following it would have made the file
    // here.
    EXPECT_FALSE(fs::exists("Saves/elsewhere.lock")) << "the link was not followed";
}

TEST(WorldLock, NoWorldsFilesShareTheSavesListsLock) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // A world named like the list: its lock is its own.
    WorldLock world;
    // This lock stays held during the addition below, which could not succeed if both used the
    // same file.
    ASSERT_TRUE(lockWorld("saveslist", world));
    std::string error;
    EXPECT_TRUE(addToSavesList({"saveslist"}, error)) << error;
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"saveslist"});
    // With no dot in its path, the list's lock cannot match a world's name followed by an
    // extension.
    EXPECT_EQ(std::string(savesListLockPath).find('.'), std::string::npos)
        << "every file of a world has an extension";
}

TEST(WorldLock, TheDialogKeepsTheNameItAcceptsFromAnotherCopy) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // Accepting a name also reserves it for this process, as the child's answer below shows.
    ASSERT_EQ(probeWorldName("dup").outcome, NameProbe::Outcome::Accepted);
    // Another copy of the game asks for the same name while this one still
    // asks for a seed.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    // The fork comes after the reservation, so the child inherits a copy of this process's memory,
    // including what it noted about the name.
    const pid_t other = fork();
    if (other == 0) {
        // The reservation is this process's, not the other copy's.
        const NameProbe probe = probeWorldName("dup");
        // The outcome travels as one character, its number added to '0', and the parent compares
        // it in the same form.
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
    // The reservation must not stand in the way of its own process, although it shut out the
    // child.
    EXPECT_TRUE(lockWorld("dup", lock));
    EXPECT_TRUE(lock.held());
    // A second try is refused even within the process that has the world open.
    EXPECT_FALSE(tryWorldLock("dup")) << "held while the world is open";
    lock.release();
    // Releasing frees the name at once, while the lock object still exists.
    EXPECT_TRUE(tryWorldLock("dup"));
}

// The accepted values run from 0 to 86400, and without the option the interval is 300. A negative
// number, a unit after the number or a missing value is refused.
TEST(CommandLine, AutosaveInterval) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        int seconds;
    };
    const std::vector<Case> cases = {
        {{}, CommandLineRequest::Play, 300},
        {{"--autosave", "0"}, CommandLineRequest::Play, 0},
        {{"--autosave", "5"}, CommandLineRequest::Play, 5},
        {{"--autosave=86400"}, CommandLineRequest::Play, 86400},
        {{"--autosave"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "-1"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "86401"}, CommandLineRequest::Refused, 300},
        {{"--autosave=5s"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "5", "--version"}, CommandLineRequest::Version, 5},
    };
    for (const Case& c : cases) {
        // The first argument is the program's name, as in main. The list has no closing null, so
        // the count alone marks its end.
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.request, c.request) << argv.size();
        // The seconds of a refused line are not compared; its error has to name the option
        // instead.
        if (c.request != CommandLineRequest::Refused)
            EXPECT_EQ(line.autosaveSeconds, c.seconds);
        else
            EXPECT_NE(line.error.find("--autosave"), std::string::npos) << line.error;
    }
    EXPECT_NE(helpText("/home").find("--autosave SECONDS"), std::string::npos);
}

// View distances of -200 and 201 lie on the two sides of what is accepted, and "fit" counts only
// in lower case. Language names with a path in them or a leading dot are refused.
TEST(CommandLine, LanguageAndViewDistance) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        std::optional<std::string> language;
        std::optional<int> viewDistance;
        bool fit;
    };
    // When the view distance is given twice, the last one wins and clears the other kind: "fit"
    // then 7 leaves 7 without fit, and 7 then "fit" leaves no number.
    const std::vector<Case> cases = {
        {{}, CommandLineRequest::Play, {}, {}, false},
        {{"--language", "Polski"}, CommandLineRequest::Play, "Polski", {}, false},
        {{"--language=Deutsch", "--view-distance", "10"}, CommandLineRequest::Play, "Deutsch", 10, false},
        {{"--view-distance=-200"}, CommandLineRequest::Play, {}, -200, false},
        {{"--view-distance", "fit"}, CommandLineRequest::Play, {}, {}, true},
        {{"--view-distance", "fit", "--view-distance", "7"}, CommandLineRequest::Play, {}, 7, false},
        {{"--view-distance", "7", "--view-distance=fit"}, CommandLineRequest::Play, {}, {}, true},
        {{"--view-distance", "201"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance", "Fit"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance", "1e3"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language", "../../etc/passwd"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language", ".hidden"}, CommandLineRequest::Refused, {}, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // Names the case by its last argument in a failure message; the case without arguments has
        // none to show.
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
        EXPECT_EQ(line.request, c.request);
        if (c.request == CommandLineRequest::Refused) {
            // Each refused case starts with the option at fault, so the error must contain its
            // first argument.
            EXPECT_NE(line.error.find(c.arguments[0]), std::string::npos) << line.error;
            // The remaining fields are compared only for lines that were accepted.
            continue;
        }
        EXPECT_EQ(line.language, c.language);
        EXPECT_EQ(line.viewDistance, c.viewDistance);
        EXPECT_EQ(line.viewDistanceFit, c.fit);
    }
    for (const char* option : {"--language NAME", "--view-distance N", "fit", "?"})
        EXPECT_NE(helpText("/home").find(option), std::string::npos) << option;
}

} // namespace
