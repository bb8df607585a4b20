// The Windows build played under Wine in a real terminal (tmux): the same
// keys give the same save file as the Linux build, a Linux save loads on
// Windows, and the console shows the game's colours. Built when CMake is
// given VORNDALE_WINDOWS_BUILD (scripts/test does); WINEPREFIX comes from
// the environment.
#include "replay_e2e.h"
#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
const std::string windowsBuild = VORNDALE_WINDOWS_BUILD;
const std::string linuxBinary = VORNDALE_BINARY;

// The Windows path Wine gives a Linux one (its drive Z: is the root).
std::string winePath(const fs::path& path) {
    std::string windows = "Z:" + path.string();
    for (char& ch : windows)
        if (ch == '/') ch = '\\';
    return windows;
}

// A shell command that runs a Windows program of the build under Wine with
// its worlds in the working directory; a crash ends it with a failure.
std::string underWine(const std::string& program, const std::string& arguments = "") {
    return "env WINEDEBUG=-all WINEDLLOVERRIDES='winedbg.exe=d' VORNDALE_DATA_DIR='" +
           winePath(fs::current_path()) + "' wine '" + windowsBuild + "/" + program + "' " + arguments;
}

void requireWindowsBuild() {
    ASSERT_TRUE(fs::exists(windowsBuild + "/vorndale.exe")) << windowsBuild << " has no vorndale.exe";
}

// The same keys, played by the Linux build from a pipe, in `folder`.
std::string linuxSave(const fs::path& folder, const std::string& keys, const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder / "keys", std::ios::binary) << keys;
    runCommand("cd '" + folder.string() + "' && VORNDALE_DATA_DIR=. '" + linuxBinary +
               "' --autosave 0 < keys > /dev/null 2>&1");
    std::ifstream file(folder / "Saves" / (name + ".txtsave"), std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Under Wine a key pressed in the first moments after the console comes up
// is lost (Wine's console is still switching its terminal over); a player
// never presses one that early, a test would.
void letTheConsoleSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

std::string headerLine(const std::string& screen) {
    const auto start = screen.find("X: ");
    return start == std::string::npos ? "" : screen.substr(start, screen.find('\n', start) - start);
}

TEST(WindowsBuild, PlaysInTheConsoleAndSavesTheSameBytesAsLinux) {
    if (windowsBuild.empty()) GTEST_SKIP() << "no Windows build was given (VORNDALE_WINDOWS_BUILD)";
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    TerminalSession session(underWine("vorndale.exe", "--autosave 0") + "; echo $? > status", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings", 60000)) << session.screen();
    EXPECT_TRUE(session.waitFor("> Play <")) << session.screen();
    letTheConsoleSettle();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("win");
    session.send("Enter");
    session.type("42");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.type("60");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Walking mode", 30000)) << session.screen();
    // Mining the block below, through the inventory and back, two steps.
    session.send("L");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    session.send("s");
    ASSERT_TRUE(session.waitFor("|  1 |")) << session.screen();
    session.send("e");
    ASSERT_TRUE(session.waitFor("+----+----+----+")) << session.screen();
    // One key at a time: keys typed while a block breaks are dropped, and
    // the Linux run below gets each of them.
    for (const char* key : {"E", "d", "d"}) {
        session.send(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings", 30000)) << session.screen();
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status", 30000), "0");
    const std::string windowsSave = scratch.read("Saves/win.txtsave");
    ASSERT_FALSE(windowsSave.empty());
    // Windows text: every line ends in CR LF, the saves list's too.
    EXPECT_TRUE(everyLineBreakIsCrLf(windowsSave));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\r\nwin");
    const std::string linux = linuxSave(scratch.path() / "linux", "\rwin\r42\r60\rLseEdd\x1bw\r", "win");
    EXPECT_EQ(linux.find('\r'), std::string::npos);
    EXPECT_TRUE(withLineFeeds(windowsSave) == linux) << "the Windows and Linux saves hold different worlds";
}

TEST(WindowsBuild, KilledInTheConsoleTheGameLosesNoKey) {
    if (windowsBuild.empty()) GTEST_SKIP() << "no Windows build was given (VORNDALE_WINDOWS_BUILD)";
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    const std::vector<ScriptStep> steps = replayScript();
    // The Windows process under Wine is the shell's own (exec all the way
    // down), so the kill lands on the game itself, as Task Manager's would.
    killAndRecoverThroughTheScript(
        {[] { return "echo $$ > pid; exec " + underWine("vorndale.exe", "--autosave 0"); }, 60000, 700},
        {{9}, {45}, {steps.size() - 1}});
}

TEST(WindowsBuild, ALinuxSaveLoadsAndSavesAgainOnWindows) {
    if (windowsBuild.empty()) GTEST_SKIP() << "no Windows build was given (VORNDALE_WINDOWS_BUILD)";
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    const std::string linux = linuxSave(scratch.path(), "\rlin\r7\r80\rdddLs\x1bw\r", "lin");
    ASSERT_FALSE(linux.empty());
    std::istringstream tail(linux.substr(linux.find("\n\n") + 2));
    int PosX = 0;
    int PosY = 0;
    tail >> PosX >> PosY;
    TerminalSession session(underWine("vorndale.exe", "--autosave 0") + "; echo $? > status", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings", 60000)) << session.screen();
    letTheConsoleSettle();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("lin")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Mining mode", 30000)) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), "X: " + std::to_string(PosX) + "  Y:" + std::to_string(PosY));
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings", 30000)) << session.screen();
    const std::string windowsSave = scratch.read("Saves/lin.txtsave");
    EXPECT_TRUE(everyLineBreakIsCrLf(windowsSave)) << "written back in Windows text";
    EXPECT_TRUE(withLineFeeds(windowsSave) == linux) << "loaded and saved again, the world is the same";
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status", 30000), "0");
    // And back: the Windows save loads on Linux and is written with LF.
    runCommand("cd '" + scratch.path().string() + "' && printf '\\r\\r\\033w\\r' | VORNDALE_DATA_DIR=. '" +
               linuxBinary + "' --autosave 0 > /dev/null 2>&1");
    EXPECT_TRUE(scratch.read("Saves/lin.txtsave") == linux)
        << "loaded on Linux and saved again: LF, the same world";
}

TEST(WindowsBuild, TheConsoleShowsTheGamesColoursAndReadsItsKeys) {
    if (windowsBuild.empty()) GTEST_SKIP() << "no Windows build was given (VORNDALE_WINDOWS_BUILD)";
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    // Wine shows colour 7 on 0 as the terminal's own defaults, so the colours
    // are read back from the console's buffer, inside Wine, by a test of the
    // Windows build that needs a console to run in.
    TerminalSession session(underWine("tests/windows/vorndale_windows_tests.exe",
                                      "'--gtest_filter=WindowsConsole.*' '--gtest_output=xml:" +
                                          winePath(scratch.path() / "result.xml") + "'") +
                                "; echo $? > status",
                            100, 45);
    EXPECT_EQ(waitForFile("status", 60000), "0") << session.screen();
    const std::string result = scratch.read("result.xml");
    // The colours of the main menu; keys, and a resize that repaints.
    EXPECT_NE(result.find("tests=\"2\" failures=\"0\""), std::string::npos) << result;
    EXPECT_NE(result.find("skipped=\"0\""), std::string::npos) << "they ran in a console: " << result;
}

} // namespace
