// The journal of keys with the real game in a real terminal (tmux): a
// session of several hundred keys, the game killed with SIGKILL at several
// points of it (between keys, and while a block breaks), started again and
// the world opened; what it recovers and saves must be byte for byte what an
// uninterrupted run of every key sent so far saves. The Linux build here;
// the Windows build under Wine in windows_test.cpp, through the same
// driver.
#include "replay_e2e.h"

#include "persistence/recording.h"

#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The keys of one step at the terminal: typed as they are, Enter for "\r".
void typeKeys(const TerminalSession& session, const std::string& keys) {
    std::size_t start = 0;
    while (start < keys.size()) {
        const std::size_t enter = keys.find('\r', start);
        const std::string chunk = keys.substr(start, enter == std::string::npos ? enter : enter - start);
        if (!chunk.empty()) session.type(chunk);
        if (enter == std::string::npos) break;
        session.send("Enter");
        start = enter + 1;
    }
}

std::size_t journalEntriesNow(const ScratchDirectory& scratch) {
    return journalEntriesIn(scratch.read("Saves/w.journal"));
}

bool waitForJournal(const ScratchDirectory& scratch, std::size_t entries, int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (journalEntriesNow(scratch) == entries) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The world's recording, its whole history, played by the game to its end.
void expectRecordingGives(const GameUnderTest& game, const ScratchDirectory& scratch,
                          const std::string& save) {
    if (!game.replayCommand) return;
    std::filesystem::remove(scratch.path() / "replayed.txtsave");
    const std::string said = runCommand("cd '" + scratch.path().string() + "' && { " + game.replayCommand() +
                                        "; } 2>&1; echo \"exit $?\"");
    EXPECT_TRUE(said.ends_with("exit 0\n")) << "the recording is played to its end: " << said;
    EXPECT_TRUE(withLineFeeds(scratch.read("replayed.txtsave")) == save)
        << "the recording played to its end differs from an uninterrupted run of the same keys";
}

} // namespace

void killAndRecoverThroughTheScript(const GameUnderTest& game, const std::vector<KillPoint>& kills) {
    const std::vector<ScriptStep> steps = replayScript();
    ScratchDirectory scratch(true);
    auto session = std::make_unique<TerminalSession>(game.command(), 100, 45);
    ASSERT_TRUE(session->waitFor("Settings", game.startTimeoutMs)) << session->screen();
    if (game.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(game.settleMs));
    typeKeys(*session, "\rw\r42\r300\r");
    ASSERT_TRUE(session->waitFor("Walking mode", 30000)) << session->screen();
    std::string sent;
    std::size_t entries = 0; // since the world was opened
    std::size_t nextKill = 0;
    for (std::size_t step = 0; step < steps.size() && nextKill < kills.size(); ++step) {
        typeKeys(*session, steps[step].keys);
        entries += static_cast<std::size_t>(steps[step].entries);
        ASSERT_TRUE(waitForJournal(scratch, entries))
            << "step " << step << ": the journal holds " << journalEntriesNow(scratch) << " entries, not "
            << entries << "\n"
            << session->screen();
        sent += steps[step].keys;
        const bool kill = kills[nextKill].afterStep == step;
        // Keys sent while a block breaks are dropped, as a held key's are:
        // a player waits for the block (here: unless the game is killed in
        // the middle of it).
        if (steps[step].mines && !kill) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (!kill) continue;
        SCOPED_TRACE("killed after step " + std::to_string(step));
        ++nextKill;
        runCommand("kill -KILL $(cat '" + (scratch.path() / "pid").string() + "')");
        session.reset();
        // Every key up to the kill is in the recording too.
        expectRecordingGives(game, scratch, uninterruptedScriptSave(sent));
        // Started again: the world is in the list (even one never saved
        // before), opened, its journal replayed and saved.
        session = std::make_unique<TerminalSession>(game.command(), 100, 45);
        ASSERT_TRUE(session->waitFor("Settings", game.startTimeoutMs)) << session->screen();
        if (game.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(game.settleMs));
        session->send("Enter");
        ASSERT_TRUE(session->waitFor("-w-")) << session->screen();
        session->send("Enter");
        ASSERT_TRUE(
            session->waitFor("Keys of play recovered from the journal: " + std::to_string(entries), 30000))
            << session->screen();
        EXPECT_TRUE(session->waitFor("The world is saved with them.")) << session->screen();
        // (Line ends as the game's platform writes them.)
        EXPECT_TRUE(withLineFeeds(scratch.read("Saves/w.txtsave")) == uninterruptedScriptSave(sent))
            << "the recovered world differs from an uninterrupted run of the same keys";
        session->send("Space");
        ASSERT_TRUE(session->waitFor(" mode", 10000)) << session->screen();
        entries = 0;
        ASSERT_TRUE(waitForJournal(scratch, 0)) << "the journal goes on from the recovered save";
    }
    session->send("Escape");
    ASSERT_TRUE(session->waitFor("Settings", 30000)) << session->screen();
    EXPECT_FALSE(fs::exists(scratch.path() / "Saves/w.journal")) << "the leaving save holds everything";
    EXPECT_TRUE(withLineFeeds(scratch.read("Saves/w.txtsave")) == uninterruptedScriptSave(sent));
    expectRecordingGives(game, scratch, uninterruptedScriptSave(sent));
}

