// The journal of keys in play: the game killed at many points of a session (a
// forked copy of the test that ends the way a kill ends it), reopened, and
// compared byte for byte with an uninterrupted run of the same keys; journals
// that do not belong, kept aside with their reason.
#include "core/game.h"
#include "core/recording_player.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "persistence/content_hash.h"
#include "persistence/journal.h"
#include "persistence/recording.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---- The open journal -------------------------------------------------------

std::string journalText(const std::string& world = "w") {
    return readJournalFile(journalPath(world)).bytes;
}

// ---- The game killed and reopened -------------------------------------------

const std::string exitGame = "w\r";

// Play, and the first (only) world of the list.
const std::string openFirstWorld = "\r\r";

// The world of the script, saved at once.
void makeSavedWorld() {
    VirtualConsole console("\rw\r42\r300\r\x1B" + exitGame);
    GameState state;
    ASSERT_EQ(playGame(state), 0);
}

struct Kill {
    // At a sleep of this many milliseconds, its occurrence-th; or when the
    // keys run out.
    int sleepMs = 0;
    int occurrence = 0;
};

// A copy of the game that opens the world with `keys` before it and ends as
// a kill ends it.
void playAndKill(const std::string& keys, Kill kill = {}, int autosaveSeconds = 0) {
    const pid_t child = fork();
    if (child == 0) {
        VirtualConsole console(keys);
        console.endProcessWhenScriptEnds();
        if (kill.sleepMs > 0) console.endProcessAtSleep(kill.sleepMs, kill.occurrence);
        GameState state;
        state.autosaveSeconds = autosaveSeconds;
        playGame(state);
        std::_Exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the copy was not killed where it should be";
}

// Opens the first world, takes the word of what was recovered (and, where
// the world's recording no longer fits it, that a new one begins), leaves.
void reopenAndLeave(bool recordingBegunAgain = false) {
    // An autosave of the killed copy may still be finishing its file.
    for (int i = 0; i < 500 && worldOpenElsewhere("w"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    VirtualConsole console(openFirstWorld + (recordingBegunAgain ? "  " : " ") + "\x1B" + exitGame);
    GameState state;
    ASSERT_EQ(playGame(state), 0);
}

std::vector<std::string> savesFolder() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator("Saves"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The save of an uninterrupted run: the world opened, `keys` played, left.
std::string uninterrupted(const std::string& keys) {
    ScratchDirectory scratch(true);
    makeSavedWorld();
    VirtualConsole console(openFirstWorld + keys + "\x1B" + exitGame);
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    return scratch.read("Saves/w.txtsave");
}

std::size_t journalEntries() {
    const std::optional<JournalContents> journal = parseJournal(journalText());
    return journal ? journal->entries.size() : 0;
}

// The world's recording, its whole history, played to its end gives the
// world as it is saved.
void expectRecordingGivesTheSave(const ScratchDirectory& scratch) {
    EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "replayed.txtsave"), "");
    EXPECT_EQ(scratch.read("replayed.txtsave"), scratch.read("Saves/w.txtsave"))
        << "the recording played to its end gives the saved world";
}

TEST(Replay, AKillAnywhereInASessionLosesNoKey) {
    const std::vector<ScriptStep> steps = replayScript();
    ASSERT_GT(scriptKeys(steps, 0, steps.size()).size(), 300u);
    ASSERT_GT(steps.size(), 90u);
    struct Case {
        const char* where;
        std::size_t steps;     // whole steps played
        std::string partKeys;  // and these keys of the next
        std::string closeKeys; // what ends that step without a change, for the uninterrupted run
        std::size_t partEntries;
        Kill kill;
    };
    const auto stepOf = [&](const std::string& keys) {
        return static_cast<std::size_t>(
            std::find_if(steps.begin(), steps.end(), [&](const ScriptStep& s) { return s.keys == keys; }) -
            steps.begin());
    };
    const std::size_t inventory = stepOf("EKLLxKE");
    const std::size_t twoLines = stepOf("T12\r7\r");
    const std::size_t screenshot = stepOf("Zqz");
    ASSERT_LT(screenshot, steps.size());
    const std::vector<Case> cases = {
        {"after the first steps", 2, "", "", 0, {}},
        {"in the lake", 9, "", "", 0, {}},
        {"in the inventory", inventory, "EKL", "E", 3, {}},
        {"in a teleport typed on two lines", twoLines, "T12\r", "x\r", 2, {}},
        {"in the screenshot view", screenshot, "Zq", "z", 1, {}},
        {"after the whole session", steps.size(), "", "", 0, {}},
        // Inside a key's action: the key is in the journal, its action is not done.
        {"while stone breaks", steps.size(), "", "", 0, {36, 3}},
        {"in a long fall", steps.size(), "", "", 0, {4, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ScratchDirectory scratch(true);
        makeSavedWorld();
        playAndKill(openFirstWorld + scriptKeys(steps, 0, c.steps) + c.partKeys, c.kill);
        // Where a kill in an action came: the step whose last key it was.
        std::size_t played = c.steps;
        const std::size_t recorded = journalEntries();
        if (c.kill.sleepMs > 0) {
            played = 0;
            while (played < steps.size() && scriptEntries(steps, played) < static_cast<int>(recorded))
                ++played;
            ASSERT_EQ(scriptEntries(steps, played), static_cast<int>(recorded));
            ASSERT_LT(played, steps.size()) << "killed before the end";
        } else {
            // Every key the game acted on, and nothing else, is in the journal.
            EXPECT_EQ(recorded, scriptEntries(steps, played) + c.partEntries);
        }
        reopenAndLeave();
        EXPECT_EQ(scratch.read("Saves/w.txtsave"),
                  uninterrupted(scriptKeys(steps, 0, played) + c.partKeys + c.closeKeys));
        EXPECT_EQ(savesFolder(), (std::vector<std::string>{"saveslist", "saveslist-lock", "w.lock",
                                                           "w.recording", "w.txtsave"}))
            << "the journal goes with the leaving save, the recording stays";
        expectRecordingGivesTheSave(scratch);
    }
}

// A kill between the journal's write and the recording's, at each point
// where the two can differ: the journal gives every key back, the recording
// takes the ones it lacks, and its history still plays to the saved world.
JournalFaultPoint faultTarget{};
int faultOccurrence = 0;
void killAtFault(JournalFaultPoint point) {
    if (point == faultTarget && --faultOccurrence == 0) std::_Exit(0);
}

TEST(Replay, AKillBetweenTheJournalsAndTheRecordingsWritesLosesNoHistory) {
    struct Case {
        const char* where;
        JournalFaultPoint point;
        int occurrence;
        std::string keys;      // played before the kill
        std::string recovered; // the keys the world holds after
    };
    const std::vector<Case> cases = {
        {"a key in the journal only", JournalFaultPoint::KeyInJournalOnly, 5, "dddddddd", "ddddd"},
        {"the leaving save noted in the recording only", JournalFaultPoint::SaveInRecordingOnly, 1,
         "dLsKdd\x1B", "dLsKdd"},
        {"the leaving save noted in both, not in place", JournalFaultPoint::SaveNotedNotInPlace, 1,
         "dLsKdd\x1B", "dLsKdd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ScratchDirectory scratch(true);
        makeSavedWorld();
        const pid_t child = fork();
        if (child == 0) {
            faultTarget = c.point;
            faultOccurrence = c.occurrence;
            setJournalFaultHook(killAtFault);
            VirtualConsole console(openFirstWorld + c.keys);
            console.endProcessWhenScriptEnds();
            GameState state;
            state.autosaveSeconds = 0;
            playGame(state);
            std::_Exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed at the point";
        reopenAndLeave();
        EXPECT_EQ(scratch.read("Saves/w.txtsave"), uninterrupted(c.recovered));
        EXPECT_EQ(savesFolder(), (std::vector<std::string>{"saveslist", "saveslist-lock", "w.lock",
                                                           "w.recording", "w.txtsave"}))
            << "nothing set aside";
        expectRecordingGivesTheSave(scratch);
    }
}

TEST(Replay, ARecordingBegunAgainWhileTheJournalIsPendingTakesItsKeys) {
    // The recording damaged (or gone) while the journal holds play: a new
    // one begins from the save, and the keys the journal gives back are its
    // first; the damaged one is kept aside and the player told.
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "gone");
        ScratchDirectory scratch(true);
        makeSavedWorld();
        playAndKill(openFirstWorld + "dddLs");
        if (damaged)
            scratch.write("Saves/w.recording", "vorndale recording 1\ndamaged");
        else
            fs::remove("Saves/w.recording");
        reopenAndLeave(damaged);
        EXPECT_EQ(scratch.read("Saves/w.txtsave"), uninterrupted("dddLs"));
        const RecordingRead read = parseRecording(scratch.read("Saves/w.recording"));
        ASSERT_TRUE(read.contents) << read.refusal;
        EXPECT_TRUE(read.contents->startSave) << "begun from the save";
        EXPECT_EQ(read.contents->entries.size(), 5u) << "with the journal's keys";
        expectRecordingGivesTheSave(scratch);
        int aside = 0;
        for (const std::string& file : savesFolder()) aside += file.starts_with("w.recording.") ? 1 : 0;
        EXPECT_EQ(aside, damaged ? 1 : 0);
    }
}

TEST(Replay, AutosavesInTheBackgroundMoveTheJournalOnAndLoseNothing) {
    const std::vector<ScriptStep> steps = replayScript();
    ScratchDirectory scratch(true);
    makeSavedWorld();
    // Every second of the console's clock (ten frames and a mining bar or
    // two): many autosaves, each in a process of its own, while play goes on.
    playAndKill(openFirstWorld + scriptKeys(steps, 0, steps.size()), {}, 1);
    // An autosave may still be writing (it holds the world's lock): it goes
    // on after the kill, and records itself before its file is in place.
    for (int i = 0; i < 500 && worldOpenElsewhere("w"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::optional<JournalContents> journal = parseJournal(journalText());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(!journal->checkpoints.empty() ||
                journal->entries.size() < static_cast<std::size_t>(scriptEntries(steps, steps.size())))
        << "autosaves recorded themselves, or the journal moved on past them";
    reopenAndLeave();
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), uninterrupted(scriptKeys(steps, 0, steps.size())));
    // The autosaves' records came from their own processes, among the keys.
    expectRecordingGivesTheSave(scratch);
}

TEST(Replay, ANewWorldKilledBeforeItsFirstSaveIsMadeAgainAndReplayed) {
    const std::vector<ScriptStep> steps = replayScript();
    const std::string keys = scriptKeys(steps, 0, 30);
    ScratchDirectory scratch(true);
    // Autosaves off: the world has no save at all when it is killed.
    playAndKill("\rw\r42\r300\r" + keys);
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), "") << "only the dialog's empty file";
    EXPECT_EQ(parseJournal(journalText())->base.kind, JournalBase::Kind::NewWorld);
    // The world list offers it (listed at start), and it is made again.
    reopenAndLeave();
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"w"});
    const std::string recovered = scratch.read("Saves/w.txtsave");
    expectRecordingGivesTheSave(scratch);
    ScratchDirectory reference(true);
    VirtualConsole console("\rw\r42\r300\r" + keys + "\x1B" + exitGame);
    GameState state;
    ASSERT_EQ(playGame(state), 0);
    EXPECT_EQ(recovered, reference.read("Saves/w.txtsave"));
}

