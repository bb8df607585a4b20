// The Windows build played under Wine in a real terminal (tmux): the same
// keys give the same save file as the Linux build, a Linux save loads on
// Windows, and the console shows the game's colours. Built when CMake is
// given VORNDALE_WINDOWS_BUILD (scripts/test does); WINEPREFIX comes from
// the environment.
#include "replay_e2e.h"
#include "terminal_session.h"
#include "test_support.h"
#include "wide_rounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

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

// This file is built only with a Windows build to play (VORNDALE_WINDOWS_BUILD):
// a build that is not there fails, never skips.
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
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    TerminalSession session(underWine("vorndale.exe", "--autosave 0") + "; echo $? > status", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings", 60000)) << session.screen();
    EXPECT_TRUE(session.waitFor("> Play <")) << session.screen();
    letTheConsoleSettle();
    ASSERT_EQ(createWorld(session, "win", "60", "42", 30000), "");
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

class WindowsWideWorlds : public OnProcessors {};

TEST_P(WindowsWideWorlds, SaveAndOpenWithoutAHang) {
    // Where the writer's helpers once missed their wake-ups: on two or more
    // processors a save of 2048 columns or more froze.
    if (processors().empty()) GTEST_SKIP() << "this machine has fewer processors";
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    saveAndOpenWideWorlds(
        processors(), [] { return underWine("vorndale.exe"); },
        [](const std::string& save) {
            EXPECT_TRUE(everyLineBreakIsCrLf(save));
            return withLineFeeds(save);
        });
}

INSTANTIATE_TEST_SUITE_P(Processors, WindowsWideWorlds, ::testing::Values(1, 2, 4, 0), processorsName);

TEST(WindowsBuild, TheZipUnpacksToTheGamesOwnFolderAndPlaysFromThere) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    runCommand("cd '" + windowsBuild + "' && cpack -G ZIP -B '" + scratch.path().string() +
               "/package' > /dev/null 2>&1 && cd '" + scratch.path().string() +
               "' && unzip -q package/vorndale-*-windows-x86_64.zip -d unpacked");
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "unpacked"))
        top.push_back(entry.path().filename().string());
    ASSERT_EQ(top.size(), 1u) << "one folder at the top of the zip";
    const fs::path folder = scratch.path() / "unpacked" / top.front();
    EXPECT_TRUE(top.front().starts_with("vorndale-")) << top.front();
    for (const char* file :
         {"vorndale.exe", "README.txt", "Languages/English.txt", "Structures/tree1.txtstruct"})
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    const std::string readme = scratch.read("unpacked/" + top.front() + "/README.txt");
    EXPECT_NE(readme.find("vorndale.exe"), std::string::npos) << "how to start";
    EXPECT_NE(readme.find("%APPDATA%\\Vorndale\\Saves"), std::string::npos) << "where worlds are kept";
    // Played from the unpacked folder: its own language and tree files.
    scratch.write("keys", "\nzip\n5\n60\nd\x1bw\n");
    EXPECT_EQ(runCommand("env WINEDEBUG=-all WINEDLLOVERRIDES='winedbg.exe=d' VORNDALE_DATA_DIR='" +
                         winePath(scratch.path()) + "' timeout 120 wine '" +
                         (folder / "vorndale.exe").string() +
                         "' --autosave 0 < keys > /dev/null 2>&1; echo $?"),
              "0\n");
    EXPECT_TRUE(everyLineBreakIsCrLf(scratch.read("Saves/zip.txtsave")));
}

TEST(WindowsBuild, KilledInTheConsoleTheGameLosesNoKey) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    const std::vector<ScriptStep> steps = replayScript();
    // The Windows process under Wine is the shell's own (exec all the way
    // down), so the kill lands on the game itself, as Task Manager's would.
    killAndRecoverThroughTheScript(
        {[] { return "echo $$ > pid; exec " + underWine("vorndale.exe", "--autosave 0"); }, 60000, 700,
         // The Windows build's recording, played by the Windows build and by
         // the Linux build: the same world, line endings made alike.
         [] {
             return underWine("vorndale.exe", "--replay Saves/w.recording --to-save replayed.txtsave") +
                    " && tr -d '\\r' < replayed.txtsave > on-windows.txtsave && '" + linuxBinary +
                    "' --replay Saves/w.recording --to-save on-linux.txtsave && cmp on-windows.txtsave "
                    "on-linux.txtsave";
         }},
        {{9}, {45}, {steps.size() - 1}});
}