namespace {

TEST(ReplayEndToEnd, KilledAtATerminalTheGameLosesNoKey) {
    const std::vector<ScriptStep> steps = replayScript();
    // The first kill finds a world never saved (autosaves are off): it is
    // made again from its seed. The others find the save the last recovery
    // wrote. One lands while a block of stone breaks.
    std::size_t stone = 0;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].mines && steps[i].keys == "d") stone = i;
    ASSERT_GT(stone, 30u);
    killAndRecoverThroughTheScript(
        {[] { return "sh -c 'echo $$ > pid; exec " + std::string(VORNDALE_BINARY) + " --autosave 0'"; },
         10000, 0,
         [] {
             return std::string(VORNDALE_BINARY) + " --replay Saves/w.recording --to-save replayed.txtsave";
         }},
        {{9}, {30}, {stone}, {64}, {steps.size() - 1}});
}

} // namespace

namespace {

// The X the play screen's header shows.
std::string columnShown(const TerminalSession& session) {
    const std::string screen = session.screen();
    const auto at = screen.find("X: ");
    return at == std::string::npos ? "" : screen.substr(at + 3, screen.find(' ', at + 3) - at - 3);
}

bool waitForColumn(const TerminalSession& session, const std::string& column, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (columnShown(session) == column) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ReplayEndToEnd, WatchingARecordingPausesStepsSpeedsUpAndEnds) {
    ScratchDirectory scratch(true);
    // Ten steps right on the flat sand of the script's world, recorded a
    // second apart.
    scratch.write("keys", "\rw\r42\r300\rdddddddddd\x1Bw\r");
    runCommand("cd '" + scratch.path().string() + "' && '" + std::string(VORNDALE_BINARY) +
               "' --autosave 0 < keys > /dev/null 2>&1");
    const RecordingRead read = parseRecording(scratch.read("Saves/w.recording"));
    ASSERT_TRUE(read.contents) << read.refusal;
    ASSERT_EQ(read.contents->entries.size(), 10u);
    std::string paced = scratch.read("Saves/w.recording");
    paced = paced.substr(0, paced.find("\nk ") + 1);
    for (RecordedEntry entry : read.contents->entries) {
        entry.milliseconds = 1000;
        paced += recordingEntryText(entry);
    }
    scratch.write("paced.recording", paced);
    const auto savesBefore = runCommand("ls -l --time-style=full-iso Saves");

    TerminalSession session("'" + std::string(VORNDALE_BINARY) +
                            "' --replay paced.recording; echo \"exit $?\" > status");
    ASSERT_TRUE(session.waitFor("Walking mode", 15000)) << session.screen();
    const int start = std::stoi(columnShown(session));
    // Paused after the first step: the world stands still.
    ASSERT_TRUE(waitForColumn(session, std::to_string(start + 1), 3000)) << session.screen();
    session.send("Space");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(columnShown(session), std::to_string(start + 1)) << "paused";
    // One step.
    session.type(".");
    EXPECT_TRUE(waitForColumn(session, std::to_string(start + 2), 2000)) << "a step while paused";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(columnShown(session), std::to_string(start + 2)) << "still paused after the step";
    // On again, eight times as fast: the eight steps left take a second, not eight.
    session.type("+++");
    session.send("Space");
    EXPECT_TRUE(waitForColumn(session, std::to_string(start + 10), 5000)) << session.screen();
    // The end stays until q.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(scratch.path() / "status")) << "the last frame waits for a key";
    session.type("q");
    EXPECT_EQ(waitForFile((scratch.path() / "status").string()), "exit 0");
    EXPECT_EQ(runCommand("ls -l --time-style=full-iso Saves"), savesBefore) << "nothing written to Saves/";
}

// Watched and filmed in the language asked for, as play is: a German cast
// names the modes in German; a language without its file is refused before
// anything is played.
TEST(ReplayEndToEnd, ACastIsInTheLanguageAskedFor) {
    ScratchDirectory scratch(true);
    const std::string game = "'" + std::string(VORNDALE_BINARY) + "' --replay '" +
                             std::string(VORNDALE_SOURCE_DIR) + "/tests/recordings/session.recording' ";
    runCommand(game + "--cast german.cast --language=Deutsch");
    const std::string german = scratch.read("german.cast");
    EXPECT_NE(german.find("Laufmodus"), std::string::npos);
    EXPECT_EQ(german.find("Walking mode"), std::string::npos);
    runCommand(game + "--cast english.cast");
    EXPECT_NE(scratch.read("english.cast").find("Walking mode"), std::string::npos);
    EXPECT_EQ(
        runCommand(game + "--cast none.cast --language=Klingon 2>&1; echo \"exit $?\""),
        "vorndale: there is no language file Languages/Klingon.txt (the game comes with English, Polski and "
        "Deutsch)\nexit 2\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "none.cast"));
}

} // namespace
