// Autosaves: in the background while play goes on, after an interval with
// changes, retried after a failure, answered when the page asks, and stopped
// by the leaving save.
#include "console/page_channel.h"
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

// Starts autosaves of a small world and follows each one until it is collected. autosaveNow starts
// a job at once and autosaveTick starts one when it is due; the job runs in another process, and
// later ticks, or finishAutosave, take in its result. The Autosave object carries the state
// between calls: the counts of changes made and saved, and the text of the last failure, empty
// after a success. beginAutosaves comes first and sets the interval in seconds, where 0 turns
// autosaves off. Intervals pass on the console's clock, which the tests move with
// sleepMilliseconds.
struct OpenWorld {
    World world = makeWorld(40);
    InventorySlots inventory{};
    int PosX = 5;
    int PosY = 199;

    OpenWorld() {
        inventory.fill(emptySlot());
        world.map()[7][120] = 2;
    }
    // The returned function keeps a pointer to this object, so the OpenWorld must outlive it, and
    // it saves the world as it is when the job starts. The name is copied. The step callback is
    // not used here, since only the result matters to these tests.
    AutosaveWork work(const std::string& name) {
        return [this, name](const std::function<void()>&) {
            return BackgroundResult{saveWorldQuietly(world.map(), name, world.width, PosX, PosY, inventory,
                                                     "Saves/" + name + ".txtsave", 1, 99, 3, 5000,
                                                     world.biomes()),
                                    {}};
        };
    }
};

// Real time passes (the autosave is another process); the console's clock does not.
void waitForAutosave(Autosave& autosave, const AutosaveWork& work) {
    // Waits at most 2000 * 5 ms, about ten seconds. The tick inside the loop is needed, because it
    // is what collects a finished job and lets running() turn false.
    for (int i = 0; i < 2000 && autosave.job.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        autosaveTick(autosave, work);
    }
    // A fatal assertion leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_FALSE(autosave.job.running());
}

// Lists what an unfinished write would leave behind. Saves must exist, or the directory iterator
// throws.
std::vector<std::string> temporaryFiles() {
    std::vector<std::string> found;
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
    // Neither a change nor the 300 seconds is needed here: autosaveNow does not wait for the
    // interval.
    autosaveNow(autosave, work);
    EXPECT_TRUE(autosave.job.running()) << "play goes on while it writes";
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(autosave.failure, "");
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"auto"});
    EXPECT_TRUE(temporaryFiles().empty());
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;
    // The same world, position and numbers as in OpenWorld::work. They have to stay equal there
    // and here, or the two files differ for reasons that have nothing to do with autosaving.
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
    // There is a change but no time has passed, so this tick must not start anything.
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "the interval has not passed";
    sleepMilliseconds(2000);
    // Now the two seconds have passed but the counts are equal, so the interval alone is not
    // enough either. The next change makes both conditions true.
    autosave.savedChanges = autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "nothing changed";
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_TRUE(autosave.job.running());
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    // There is a new change, but the console's clock has not moved since the last autosave.
    ++autosave.changes;
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "the next interval starts with the autosave";
    // Off: nothing, however much changes.
    Autosave off;
    beginAutosaves(off, 0);
    ++off.changes;
    sleepMilliseconds(5000);
    // With an interval of 0 even the direct call starts nothing.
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
    const std::vector<std::string>& answers = consoleRecord().saveAnswers;
    // Nothing since the last save: the file holds it all already.
    requestPageSave(PageSaveRequest::Answered);
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running());
    EXPECT_EQ(answers, std::vector<std::string>{""});
    EXPECT_FALSE(fs::exists("Saves/asked.txtsave"));
    // A change, or a world never saved, is saved first.
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        if (changed)
            ++autosave.changes;
        else
            autosave.worldSaved = false;
        requestPageSave(PageSaveRequest::Answered);
        autosaveTick(autosave, work);
        EXPECT_EQ(answers.size(), 1u) << "not before the file is written";
        ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
        EXPECT_EQ(answers, std::vector<std::string>(2, ""));
        EXPECT_TRUE(fs::exists("Saves/asked.txtsave"));
        fs::remove("Saves/asked.txtsave");
        consoleRecord().saveAnswers.clear();
        consoleRecord().saveAnswers.push_back("");
    }
    // A save that fails says why.
    fs::remove(savesListLockPath);
    fs::create_directory(savesListLockPath);
    ++autosave.changes;
    requestPageSave(PageSaveRequest::Answered);
    autosaveTick(autosave, work);
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(answers.back(), "Is a directory");
    // A request that only asks for a save soon still waits for autosaves.
    ++autosave.changes;
    requestPageSave(PageSaveRequest::Soon);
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
    // No time has passed on the console's clock since the failure, so the retry must wait.
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "not before the next interval";
    // Two rounds, so that a retry which fails is seen to be followed by another. The test never
    // raises the count of changes, so only the failure can make these saves due.
    for (int interval = 0; interval < 2; ++interval) {
        sleepMilliseconds(1000);
        autosaveTick(autosave, work);
        EXPECT_TRUE(autosave.job.running()) << "interval " << interval;
        ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
        EXPECT_EQ(autosave.failure, "Is a directory");
    }
    // The directory is empty, so remove can delete it and the next save gets its lock.
    fs::remove(savesListLockPath);
    sleepMilliseconds(1000);
    autosaveTick(autosave, work);
    ASSERT_NO_FATAL_FAILURE(waitForAutosave(autosave, work));
    EXPECT_EQ(autosave.failure, "");
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"failing"});
    sleepMilliseconds(1000);
    autosaveTick(autosave, work);
    EXPECT_FALSE(autosave.job.running()) << "saved: nothing more to do";
}