TEST(WindowsBuild, ALinuxRecordingPlaysToTheSameWorldOnWindows) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    const std::string linux = linuxSave(scratch.path(), "\rlin\r7\r80\rdddLsdKT40\r9\rEKE\x1bw\r", "lin");
    ASSERT_FALSE(linux.empty());
    const std::string said =
        runCommand(underWine("vorndale.exe", "--replay Saves/lin.recording --to-save on-windows.txtsave") +
                   " 2>&1; echo \"exit $?\"");
    EXPECT_TRUE(said.ends_with("exit 0\n")) << said;
    const std::string windowsSave = scratch.read("on-windows.txtsave");
    EXPECT_TRUE(everyLineBreakIsCrLf(windowsSave)) << "written in Windows text";
    EXPECT_TRUE(withLineFeeds(windowsSave) == linux)
        << "the Linux recording gives the Linux world on Windows";
}

TEST(WindowsBuild, EveryRecordingOfTheLibraryGivesItsWorld) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    int played = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(VORNDALE_SOURCE_DIR) / "tests/recordings")) {
        if (entry.path().extension() != ".recording") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++played;
        fs::copy_file(entry.path(), scratch.path() / "given.recording", fs::copy_options::overwrite_existing);
        fs::remove(scratch.path() / "replayed.txtsave");
        const std::string said =
            runCommand(underWine("vorndale.exe", "--replay given.recording --to-save replayed.txtsave") +
                       " 2>&1; echo \"exit $?\"");
        EXPECT_TRUE(said.ends_with("exit 0\n")) << said;
        fs::path expected = entry.path();
        expected.replace_extension(".txtsave");
        std::ifstream file(expected, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        EXPECT_TRUE(withLineFeeds(scratch.read("replayed.txtsave")) == withLineFeeds(text.str()))
            << "the world differs from the save kept beside the recording";
    }
    EXPECT_GE(played, 2);
}

TEST(WindowsBuild, EveryHostileRecordingIsRefusedWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    int refused = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(VORNDALE_SOURCE_DIR) / "tests/fuzz/recording_regressions")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++refused;
        fs::copy_file(entry.path(), scratch.path() / "given.recording", fs::copy_options::overwrite_existing);
        const std::string said =
            runCommand(underWine("vorndale.exe", "--replay given.recording --to-save replayed.txtsave") +
                       " 2>&1; echo \"exit $?\"");
        EXPECT_TRUE(said.starts_with("vorndale: given.recording: ")) << said;
        EXPECT_TRUE(said.ends_with("\nexit 1\n")) << said;
        EXPECT_FALSE(fs::exists(scratch.path() / "replayed.txtsave"));
        EXPECT_FALSE(fs::exists(scratch.path() / "replayed.txtsave.checking"));
    }
    EXPECT_GE(refused, 3);
}

TEST(WindowsBuild, ALinuxSaveLoadsAndSavesAgainOnWindows) {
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
    // To the next action mode and back: the world is as it was loaded, but
    // changed meanwhile, so leaving writes it again (an unchanged world is
    // left without a write).
    session.send("L");
    ASSERT_TRUE(session.waitFor("Building mode", 30000)) << session.screen();
    session.send("K");
    ASSERT_TRUE(session.waitFor("Mining mode", 30000)) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings", 30000)) << session.screen();
    const std::string windowsSave = scratch.read("Saves/lin.txtsave");
    EXPECT_TRUE(everyLineBreakIsCrLf(windowsSave)) << "written back in Windows text";
    EXPECT_TRUE(withLineFeeds(windowsSave) == linux) << "loaded and saved again, the world is the same";
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status", 30000), "0");
    // And back: the Windows save loads on Linux and is written with LF.
    runCommand("cd '" + scratch.path().string() + "' && printf '\\r\\rLK\\033w\\r' | VORNDALE_DATA_DIR=. '" +
               linuxBinary + "' --autosave 0 > /dev/null 2>&1");
    EXPECT_TRUE(scratch.read("Saves/lin.txtsave") == linux)
        << "loaded on Linux and saved again: LF, the same world";
}