TEST(Replay, ANewWorldCannotTakeTheNameOfOneThatLivesInItsJournal) {
    ScratchDirectory scratch(true);
    playAndKill("\rw\r42\r300\rdd");
    VirtualConsole console("\rE"
                           "w\r"
                           "v\r1\r30\r"
                           "\x1B" +
                           exitGame);
    GameState state;
    ASSERT_EQ(playGame(state), 0);
    EXPECT_EQ(readSavesList(), (std::vector<std::string>{"w", "v"}));
    EXPECT_TRUE(readJournalFile(journalPath("w")).exists) << "still waiting to be opened";
}

struct Misfit {
    const char* what;
    // Done to the journal (and the save) of the killed copy.
    std::function<void(ScratchDirectory&)> spoil;
};

TEST(Replay, AJournalThatDoesNotBelongToItsSaveIsKeptAsideNotApplied) {
    const std::vector<ScriptStep> steps = replayScript();
    const std::string keys = scriptKeys(steps, 0, 20);
    const std::vector<Misfit> misfits = {
        {"the save replaced by another world",
         [](ScratchDirectory& scratch) {
             std::string other = scratch.read("Saves/w.txtsave");
             other.replace(other.find("\n42\n"), 4, "\n43\n"); // another seed
             scratch.write("Saves/w.txtsave", other);
         }},
        {"a journal cut short in its header",
         [](ScratchDirectory& scratch) {
             const std::string journal = scratch.read("Saves/w.journal");
             scratch.write("Saves/w.journal", journal.substr(0, journal.find("base") + 12));
         }},
        {"a journal from another world",
         [](ScratchDirectory& scratch) {
             std::string journal = scratch.read("Saves/w.journal");
             journal.replace(journal.find("world w\n"), 8, "world v\n");
             scratch.write("Saves/w.journal", journal);
         }},
        {"a journal of another version of the game",
         [](ScratchDirectory& scratch) {
             std::string journal = scratch.read("Saves/w.journal");
             journal.replace(journal.find("1.2.2"), 5, "1.2.1");
             scratch.write("Saves/w.journal", journal);
         }},
    };
    for (const Misfit& misfit : misfits) {
        SCOPED_TRACE(misfit.what);
        ScratchDirectory scratch(true);
        makeSavedWorld();
        playAndKill(openFirstWorld + keys);
        misfit.spoil(scratch);
        const std::string save = scratch.read("Saves/w.txtsave");
        const std::string journal = scratch.read("Saves/w.journal");
        const std::string recording = scratch.read("Saves/w.recording");
        // The recording holds keys the world opened without: it cannot go
        // on, and is kept aside too.
        reopenAndLeave(true);
        EXPECT_EQ(scratch.read("Saves/w.txtsave"), save) << "opened and saved as it was";
        const std::vector<std::string> files = savesFolder();
        ASSERT_EQ(files.size(), 7u) << ::testing::PrintToString(files);
        EXPECT_TRUE(files[2].starts_with("w.journal.") && files[2].ends_with(".aside")) << files[2];
        EXPECT_EQ(scratch.read("Saves/" + files[2]), journal) << "kept as it was";
        EXPECT_TRUE(files[5].starts_with("w.recording.") && files[5].ends_with(".aside")) << files[5];
        EXPECT_EQ(scratch.read("Saves/" + files[5]), recording) << "kept as it was";
        // The new one begins from the save the world opened from.
        expectRecordingGivesTheSave(scratch);
    }
}

