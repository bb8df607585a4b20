/*
 * Runs the built game through a shell, mostly inside a TerminalSession, sends it keys or signals
 * and checks what it leaves behind: exit status, terminal settings and save files. The shell
 * command writes small files such as pid, status and after, which the tests read back with
 * waitForFile. All these names are relative, so a ScratchDirectory is made before each launch.
 * Game and test run side by side, so most keys are sent only after waitFor has seen the screen
 * that expects them.
 */
#include "terminal_session.h"
#include "test_support.h"

#include "core/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

namespace {

const std::string binary = VORNDALE_BINARY;

TEST(EndToEnd, ExitFromTheMainMenuRestoresTheTerminal) {
    ScratchDirectory scratch(true);
    // The status is written straight after the game, because the second stty would replace $? with
    // its own result.
    TerminalSession session("stty -g > before; " + binary + "; echo $? > status; stty -g > after");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("s");
    session.send("s");
    session.send("s");
    ASSERT_TRUE(session.waitFor("> Exit <")) << session.screen();
    session.send("Enter");
    EXPECT_EQ(waitForFile("status"), "0");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    EXPECT_TRUE(std::filesystem::is_directory("Saves"));
}

TEST(EndToEnd, ClosedInputEndsTheProgramAtOnce) {
    ScratchDirectory scratch(true);
    // With /dev/null as input the first read meets end of file. timeout would give 124 after 20
    // seconds, so "0" shows the game ended by itself.
    const std::string output = runCommand("timeout 20 " + binary + " < /dev/null > /dev/null; echo $?");
    EXPECT_EQ(output, "0\n");
}

TEST(EndToEnd, TerminationSignalRestoresTheTerminal) {
    // A hang-up draws nothing more, but still puts the line settings back.
    for (const auto& [signal, status] :
         {std::pair<std::string, std::string>{"TERM", "143"}, {"QUIT", "131"}, {"HUP", "129"}}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch(true);
        // exec lets the game take over the inner shell's process, so the number in pid is the
        // game's own. The outer shell is not signalled and lives on to write status and after.
        TerminalSession session("stty -g > before; sh -c 'echo $$ > pid; exec " + binary +
                                "'; echo $? > status; stty -g > after");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        runCommand("kill -" + signal + " $(cat pid)");
        // A shell reports a death by signal as 128 plus the signal's number: TERM is 15 and gives
        // 143, QUIT 3 gives 131, HUP 1 gives 129.
        EXPECT_EQ(waitForFile("status"), status);
        EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    }
}

} // namespace

namespace {

// The block id at column x of a save file's grid row y.
int savedCell(const std::string& file, int x, int y) {
    std::istringstream in(file);
    // The width comes before the grid and must be taken off first, or it would be read as the
    // first block id.
    int width = 0;
    in >> width;
    int row = 0;
    int column = 0;
    int token = 0;
    while (in >> token) {
        if (token == -1000) {
            ++row;
            column = 0;
            continue;
        }
        int count = 1;
        // 999 and 4 stand for one cell each and carry no length; any other id is followed by the
        // length of its run. In "999 0 58 999 -1000" the first 999 is column 0 and the run of 0
        // covers columns 1 to 58, so x = 20 gives 0.
        if (token != 999 && token != 4) in >> count;
        if (row == y && x >= column && x < column + count) return token;
        column += count;
    }
    // The cell was not found. The value is neither 0 nor positive, so it fails both the check for
    // air and the check for a block.
    return -9999;
}

std::string headerLine(const std::string& screen) {
    const auto start = screen.find("X: ");
    // If no newline follows, the count is huge and substr stops at the end of the screen.
    return start == std::string::npos ? "" : screen.substr(start, screen.find('\n', start) - start);
}

TEST(EndToEnd, MineMoveThroughTheInventoryPlaceLeaveAndLoadAgain) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; " + binary + "; echo $? > status; stty -g > after", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("e2e");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Seed")) << session.screen();
    session.type("42");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.type("60");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
    // The starting position as drawn, compared again after the jump and after loading.
    const std::string start = headerLine(session.screen());

    // Mining mode, mine the block below (the player drops into the hole).
    session.send("L");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    session.send("s");
    ASSERT_TRUE(session.waitFor("|  1 |")) << session.screen();
    // Through the inventory menu and back.
    session.send("e");
    ASSERT_TRUE(session.waitFor("+----+----+----+")) << session.screen();
    session.send("E");
    // Building mode: jump out of the hole and put the block back under the player.
    session.send("L");
    ASSERT_TRUE(session.waitFor("Building mode")) << session.screen();
    session.send("w");
    // The block may be placed only once the player is back at the start, with the hole underneath.
    ASSERT_TRUE(session.waitFor(start)) << session.screen() << "\nexpected " << start;
    session.send("s");
    ASSERT_TRUE(session.waitFor("|    |")) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();

    const std::string saved = scratch.read("Saves/e2e.txtsave");
    // An empty line ends the grid; skipping both newlines leaves the player's position as the next
    // two numbers.
    std::istringstream tail(saved.substr(saved.find("\n\n") + 2));
    int PosX = 0;
    int PosY = 0;
    tail >> PosX >> PosY;
    // Rows count downwards, so PosY + 1 is the cell underfoot.
    EXPECT_GT(savedCell(saved, PosX, PosY + 1), 0) << "the block is back under the player";
    EXPECT_EQ(savedCell(saved, PosX, PosY), 0);

    // Load it again: same place, same ground.
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("e2e")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Building mode")) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), start);
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    // Loading and leaving without a move must write the same bytes, so anything lost or changed by
    // a load shows up here.
    EXPECT_EQ(scratch.read("Saves/e2e.txtsave"), saved);
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status"), "0");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
}

} // namespace