TEST(WindowsBuild, TheConsoleShowsTheGamesColoursAndReadsItsKeys) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    // Wine shows colour 7 on 0 as the terminal's own defaults, so the colours
    // are read back from the console's buffer, inside Wine, by a test of the
    // Windows build that needs a console to run in.
    const std::string command = underWine("tests/vorndale_windows_tests.exe",
                                          "'--gtest_filter=WindowsConsole.*' '--gtest_output=xml:" +
                                              winePath(scratch.path() / "result.xml") + "'") +
                                "; echo $? > status";
    std::string result;
    // Now and then (on a busy machine) Wine starts the program without
    // attaching the terminal as its console, and the tests skip themselves
    // before looking at anything: that start is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::filesystem::remove("status");
        TerminalSession session(command, 100, 45);
        EXPECT_EQ(waitForFile("status", 60000), "0") << session.screen();
        result = scratch.read("result.xml");
        if (result.find("skipped=\"2\"") == std::string::npos) break;
    }
    // The colours of the main menu; keys, and a resize that repaints.
    EXPECT_NE(result.find("tests=\"2\" failures=\"0\""), std::string::npos) << result;
    EXPECT_NE(result.find("skipped=\"0\""), std::string::npos) << "they ran in a console: " << result;
}

// ---- A real console window: wineconsole on a display of its own (Xvfb) --