TEST(Replay, AJournalWhoseReplayNeverEndedTwiceIsNotTriedAThirdTime) {
    const std::vector<ScriptStep> steps = replayScript();
    for (const int began : {1, 2}) {
        SCOPED_TRACE(began);
        ScratchDirectory scratch(true);
        makeSavedWorld();
        playAndKill(openFirstWorld + scriptKeys(steps, 0, 12));
        const std::string before = scratch.read("Saves/w.txtsave");
        // Replays that began and were cut off (the second after a cut-off record).
        std::string journal = scratch.read("Saves/w.journal") + "replaying\nk 1";
        if (began == 2) journal += "\nreplaying\n";
        scratch.write("Saves/w.journal", journal);
        // Set aside, the journal's keys are not the world's: nor is the
        // recording that holds them.
        reopenAndLeave(began == 2);
        const std::string after = scratch.read("Saves/w.txtsave");
        if (began == 1)
            EXPECT_EQ(after, uninterrupted(scriptKeys(steps, 0, 12)));
        else
            EXPECT_EQ(after, before) << "opened as saved, the journal kept aside";
    }
}

TEST(Replay, ADamagedEndIsLeftOutAndWhatCameBeforeIsRecovered) {
    const std::vector<ScriptStep> steps = replayScript();
    ScratchDirectory scratch(true);
    makeSavedWorld();
    playAndKill(openFirstWorld + scriptKeys(steps, 0, 12));
    // A power cut in the middle of a write.
    scratch.write("Saves/w.journal", scratch.read("Saves/w.journal") + "k 1");
    reopenAndLeave();
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), uninterrupted(scriptKeys(steps, 0, 12)));
    const std::vector<std::string> files = savesFolder();
    ASSERT_EQ(files.size(), 6u) << ::testing::PrintToString(files);
    EXPECT_TRUE(files[2].ends_with(".aside")) << "the damaged journal is kept for a look";
    // The recording was whole: it goes on, with what was recovered.
    expectRecordingGivesTheSave(scratch);
}