namespace {

// From the first main menu to play in a new world of seed 5.
void createWorld(const TerminalSession& session, const std::string& name, const std::string& width) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type(name);
    session.send("Enter");
    session.type("5");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.type(width);
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
}

TEST(EndToEnd, SignalsDuringPlaySaveTheWorldFirst) {
    for (const auto& [signal, status] : {std::pair<std::string, std::string>{"TERM", "143"},
                                         {"HUP", "129"},
                                         {"INT", "130"},
                                         {"QUIT", "131"}}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch(true);
        TerminalSession session("sh -c 'echo $$ > pid; exec " + binary + "'; echo $? > status");
        ASSERT_NO_FATAL_FAILURE(createWorld(session, "kept", "30"));
        session.send("d");
        runCommand("kill -" + signal + " $(cat pid)");
        EXPECT_EQ(waitForFile("status"), status);
        // The list puts a newline before each name, so a single world reads "\nkept".
        EXPECT_EQ(scratch.read("Saves/saveslist"), "\nkept");
        EXPECT_EQ(scratch.read("Saves/kept.txtsave").substr(0, 3), "30\n");
    }
}

} // namespace

namespace {

TEST(EndToEnd, ASaveThatFailsAsTheGameEndsIsReportedAfterTheTerminalIsBack) {
    ScratchDirectory scratch(true);
    // A folder where the temporary save file must go: the write fails, even for root.
    std::filesystem::create_directories("Saves/kept.txtsave.tmp");
    // Errors go to a file of their own, apart from the screen drawing.
    TerminalSession session("stty -g > before; " + binary + " 2> err; echo $? > status; stty -g > after");
    ASSERT_NO_FATAL_FAILURE(createWorld(session, "kept", "30"));
    // Ctrl-\\ is the one keystroke that used to end the game unsaved.
    session.send("C-\\\\");
    // The failed save decides the status, not the 131 of a plain QUIT.
    EXPECT_EQ(waitForFile("status"), std::to_string(exitStatusSaveFailed));
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    const std::string error = waitForFile("err");
    EXPECT_NE(error.find("vorndale: the world \"kept\" could not be saved"), std::string::npos) << error;
}

} // namespace

namespace {

// A world wide enough that generating and saving it take a noticeable time,
// so that the signal comes while the game is busy and reads no keys.
TEST(EndToEnd, SignalsWhileGeneratingOrSavingEndWithTheWorldSaved) {
    // QUIT is sent while the world is generated; TERM comes after Escape, while it is saved.
    for (const auto& [signal, escapeFirst, status] :
         {std::tuple<std::string, bool, std::string>{"QUIT", false, "131"}, {"TERM", true, "143"}}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch(true);
        TerminalSession session("stty -g > before; sh -c 'echo $$ > pid; exec " + binary +
                                "'; echo $? > status; stty -g > after");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        session.send("Enter");
        ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
        session.type("wide");
        session.send("Enter");
        session.type("5");
        session.send("Enter");
        ASSERT_TRUE(session.waitFor("World width")) << session.screen();
        session.type("300000");
        session.send("Enter");
        if (escapeFirst) {
            ASSERT_TRUE(session.waitFor("Walking mode", 60000)) << session.screen();
            session.send("Escape");
        }
        // The short sleep gives the game time to start the long work before the signal arrives.
        runCommand("sleep 0.1; kill -" + signal + " $(cat pid)");
        EXPECT_EQ(waitForFile("status", 120000), status);
        EXPECT_EQ(waitForFile("after"), waitForFile("before"));
        EXPECT_EQ(scratch.read("Saves/saveslist"), "\nwide");
        const std::string saved = scratch.read("Saves/wide.txtsave");
        EXPECT_EQ(saved.substr(0, 7), "300000\n");
        // A save cut short would have fewer line ends, even with the right width at its start.
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 353) << "a complete save file";
    }
}

} // namespace