// An X display of its own for the life of the object, 1600 x 1200.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        // Xvfb picks a display number no other server has, and says which.
        runCommand(
            "Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> xvfb.display > /dev/null 2>&1 & "
            "echo $! > xvfb.pid");
        for (int i = 0; i < 100 && number_ < 0; ++i) {
            std::ifstream file("xvfb.display");
            if (!(file >> number_)) number_ = -1;
            if (number_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int i = 0; i < 100 && number_ >= 0 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~VirtualDisplay() { runCommand("kill $(cat xvfb.pid) 2>/dev/null"); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // `command` run with this display.
    std::string run(const std::string& command) const {
        return runCommand("DISPLAY=:" + std::to_string(number_) + " " + command);
    }
    bool ready() const {
        return number_ >= 0 && run("xdotool getdisplaygeometry 2>/dev/null") == "1600 1200\n";
    }

  private:
    int number_ = -1;
};

// A window's place and size as X has it: the console's inner part (Wine
// draws its frame itself: a border of 4 and a title of 23 pixels).
struct XGeometry {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
};

XGeometry geometryOf(const VirtualDisplay& display, const std::string& window) {
    XGeometry geometry;
    std::istringstream info(display.run("xwininfo -id " + window));
    for (std::string line; std::getline(info, line);) {
        const auto value = [&](const char* label) {
            const auto at = line.find(label);
            return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(label));
        };
        if (value("Absolute upper-left X:") >= 0) geometry.x = value("Absolute upper-left X:");
        if (value("Absolute upper-left Y:") >= 0) geometry.y = value("Absolute upper-left Y:");
        if (value("Width:") >= 0) geometry.width = value("Width:");
        if (value("Height:") >= 0) geometry.height = value("Height:");
    }
    return geometry;
}

std::string describe(const XGeometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
           std::to_string(g.y);
}

// The part of a row of pixels that is not black (the picture across it).
double coloredShare(const VirtualDisplay& display, const std::string& image, int row) {
    return std::atof(display
                         .run("convert '" + image + "' -crop 10000x1+0+" + std::to_string(row) +
                              " +repage -threshold 1% -format '%[fx:mean]' info:")
                         .c_str());
}

// Wine on this display, in a Wine prefix of its own: Wine's desktop, whose
// size bounds every window, belongs to the display of the first program of
// a prefix's session, and the other tests' programs run without one.
// (scripts/test makes the prefix before the tests run.)
std::string wineOnDisplay() {
    return "env WINEPREFIX='" + windowsBuild +
           "/wineprefix-window' WINEDEBUG=-all WINEDLLOVERRIDES='winedbg.exe=d;mscoree=d;mshtml=d' ";
}

// The console's font in that prefix, whatever fonts the machine has: DejaVu
// Sans Mono (fonts-dejavu-core, which scripts/install-deps installs), a
// scalable face, so every height the game asks for is given. Left to Wine,
// the face is whichever fixed-pitch font the machine happens to have, and a
// bitmap face gives 9 where 10 is asked.
const char* const pinnedFace = "DejaVu Sans Mono";
void pinConsoleFont() {
    runCommand(wineOnDisplay() + "wine reg add 'HKCU\\Console' /v FaceName /t REG_SZ /d '" + pinnedFace +
               "' /f > /dev/null 2>&1; " + wineOnDisplay() +
               "wine reg add 'HKCU\\Console' /v FontFamily /t REG_DWORD /d 54 /f > /dev/null 2>&1; " +
               wineOnDisplay() + "wineserver -w");
}

// A console font's cell, as the console reported it to the test inside
// ("font 16x30" in a look's description).
struct Cell {
    int width = 0;
    int height = 0;
};

Cell cellOf(const std::string& result, const std::string& look) {
    const auto at = result.find("name=\"" + look + "\" value=\"font ");
    Cell cell;
    if (at == std::string::npos) return cell;
    std::istringstream text(result.substr(at + look.size() + 20));
    char by = 0;
    text >> cell.width >> by >> cell.height;
    return cell;
}

// The first column of pixels that is not black in a row of an image, or -1.
int firstColoredColumn(const VirtualDisplay& display, const std::string& image, int row) {
    // One "x,0: (r,g,b) ..." line a pixel.
    std::istringstream pixels(display.run("convert '" + image + "' +repage -crop 10000x1+0+" +
                                          std::to_string(row) + " +repage txt:-"));
    for (std::string line; std::getline(pixels, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.find("(0,0,0)") == std::string::npos) return std::atoi(line.c_str());
    }
    return -1;
}

// One test for both looks, so that no two sessions of that prefix run at once.
TEST(WindowsBuild, InARealConsoleWindowTheGameStaysWhereItPutsItselfInItsFontAndCursor) {
    ASSERT_NO_FATAL_FAILURE(requireWindowsBuild());
    ScratchDirectory scratch;
    VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    // A session of the prefix left from an earlier run belongs to its display.
    runCommand(wineOnDisplay() + "wineserver -k 2>/dev/null; " + wineOnDisplay() +
               "wineserver -w 2>/dev/null");
    pinConsoleFont();
    // From inside: the console's own answers (GetCurrentConsoleFontEx,
    // GetConsoleCursorInfo, the window's rectangle and the buffer).
    display.run(wineOnDisplay() + "timeout 120 wineconsole '" + windowsBuild +
                "/tests/vorndale_windows_tests.exe' '--gtest_filter=WindowsConsoleWindow.*' "
                "'--gtest_output=xml:" +
                winePath(scratch.path() / "result.xml") + "' > /dev/null 2>&1");
    const std::string result = scratch.read("result.xml");
    // The window's font, size and cursor; a screen reader's caret.
    EXPECT_NE(result.find("tests=\"2\" failures=\"0\""), std::string::npos) << result;
    EXPECT_NE(result.find("skipped=\"0\""), std::string::npos) << "it ran in a console window: " << result;
    // Every size and crop below in cells of the fonts the console gave.
    const Cell big = cellOf(result, "play");
    const Cell small = cellOf(result, "small");
    ASSERT_GT(big.width, 0) << result;
    ASSERT_GT(small.width, 0) << result;
    EXPECT_NE(result.find(pinnedFace), std::string::npos) << "the console took the pinned face: " << result;
    // From outside: the game itself, as a player sees it.
    display.run("setsid " + wineOnDisplay() + "VORNDALE_DATA_DIR='" + winePath(scratch.path()) +
                "' wineconsole '" + windowsBuild +
                "/vorndale.exe' --autosave 0 > /dev/null 2>&1 < /dev/null &");
    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = display.run("xdotool search --name 'vorndale.exe' 2>/dev/null | head -1");
        while (!window.empty() && window.back() == '\n') window.pop_back();
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "no console window";
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    display.run("xdotool windowfocus " + window + " 2>/dev/null");
    const auto keys = [&](const std::string& arguments) {
        display.run("xdotool " + arguments + " 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    // Looked at from outside, as a player sees it: kept beside the build
    // (not in the repository) for whoever wants to look.
    const std::string pictures = std::string(VORNDALE_BUILD_DIR) + "/console-window-";
    const auto look = [&](const std::string& stage, const Cell& cell) {
        const XGeometry geometry = geometryOf(display, window);
        display.run("import -window " + window + " '" + pictures + stage + ".png'");
        // (600, 0), 680 by 1050 outside: inside Wine's frame of 4 and 23
        // pixels, less at most a cell of the font the console snaps to.
        EXPECT_NEAR(geometry.x, 604, 4) << stage << ": " << describe(geometry);
        EXPECT_NEAR(geometry.y, 23, 4) << stage << ": " << describe(geometry);
        EXPECT_LE(geometry.width, 672) << stage << ": " << describe(geometry);
        EXPECT_GT(geometry.width, 672 - cell.width) << stage << ": " << describe(geometry);
        EXPECT_LE(geometry.height, 1023) << stage << ": " << describe(geometry);
        EXPECT_GT(geometry.height, 1023 - cell.height) << stage << ": " << describe(geometry);
        return geometry;
    };
    // A row of pixels through the middle of the world's centre row (the
    // player's): three header rows, then the view distance's rows above.
    const auto centreRow = [](const Cell& cell, int viewDistance) {
        return (3 + viewDistance) * cell.height + cell.height / 2;
    };
    const auto journalHas = [&](const std::string& record, int times) {
        for (int i = 0; i < 100; ++i) {
            const std::string journal = scratch.read("Saves/win.journal");
            int found = 0;
            for (auto at = journal.find(record); at != std::string::npos; at = journal.find(record, at + 1))
                ++found;
            if (found >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    // No caret anywhere while the cursor is hidden: a caret blinks, so the
    // window is looked at a few times over a second.
    const auto caretShown = [&](const std::string& stage, const std::string& crop) {
        for (int shot = 0; shot < 6; ++shot) {
            const std::string image = pictures + stage + "-caret.png";
            display.run("import -window " + window + " '" + image + "'");
            const double marked = std::atof(display
                                                .run("convert '" + image + "' -crop " + crop +
                                                     " +repage -threshold 50% -format '%[fx:mean]' info:")
                                                .c_str());
            if (marked > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    };
    look("menu", big);
    // Where the player's cursor stood: the top left cell.
    EXPECT_FALSE(
        caretShown("menu", std::to_string(2 * big.width) + "x" + std::to_string(big.height) + "+0+0"))
        << "a caret in the main menu";
    keys("key Return");
    keys("type win");
    keys("key Return");
    keys("type 42");
    keys("key Return");
    keys("type 60");
    keys("key Return");
    ASSERT_TRUE(journalHas("base", 1)) << "no world in play";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const XGeometry inPlay = look("play", big);
    // Left of the world (and of the header, twelve cells in), down the whole
    // window: the dialog's typing rows, where its caret stood.
    const int worldLeft = firstColoredColumn(display, pictures + "play.png", centreRow(big, 6));
    ASSERT_GT(worldLeft, 2 * big.width) << "the world's left edge";
    const int clear = std::min(worldLeft, 12 * big.width) - 1;
    EXPECT_FALSE(caretShown("play", std::to_string(clear) + "x" + std::to_string(inPlay.height) + "+0+0"))
        << "a caret on the first frame of the new world";
    const double play = coloredShare(display, pictures + "play.png", centreRow(big, 6));
    // The help in the game's own window, some 44 columns at its font: it
    // pages, with its footer (bright cyan) on the bottom row, and no size
    // notice (black on light grey) takes that row.
    const auto bottomRowHas = [&](const std::string& image, const std::string& colour) {
        const int rows = geometryOf(display, window).height / big.height;
        return std::atof(display
                             .run("convert '" + image + "' -crop 10000x" + std::to_string(big.height - 4) +
                                  "+0+" + std::to_string((rows - 1) * big.height + 2) +
                                  " +repage -fill black +opaque '" + colour + "' -fill white -opaque '" +
                                  colour + "' -format '%[fx:mean]' info:")
                             .c_str());
    };
    for (const char* page : {"question", "s", "s"}) {
        keys(std::string("key ") + page);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::string image = pictures + "help-" + page + ".png";
        display.run("import -window " + window + " '" + image + "'");
        EXPECT_GT(bottomRowHas(image, "rgb(0,255,255)"), 0.01) << page << ": the footer on the bottom row";
        EXPECT_EQ(bottomRowHas(image, "rgb(192,192,192)"), 0) << page << ": a size notice on the bottom row";
    }
    keys("key x");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    keys("key z");
    ASSERT_TRUE(journalHas("k 122", 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    look("screenshot", small);
    // The small font's frame, 63 cells across, spans the window.
    const double screenshot = coloredShare(display, pictures + "screenshot.png", centreRow(small, 29));
    EXPECT_GT(screenshot, 0.9) << "the picture fills the window, not a corner of it";
    keys("key z");
    ASSERT_TRUE(journalHas("k 122", 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    look("after", big);
    EXPECT_NEAR(coloredShare(display, pictures + "after.png", centreRow(big, 6)), play, 0.02)
        << "the play screen is back";
    EXPECT_GT(play, 0.7) << "the world at font 30 across the window";
    keys("key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    keys("key w");
    keys("key Return");
    for (int i = 0; i < 100 && !display.run("xdotool search --name 'vorndale.exe' 2>/dev/null").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(display.run("xdotool search --name 'vorndale.exe' 2>/dev/null").empty()) << "the game ended";
    EXPECT_TRUE(everyLineBreakIsCrLf(scratch.read("Saves/win.txtsave")));
    runCommand(wineOnDisplay() + "wineserver -k 2>/dev/null");
}

} // namespace