TEST(Replay, TheRecoveryIsSavedAndNeverAppliedTwice) {
    const std::vector<ScriptStep> steps = replayScript();
    ScratchDirectory scratch(true);
    makeSavedWorld();
    playAndKill(openFirstWorld + scriptKeys(steps, 0, 12));
    // Reopened and killed at once, as soon as the recovery is saved and said.
    playAndKill(openFirstWorld);
    const std::optional<JournalContents> journal = parseJournal(journalText());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->entries.empty()) << "the recovered keys are in the save";
    EXPECT_EQ(journal->base.save, identityOfBytes(scratch.read("Saves/w.txtsave")));
    reopenAndLeave();
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), uninterrupted(scriptKeys(steps, 0, 12)));
}

// The player is told why a journal was not used: what stands at its name, or
// that its replays never ended.
TEST(Replay, AJournalSetAsideSaysWhy) {
    JournalBase base;
    base.save = {1234, 0x1111222233334444ULL};
    const GameState game;
    struct Case {
        const char* what;
        std::function<void()> plant;
        int entry;
        fs::file_type keptAs;
    };
    const std::vector<Case> cases = {
        {"a journal whose replay began twice",
         [&] {
             std::ofstream(journalPath("w"))
                 << journalHeader(game.Version, "w", base) << "k 97\nreplaying\nreplaying\n";
         },
         messageEntry::journalReplayedTwice, fs::file_type::regular},
        {"a journal of another save",
         [&] {
             JournalBase other = base;
             other.save.size = 99;
             std::ofstream(journalPath("w")) << journalHeader(game.Version, "w", other) << "k 97\n";
         },
         messageEntry::journalSetAside, fs::file_type::regular},
        {"a folder", [] { fs::create_directory(journalPath("w")); }, messageEntry::journalIsFolder,
         fs::file_type::directory},
        {"a FIFO", [] { ASSERT_EQ(mkfifo(journalPath("w").c_str(), 0644), 0); },
         messageEntry::journalIsSpecialFile, fs::file_type::fifo},
        {"a link", [] { fs::create_symlink("w.txtsave", journalPath("w")); }, messageEntry::journalIsLink,
         fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch(true);
        fs::create_directory("Saves");
        c.plant();
        GameState s;
        s.text = englishText();
        s.mode = false;
        s.worldName = "w";
        s.worldDirectory = saveFilePath("w");
        std::optional<World> world = tryAllocateWorld(3);
        ASSERT_TRUE(world);
        Journal journal;
        VirtualConsole console;
        console.setTerminalSize(240, 40);
        // The message waits for a key; the script has none.
        EXPECT_THROW(startWorldJournal(s, *world, base, journal, [](const std::vector<RecordedInput>&) {}),
                     TerminationRequest);
        journal.close();
        std::string shown;
        for (int y = 0; y < 10; ++y) shown += console.row(y) + '\n';
        EXPECT_NE(shown.find(s.text[c.entry] + " Saves/w.journal."), std::string::npos) << shown;
        for (const int other : {messageEntry::journalSetAside, messageEntry::journalReplayedTwice,
                                messageEntry::journalIsFolder, messageEntry::journalIsSpecialFile,
                                messageEntry::journalIsLink}) {
            if (other == c.entry) continue;
            EXPECT_EQ(shown.find(s.text[other]), std::string::npos) << other;
        }
        // Kept as it was, beside the fresh journal.
        bool kept = false;
        for (const auto& entry : fs::directory_iterator("Saves")) {
            if (entry.path().filename().string().ends_with(".aside"))
                kept = fs::symlink_status(entry.path()).type() == c.keptAs;
        }
        EXPECT_TRUE(kept);
        EXPECT_EQ(fs::symlink_status(journalPath("w")).type(), fs::file_type::regular);
    }
}

} // namespace