TEST(Autosave, ALeavingSaveStopsARunningAutosaveAndItsFilesGo) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    OpenWorld open;
    // Wide enough that the save should still be under way after the short real pause below. It is
    // replaced before the job starts, so the job sees the wide world.
    open.world = makeWorld(200000);
    Autosave autosave;
    beginAutosaves(autosave, 300);
    autosaveNow(autosave, open.work("wide"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    endAutosaves(autosave);
    EXPECT_FALSE(autosave.job.running());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST(Autosave, ALeavingPlayerWaitingForOneSeesItsStepsAsItMakesThem) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    Autosave autosave;
    beginAutosaves(autosave, 300);
    bool saved = false;
    // Set before the job starts, as it is called when a successful save is collected.
    autosave.onSaved = [&saved] { saved = true; };
    // Ten steps, a few milliseconds apart, as a save's rows are.
    autosaveNow(autosave, [](const std::function<void()>& step) {
        for (int i = 0; i < 10; ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        return BackgroundResult{};
    });
    std::vector<int> seen;
    // Blocks until the job is done and reports the running total of steps, not the number of new
    // ones. That is why the values must never fall and may not pass ten.
    finishAutosave(autosave, [&seen](int steps) { seen.push_back(steps); });
    EXPECT_FALSE(autosave.job.running());
    EXPECT_TRUE(saved) << "collected as a success";
    // How many reports arrive depends on timing, so only a low minimum is asked for.
    ASSERT_GE(seen.size(), 3U);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), seen.front()) << "the steps are seen as they are made";
    EXPECT_LE(seen.back(), 10);
}

TEST(Autosave, OneThatFailsWhileWaitedForIsAFailure) {
    ScratchDirectory scratch(true);
    VirtualConsole console;
    Autosave autosave;
    beginAutosaves(autosave, 300);
    autosaveNow(autosave, [](const std::function<void()>&) {
        // The pause makes the failure arrive while finishAutosave is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return BackgroundResult{"No space left on device", {}};
    });
    finishAutosave(autosave, [](int) {});
    EXPECT_FALSE(autosave.job.running());
    EXPECT_EQ(autosave.succeeded, 0U);
    EXPECT_EQ(autosave.failure, "No space left on device");
}

} // namespace
