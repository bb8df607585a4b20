// The real game in a real terminal (tmux): exits and signals, play, saves and
// loads, typed lines, colours, size notices and limits.
#include "core/blocks.h"
#include "persistence/saves_list.h"
#include "save_files.h"
#include "terminal_session.h"
#include "test_support.h"
#include "virtual_console.h"

#include "core/game.h"

#include <gtest/gtest.h>

#include <regex>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace {

const std::string binary = VORNDALE_BINARY;

TEST(EndToEnd, ExitFromTheMainMenuRestoresTheTerminal) {
    ScratchDirectory scratch(true);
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

// A terminal that cannot place the cursor cannot be played on: the game
// says so and why, ends with status 1 and leaves the terminal as it was,
// making nothing.
TEST(EndToEnd, ATerminalWithoutACursorToPlaceIsRefusedWithAWord) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; TERM=dumb " + binary +
                            " 2> errors; echo $? > status; stty -g > after");
    EXPECT_EQ(waitForFile("status"), "1");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    const std::string errors = scratch.read("errors");
    EXPECT_NE(errors.find("(TERM=dumb) cannot place the cursor"), std::string::npos) << errors;
    EXPECT_NE(errors.find("TERM=xterm-256color"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists("Saves/saveslist"));
}

// Without colour (the player's NO_COLOR, a monochrome terminal) every block
// has glyphs of its own and not one colour sequence reaches the terminal;
// --glyphs gives the glyphs with colours, --glyphs=ascii plain ASCII ones.
TEST(EndToEnd, WithoutColourTheGlyphsTellTheBlocksApartAndNoColourIsSent) {
    struct Case {
        std::string environment;
        std::string options;
        bool colour;
        std::string ore; // coal ore in the help's legend
    };
    for (const Case& test : {Case{"NO_COLOR=1 COLORTERM=truecolor TERM=xterm-256color", "", false,
                                  "\u2666"
                                  "1"},
                             Case{"TERM=vt100", "", false,
                                  "\u2666"
                                  "1"},
                             Case{"TERM=vt220", "--glyphs=ascii", false, "$1"},
                             Case{"TERM=xterm-256color", "--glyphs", true,
                                  "\u2666"
                                  "1"},
                             Case{"NO_COLOR= TERM=xterm-256color", "", true, "##"}}) {
        SCOPED_TRACE(test.environment + " " + test.options);
        ScratchDirectory scratch(true);
        TerminalSession session(
            "sleep 0.3; " + test.environment + " " + binary + " --autosave 0 " + test.options, 100, 45);
        session.recordOutput((scratch.path() / "output").string());
        ASSERT_EQ(createWorld(session, "mono", "60"), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The ground under the player is drawn in characters, not blanks.
        const std::string play = session.screen();
        const std::size_t player = play.find("&&");
        ASSERT_NE(player, std::string::npos) << play;
        const std::string below = play.substr(player, 400);
        if (test.options.empty() && test.colour) {
            EXPECT_EQ(below.find_first_of(":#\"."), std::string::npos) << play;
        } else {
            EXPECT_NE(below.find_first_of(":#\"."), std::string::npos) << play;
        }
        session.send("?");
        ASSERT_TRUE(session.waitFor(test.ore + " Coal ore")) << session.screen();
        session.send("Escape");
        session.send("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string output = scratch.read("output");
        // Any SGR sequence with a colour parameter: 30-49, 90-107, 38/48.
        const std::regex colourSequence("\x1b\\[([0-9]*;)*(3[0-9]|4[0-9]|9[0-7]|10[0-7])(;[0-9]*)*m");
        EXPECT_EQ(std::regex_search(output, colourSequence), test.colour) << output.substr(0, 300);
    }
}

// TERM=ansi has colours but cannot hide the cursor: it waits in the bottom
// right corner in play, and the screenshot view leaves nothing behind.
TEST(EndToEnd, ATerminalThatCannotHideTheCursorPlaysWithItOutOfTheWay) {
    ScratchDirectory scratch(true);
    TerminalSession session("TERM=ansi " + binary + " --autosave 0", 100, 45);
    ASSERT_EQ(createWorld(session, "ansi", "60"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session.cursor(), "99,44");
    const std::string play = session.screen();
    session.send("Z");
    ASSERT_TRUE(session.waitFor("\u2580")) << session.screen();
    session.send("Z");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(session.screen(), play);
    EXPECT_EQ(session.cursor(), "99,44");
}

// The game's own colours wherever the terminal can show them: by value
// where it takes direct colour, by the 256-colour palette's nearest where it
// has that, and by the terminal's own sixteen when the player asks.
TEST(EndToEnd, TheGamesOwnColoursWhereverTheTerminalCanShowThem) {
    const struct {
        const char* environment;
        const char* options;
        std::vector<std::string> title; // the cyan title on black
        std::vector<std::string> sky;   // the sky's bright blue, in play
        const char* never;
    } cases[] = {
        {"COLORTERM=truecolor TERM=xterm-256color",
         "",
         {"38;2;0;255;255", "48;2;0;0;0"},
         {"48;2;0;0;255"},
         "38;5;"},
        {"COLORTERM=24bit TERM=xterm-256color", "", {"38;2;0;255;255"}, {"48;2;0;0;255"}, "38;5;"},
        {"COLORTERM= TERM=xterm-256color", "", {"38;5;51m"}, {"48;5;21m"}, "38;2;"},
        {"COLORTERM=truecolor TERM=xterm-256color", " --terminal-palette", {"96m"}, {"104m"}, "8;2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + c.options);
        ScratchDirectory scratch(true);
        TerminalSession session(std::string(c.environment) + " " + binary + " --autosave 0" + c.options, 100,
                                45);
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        const std::string menu = session.paneColours();
        for (const std::string& colour : c.title) EXPECT_NE(menu.find(colour), std::string::npos) << menu;
        EXPECT_EQ(menu.find(c.never), std::string::npos) << menu;
        ASSERT_EQ(createWorld(session, "colours", "60"), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string play = session.paneColours();
        for (const std::string& colour : c.sky) EXPECT_NE(play.find(colour), std::string::npos) << play;
    }
}

// The characters a Linux console font can draw: the Unicode table of a PSF
// font (version 1 or 2) from the console-setup package's fonts. Empty when
// the font cannot be read.
std::set<char32_t> consoleFontCharacters(const std::string& path) {
    std::string bytes;
    if (gzFile file = gzopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (int got; (got = gzread(file, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        gzclose(file);
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto word = [&](std::size_t i) { return static_cast<std::uint32_t>(byte(i) | byte(i + 1) << 8); };
    std::set<char32_t> characters;
    if (bytes.size() > 4 && byte(0) == 0x36 && byte(1) == 0x04 && (byte(2) & 2)) {
        // PSF 1: 16-bit little-endian code points, 0xFFFF ends a glyph's,
        // 0xFFFE begins its sequences.
        const std::size_t glyphs = (byte(2) & 1) ? 512 : 256;
        bool sequence = false;
        for (std::size_t i = 4 + glyphs * byte(3); i + 1 < bytes.size(); i += 2) {
            const std::uint32_t value = word(i);
            if (value == 0xFFFF)
                sequence = false;
            else if (value == 0xFFFE)
                sequence = true;
            else if (!sequence)
                characters.insert(static_cast<char32_t>(value));
        }
    }
    return characters;
}

// The Linux console's fonts have no half blocks: the game draws every screen
// (the menus, play, the inventory, the help, the screenshot view at full and
// at half size) in characters that Lat15, Lat2 and Uni2 all have.
TEST(EndToEnd, UnderTermLinuxEveryCharacterIsInTheConsoleFonts) {
    std::vector<std::set<char32_t>> fonts;
    for (const char* font : {"Lat15-Fixed16", "Lat2-Fixed16", "Uni2-Fixed16"}) {
        fonts.push_back(consoleFontCharacters(std::string("/usr/share/consolefonts/") + font + ".psf.gz"));
        ASSERT_GT(fonts.back().size(), 200u) << font << " (in the console-setup-linux package)";
    }
    for (const auto& [columns, rows] : {std::pair{150, 80}, std::pair{100, 45}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        ScratchDirectory scratch(true);
        TerminalSession session("TERM=linux " + binary + " --autosave 0", columns, rows);
        std::string screens;
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        screens += session.screen();
        ASSERT_EQ(createWorld(session, "linux", "200", "42"), "");
        screens += session.screen();
        session.send("e");
        ASSERT_TRUE(session.waitFor("+----+")) << session.screen();
        screens += session.screen();
        session.send("E");
        session.send("?");
        ASSERT_TRUE(session.waitFor("Thin cross")) << session.screen();
        screens += session.screen();
        session.send("Enter");
        session.send("Z");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        screens += session.screen();
        session.send("Z");
        session.send("Escape");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        session.send("Enter");
        ASSERT_TRUE(session.waitFor("linux")) << session.screen();
        screens += session.screen();
        std::set<std::string> missing;
        for (std::size_t i = 0; i < screens.size();) {
            const auto lead = static_cast<unsigned char>(screens[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length && i + k < screens.size(); ++k)
                ch = ch << 6 | (static_cast<unsigned char>(screens[i + k]) & 0x3F);
            if (ch != U'\n')
                for (const std::set<char32_t>& font : fonts)
                    if (!font.contains(ch)) missing.insert(screens.substr(i, length));
            i += length;
        }
        std::string list;
        for (const std::string& character : missing) list += character + ' ';
        EXPECT_TRUE(missing.empty()) << "not in every font: " << list;
    }
}

// A terminal in a Latin locale gets the menus in that set's own bytes; one
// in a set the game cannot write is told so, and how to start it instead.
TEST(EndToEnd, TheMenusArriveInTheLocalesOwnCharacterSet) {
    ScratchDirectory scratch(true);
    // Locales of the test's own, without root: made with localedef (the
    // locales package) into a folder of their own.
    const std::string locales = (scratch.path() / "locales").string();
    std::filesystem::create_directory(locales);
    for (const char* locale : {"de_DE ISO-8859-1 de_DE.ISO-8859-1", "pl_PL ISO-8859-2 pl_PL.ISO-8859-2",
                               "ru_RU KOI8-R ru_RU.KOI8-R"}) {
        std::istringstream words(locale);
        std::string input, charset, name;
        words >> input >> charset >> name;
        runCommand("localedef --no-archive -i " + input + " -f " + charset + " '" + locales + "/" + name +
                   "' 2>/dev/null");
        ASSERT_TRUE(std::filesystem::exists(locales + "/" + name)) << name;
    }
    const struct {
        const char* locale;
        const char* language;
        std::vector<std::string> bytes;
    } cases[] = {
        {"de_DE.ISO-8859-1", "Deutsch", {"verf\xFCgbar"}},
        {"pl_PL.ISO-8859-2", "Polski", {"ju\xBF", "Wyjd\xBC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::string output = std::string(c.locale) + ".out";
        TerminalSession session("sleep 1; LOCPATH='" + locales + "' LANG=" + c.locale + " " + binary +
                                " --autosave 0 --language " + c.language);
        session.recordOutput((scratch.path() / output).string());
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        const std::string written = scratch.read(output);
        for (const std::string& expected : c.bytes)
            EXPECT_NE(written.find(expected), std::string::npos) << written;
        EXPECT_EQ(written.find("\xC3"), std::string::npos) << "no UTF-8";
        EXPECT_EQ(written.find("\xC5"), std::string::npos) << "no UTF-8";
    }
    TerminalSession session("LOCPATH='" + locales + "' LANG=ru_RU.KOI8-R " + binary +
                            " 2> errors; echo $? > status");
    EXPECT_EQ(waitForFile("status"), "1");
    const std::string errors = scratch.read("errors");
    EXPECT_NE(errors.find("KOI8-R"), std::string::npos) << errors;
    EXPECT_NE(errors.find("LANG=C.UTF-8 vorndale"), std::string::npos) << errors;
}

TEST(EndToEnd, ClosedInputEndsTheProgramAtOnce) {
    ScratchDirectory scratch(true);
    const std::string output = runCommand("timeout 20 " + binary + " < /dev/null > /dev/null; echo $?");
    EXPECT_EQ(output, "0\n");
}

TEST(EndToEnd, TerminationSignalRestoresTheTerminal) {
    // A hang-up draws nothing more, but still puts the line settings back.
    for (const auto& [signal, status] :
         {std::pair<std::string, std::string>{"TERM", "143"}, {"QUIT", "131"}, {"HUP", "129"}}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch(true);
        TerminalSession session("stty -g > before; sh -c 'echo $$ > pid; exec " + binary +
                                "'; echo $? > status; stty -g > after");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        runCommand("kill -" + signal + " $(cat pid)");
        EXPECT_EQ(waitForFile("status"), status);
        EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    }
}

TEST(EndToEnd, AFileSizeLimitIsAFailedSaveNotACrash) {
    ScratchDirectory scratch(true);
    // A world of 400 columns takes some 33 KB; the journal and the saves
    // list stay below the limit.
    TerminalSession session("stty -g > before; prlimit --fsize=8000 " + binary +
                            " 2> errors; echo $? > status; stty -g > after");
    ASSERT_EQ(createWorld(session, "big", "400"), "");
    // The new world's first save, in the background, fails with its reason.
    EXPECT_TRUE(session.waitFor("Autosave failed: File too large")) << session.screen();
    session.send("C-c");
    EXPECT_EQ(waitForFile("status"), "74");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    EXPECT_EQ(session.modes(), "0,0") << "the alternate screen and keypad mode are left";
    EXPECT_NE(scratch.read("errors").find("big.txtsave: File too large"), std::string::npos)
        << scratch.read("errors");
}

TEST(EndToEnd, NamesThatHideCharactersOrNameADeviceAreRefused) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    for (const char* name : {"a\u200B", "ab\u202Ecd", "COM\u00B9", "con"}) {
        SCOPED_TRACE(name);
        session.type(name);
        session.send("Enter");
        // Accepted, the dialog would ask for the seed next.
        EXPECT_FALSE(session.waitFor("Seed", 700)) << session.screen();
        EXPECT_NE(session.screen().find("the world name has invalid characters"), std::string::npos)
            << session.screen();
    }
    EXPECT_FALSE(std::filesystem::exists("Saves/con.txtsave"));
    session.type("a");
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("Seed")) << session.screen();
}

// A terminal left in bracketed-paste mode by an earlier program wraps a
// paste in markers; the game turns the mode off, so a paste into a prompt is
// typed text.
TEST(EndToEnd, APasteIntoAPromptIsKeptInATerminalLeftInBracketedPasteMode) {
    ScratchDirectory scratch(true);
    TerminalSession session("printf '\\033[?2004h'; " + binary + " --autosave 0");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.paste("pasted");
    ASSERT_TRUE(session.waitFor("pasted")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Seed")) << session.screen();
    session.type("5");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.paste("60");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_EQ(scratch.read("Saves/pasted.txtsave").substr(0, 3), "60\n");
}

TEST(EndToEnd, ANewNameIsAtMostThirtyFourBytesAndARefusedOneLeavesNothing) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    std::string eighteen;
    for (int i = 0; i < 18; ++i) eighteen += "\u017C";
    // Eighteen letters on the screen, thirty-six bytes.
    session.type(eighteen);
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("the world name is too long")) << session.screen();
    EXPECT_FALSE(session.waitFor("Seed", 500)) << session.screen();
    EXPECT_TRUE(std::filesystem::is_empty("Saves")) << "no save file and no lock file";
    session.type(eighteen.substr(2));
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("Seed")) << session.screen();
}

TEST(EndToEnd, ControlCharactersOfASavedGlyphAreDrawnAsSpaces) {
    ScratchDirectory scratch(true);
    scratch.write("keys", "\rw\r5\r60\r\x1bw\r");
    runCommand(binary + " --autosave 0 < keys > /dev/null");
    std::string save = scratch.read("Saves/w.txtsave");
    // The chosen slot's glyph: CSI 2 J (clear the screen) as C1 in UTF-8,
    // then NEL (a line break) and more than two columns.
    const auto slot = save.find("\n0 0 1 7 JB\n");
    ASSERT_NE(slot, std::string::npos);
    save.replace(slot, 12, "\n5 3 1 7 \xC2\x9B\x32J\xC2\x85xyz\n");
    scratch.write("Saves/w.txtsave", save);
    TerminalSession session(binary, 100, 45);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("-w-")) << session.screen();
    session.send("Enter");
    // A save changed by hand is not the one its recording noted: the
    // recording is kept aside, a new one begins from this save, and the
    // game says so.
    ASSERT_TRUE(session.waitFor("A new recording of the world begins here")) << session.screen();
    EXPECT_TRUE(session.screen().find("Saves/w.recording.") != std::string::npos) << session.screen();
    session.send("Space");
    ASSERT_TRUE(session.waitFor("| 23 |")) << session.screen();
    const std::string screen = session.screen();
    EXPECT_NE(screen.find("Vorndale Beta"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\n                    +----+\n"), std::string::npos) << screen;
}

} // namespace

namespace {

// The block id at column x of a save file's grid row y.
int savedCell(const std::string& file, int x, int y) {
    std::istringstream in(file);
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
        if (token != 999 && token != 4) in >> count;
        if (row == y && x >= column && x < column + count) return token;
        column += count;
    }
    return -9999;
}

std::string headerLine(const std::string& screen) {
    const auto start = screen.find("X: ");
    return start == std::string::npos ? "" : screen.substr(start, screen.find('\n', start) - start);
}

// Row `y` of the screen.
std::string screenRow(const std::string& screen, int y) {
    std::istringstream lines(screen);
    std::string line;
    for (int i = 0; i <= y && std::getline(lines, line); ++i) {
        if (i == y) return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    return {};
}

// Waits until the cursor stands at `cursor` (shown) and row `y` reads `words`
// from its start; empty when it did, else what the terminal showed.
std::string readerSees(const TerminalSession& session, const std::string& cursor, int y,
                       const std::string& words) {
    std::string screen;
    for (int i = 0; i < 150; ++i) {
        screen = session.screen();
        if (session.cursor() == cursor && screenRow(screen, y).rfind(words, 0) == 0) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "cursor " + session.cursor() + ", row " + std::to_string(y) + ": '" + screenRow(screen, y) +
           "'\n" + screen;
}

// With --screen-reader the cursor stands where the focus is, shown, and the
// words of each screen stand in the terminal's last row (in play under the
// frame); without it the cursor stays hidden and no such row is drawn.
TEST(EndToEnd, AScreenReaderFollowsTheCursorThroughEveryScreen) {
    {
        ScratchDirectory scratch(true);
        TerminalSession session(binary + " --autosave 0", 100, 45);
        ASSERT_TRUE(session.waitFor("> Play <")) << session.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(session.cursor().find(",hidden"), std::string::npos) << session.cursor();
        EXPECT_EQ(screenRow(session.screen(), 44), "");
    }
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0 --screen-reader", 100, 45);
    EXPECT_EQ(readerSees(session, "11,2", 44, "Vorndale. Play, 1 of 4."), "");
    session.send("s");
    EXPECT_EQ(readerSees(session, "11,4", 44, "Multiplayer (coming soon), 2 of 4."), "");
    session.send("s");
    session.send("Enter");
    // Settings: each prompt's typing point.
    EXPECT_EQ(readerSees(session, "0,1", 44, "Enter language:"), "");
    session.type("English");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,3", 44, "Enter view distance:"), "");
    session.type("6");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "11,2", 44, "Vorndale. Play, 1 of 4."), "");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,2", 44, "Name your world:"), "");
    session.type("heard");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,5", 44, "Seed (a number"), "");
    session.type("5");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,8", 44, "World width"), "");
    session.type("60");
    session.send("Enter");
    // Play: under the frame of view distance 6 (25 rows, the warning's row).
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    const std::string before = screenRow(session.screen(), 26);
    EXPECT_NE(before.find(". Walking mode. \u2190 "), std::string::npos) << before;
    EXPECT_NE(before.find(" \u2191 "), std::string::npos) << before;
    session.send("d");
    session.send("d");
    std::string after = before;
    for (int i = 0; i < 100 && after == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = screenRow(session.screen(), 26);
    }
    EXPECT_NE(after, before) << "the words follow the steps";
    session.send("E");
    EXPECT_EQ(readerSees(session, "0,26", 26, "Inventory (E): K L choose the slot"), "");
    session.send("E");
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    session.send("?");
    EXPECT_EQ(readerSees(session, "1,0", 44, "Vorndale: how to play. Press any key to go back."), "");
    session.send("x");
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    session.send("Z");
    EXPECT_TRUE(session.waitFor("Screenshot view (Z): Z returns to play")) << session.screen();
    session.send("Z");
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    session.send("Escape");
    EXPECT_EQ(readerSees(session, "11,2", 44, "Vorndale. Play, 1 of 4."), "");
    // The world list: the chosen world's line; loading, then play.
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "5,3", 44, "Your worlds. "), "");
    EXPECT_NE(screenRow(session.screen(), 44).find("heard, 1 of 1."), std::string::npos) << session.screen();
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
}

// In the language chosen, from its files.
TEST(EndToEnd, AScreenReaderHearsTheLanguageChosen) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0 --screen-reader --language Deutsch", 100, 45);
    EXPECT_EQ(readerSees(session, "11,2", 44, "Vorndale. Spielen, 1 von 4."), "");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,2", 44, "Gib deiner Welt einen Namen:"), "");
    session.type("gehoert");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,5", 44, "Startwert"), "");
    session.type("5");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,8", 44, "Weltbreite"), "");
    session.type("60");
    session.send("Enter");
    EXPECT_EQ(readerSees(session, "0,26", 26, "X: "), "");
    EXPECT_NE(screenRow(session.screen(), 26).find(". Laufmodus. \u2190 "), std::string::npos)
        << session.screen();
    session.send("E");
    EXPECT_EQ(readerSees(session, "0,26", 26, "Inventar"), "");
    EXPECT_NE(screenRow(session.screen(), 26).find("Platz 1 von 22"), std::string::npos) << session.screen();
    session.send("E");
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Beenden")) << session.screen();
}

// With --arrow-keys the arrows move through the menus and walk; the
// recording holds the letters the game acted on, so it replays to the same
// world without the option.
TEST(EndToEnd, ArrowKeysOnRequestMoveTheMenusAndWalkAndTheRecordingReplays) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0 --arrow-keys", 100, 45);
    ASSERT_TRUE(session.waitFor("> Play <")) << session.screen();
    session.send("Down");
    EXPECT_TRUE(session.waitFor("> Multiplayer")) << session.screen();
    session.send("Up");
    ASSERT_TRUE(session.waitFor("> Play <")) << session.screen();
    ASSERT_EQ(createWorld(session, "arrows", "60"), "");
    const std::string start = headerLine(session.screen());
    session.send("Right");
    std::string moved = start;
    for (int i = 0; i < 100 && moved == start; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        moved = headerLine(session.screen());
    }
    EXPECT_NE(moved, start) << "Right walks";
    session.send("Left");
    session.send("Left");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_EQ(runCommand("'" + binary +
                         "' --replay Saves/arrows.recording --to-save replayed.txtsave 2>&1; echo $?"),
              "0\n");
    EXPECT_TRUE(scratch.read("replayed.txtsave") == scratch.read("Saves/arrows.txtsave"));
    EXPECT_NE(scratch.read("Saves/arrows.recording").find("\nk 100 "), std::string::npos)
        << "d, as the game took it";
}

// The file and the time it was last written: a save that wrote it again
// changes one or both.
std::pair<std::uintmax_t, std::filesystem::file_time_type> fileStamp(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return {status.st_ino, std::filesystem::last_write_time(path)};
}

// The new world's autosave has put its file in place.
bool autosaveDone(const ScratchDirectory& scratch, const std::string& world) {
    for (int i = 0; i < 1000; ++i) {
        const std::string journal = scratch.read("Saves/" + world + ".journal");
        bool temporary = false;
        for (const auto& entry : std::filesystem::directory_iterator("Saves"))
            if (entry.path().extension() == ".tmp") temporary = true;
        if (!temporary && journal.find("\nsaved ") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(EndToEnd, LeavingTakesTheAutosaveThatHoldsEveryKey) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary, 100, 45);
    ASSERT_EQ(createWorld(session, "kept", "300"), "");
    ASSERT_TRUE(autosaveDone(scratch, "kept"));
    const auto autosaved = fileStamp("Saves/kept.txtsave");
    const std::string autosavedBytes = scratch.read("Saves/kept.txtsave");
    const std::string where = headerLine(session.screen());
    // Leaving writes nothing again: the autosave holds every key.
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("World saved.")) << session.screen();
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_EQ(fileStamp("Saves/kept.txtsave"), autosaved) << "the file was written again";
    EXPECT_FALSE(std::filesystem::exists("Saves/kept.journal"));
    EXPECT_EQ(readSavesList(), std::vector<std::string>{"kept"});
    // It loads where the player stood, with the same cells and inventory.
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("-kept-")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), where);
    // A key after the autosave's snapshot: the world is saved whole.
    session.send("d");
    session.send("L");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    const std::string moved = headerLine(session.screen());
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    const std::string saved = scratch.read("Saves/kept.txtsave");
    EXPECT_NE(saved, autosavedBytes);
    EXPECT_NE(saved.find("\n5\n1\n0\n5000\n"), std::string::npos) << "mining mode is saved";
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("-kept-")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), moved);
}

TEST(EndToEnd, AnEscapeStartsTheLeavingSaveWhileItWaitsAndAltAndALetterStillPlaysOn) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary, 100, 45);
    ASSERT_EQ(createWorld(session, "esc", "300"), "");
    ASSERT_TRUE(autosaveDone(scratch, "esc"));
    const auto autosaved = fileStamp("Saves/esc.txtsave");
    session.send("L");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    const std::string where = headerLine(session.screen());
    // Alt+k: its Escape starts a save of the world as it stands, in the
    // background; the letter makes it no lone Escape, and play goes on.
    session.send("M-k");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(session.screen().find("Mining mode"), std::string::npos) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), where);
    ASSERT_TRUE(autosaveDone(scratch, "esc"));
    EXPECT_NE(fileStamp("Saves/esc.txtsave"), autosaved) << "saved while the Escape was waited on";
    EXPECT_NE(scratch.read("Saves/esc.txtsave").find("\n5\n1\n0\n5000\n"), std::string::npos)
        << "with the key before it";
    // The lone Escape after another key leaves with everything.
    session.send("L");
    ASSERT_TRUE(session.waitFor("Building mode")) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_NE(scratch.read("Saves/esc.txtsave").find("\n5\n2\n0\n5000\n"), std::string::npos)
        << "building mode is saved";
    EXPECT_FALSE(std::filesystem::exists("Saves/esc.journal"));
}

TEST(EndToEnd, MiningTakesWhatStandsOnTheBlockButWater) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    {
        // The player in mining mode between two stones: on one an id of -20
        // (only the give command places such), on the other water.
        VirtualConsole console;
        SavedWorld world(makeWorld(40, 200));
        world.PosX = 20;
        world.PosY = 199;
        world.wasdmode = 1;
        world.chosenSlot = 0;
        world.world.map()[21][199] = 1;
        world.world.map()[21][198] = -20;
        world.world.map()[19][199] = 1;
        world.world.map()[19][198] = waterId;
        ASSERT_TRUE(world.save(englishText(), "under"));
    }
    TerminalSession session(binary + " --autosave 0", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("-under-")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    session.send("d");
    ASSERT_TRUE(session.waitFor("|  1 |")) << session.screen();
    session.send("a");
    ASSERT_TRUE(session.waitFor("|  2 |")) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    VirtualConsole console;
    SavedWorld saved(allocateWorld(40));
    ASSERT_TRUE(saved.load(englishText(), "under"));
    EXPECT_EQ(saved.world.map()[21][199], 0);
    EXPECT_EQ(saved.world.map()[21][198], 0) << "the -20 went with its block";
    EXPECT_EQ(saved.world.map()[19][199], 0);
    EXPECT_EQ(saved.world.map()[19][198], waterId) << "water stays";
}

TEST(EndToEnd, MineMoveThroughTheInventoryPlaceLeaveAndLoadAgain) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; " + binary + "; echo $? > status; stty -g > after", 100, 45);
    ASSERT_EQ(createWorld(session, "e2e", "60", "42"), "");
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
    ASSERT_TRUE(session.waitFor(start)) << session.screen() << "\nexpected " << start;
    session.send("s");
    ASSERT_TRUE(session.waitFor("|    |")) << session.screen();
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();

    const std::string saved = scratch.read("Saves/e2e.txtsave");
    std::istringstream tail(saved.substr(saved.find("\n\n") + 2));
    int PosX = 0;
    int PosY = 0;
    tail >> PosX >> PosY;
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
    EXPECT_EQ(scratch.read("Saves/e2e.txtsave"), saved);
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status"), "0");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
}

} // namespace

namespace {

TEST(EndToEnd, SignalsDuringPlaySaveTheWorldFirst) {
    for (const auto& [signal, status] : {std::pair<std::string, std::string>{"TERM", "143"},
                                         {"HUP", "129"},
                                         {"INT", "130"},
                                         {"QUIT", "131"}}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch(true);
        TerminalSession session("sh -c 'echo $$ > pid; exec " + binary + "'; echo $? > status");
        ASSERT_EQ(createWorld(session, "kept", "30"), "");
        session.send("d");
        runCommand("kill -" + signal + " $(cat pid)");
        EXPECT_EQ(waitForFile("status"), status);
        EXPECT_EQ(scratch.read("Saves/saveslist"), "\nkept");
        EXPECT_EQ(scratch.read("Saves/kept.txtsave").substr(0, 3), "30\n");
    }
}

} // namespace

namespace {

TEST(EndToEnd, ASaveThatFailsAsTheGameEndsIsReportedAfterTheTerminalIsBack) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; " + binary +
                            " --autosave 0 2> err; echo $? > status; stty -g > after");
    ASSERT_EQ(createWorld(session, "kept", "30"), "");
    // A folder where the save file must go: renaming onto it fails, even for root.
    std::filesystem::remove("Saves/kept.txtsave");
    std::filesystem::create_directory("Saves/kept.txtsave");
    // Ctrl-\\ is the one keystroke that used to end the game unsaved.
    session.send("C-\\\\");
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
        runCommand("sleep 0.1; kill -" + signal + " $(cat pid)");
        EXPECT_EQ(waitForFile("status", 120000), status);
        EXPECT_EQ(waitForFile("after"), waitForFile("before"));
        EXPECT_EQ(scratch.read("Saves/saveslist"), "\nwide");
        const std::string saved = scratch.read("Saves/wide.txtsave");
        EXPECT_EQ(saved.substr(0, 7), "300000\n");
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 353) << "a complete save file";
    }
}

} // namespace

namespace {

#ifdef VORNDALE_SANITIZED
// Under the sanitizers the game is ten times slower; a narrower world still
// takes seconds to make, save and load, and long enough at each step for two
// of the loading screen's pictures to be seen while other tests run beside it.
const std::string wideWorld = "400000";
#else
const std::string wideWorld = "1000000";
#endif

// The loading picture's rows as the terminal colours them.
std::string pictureRows(const std::string& colouredScreen) {
    std::istringstream in(colouredScreen);
    std::string line;
    std::string rows;
    for (int row = 0; std::getline(in, line) && row < 12; ++row)
        if (row >= 2) rows += line + '\n';
    return rows;
}

// Waits for `caption`, then watches the picture under it until it has
// changed at least once; returns how many different pictures were seen.
int picturesWhileShown(TerminalSession& session, const std::string& caption) {
    if (!session.waitFor(caption, 120000)) return 0;
    std::set<std::string> seen;
    for (int look = 0; look < 400 && seen.size() < 2; ++look) {
        const std::string screen = session.colouredScreen();
        if (screen.find(caption) == std::string::npos) break;
        seen.insert(pictureRows(screen));
    }
    return static_cast<int>(seen.size());
}

TEST(EndToEnd, LongWorkShowsItsProgressAsItGoes) {
    ScratchDirectory scratch(true);
    // On one processor: saving and loading share their work among threads,
    // and on four a million columns take under 100 ms, too short for tmux's
    // captures to see the picture change; on one they take long enough.
    TerminalSession session("taskset -c 0 " + binary, 80, 30);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("wide");
    session.send("Enter");
    session.type("42");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.type(wideWorld);
    session.send("Enter");
    EXPECT_GE(picturesWhileShown(session, "Shaping the land..."), 2) << session.screen();
    ASSERT_TRUE(session.waitFor("Walking mode", 120000)) << session.screen();
    session.send("Escape");
    EXPECT_GE(picturesWhileShown(session, "Saving the world..."), 2) << session.screen();
    ASSERT_TRUE(session.waitFor("Settings", 120000)) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("wide")) << session.screen();
    session.send("Enter");
    EXPECT_GE(picturesWhileShown(session, "Loading the world..."), 2) << session.screen();
    EXPECT_TRUE(session.waitFor("Walking mode", 120000)) << session.screen();
}

TEST(EndToEnd, AltAndALetterIsNotALoneEscape) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    // In the menus: Alt+s neither moves the highlight nor does anything else.
    session.send("M-s");
    session.send("M-Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(session.screen().find("> Play <"), std::string::npos) << session.screen();
    ASSERT_EQ(createWorld(session, "alt", "60"), "");
    const std::string before = headerLine(session.screen());
    // In play: the terminal sends Esc and the letter at once; the world stays.
    session.send("M-d");
    session.send("M-a");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(session.screen().find("Walking mode"), std::string::npos) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), before);
    // In the screenshot view too.
    session.send("Z");
    session.send("M-z");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.send("Z");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
    // A lone Escape still leaves at once.
    session.send("Escape");
    EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_TRUE(std::filesystem::exists("Saves/alt.txtsave"));
}

TEST(EndToEnd, AnyNumberOfKeysTheGameIgnoresLeavesItWhereItWas) {
    // Alt+letter (an Escape prefix in most terminals), function keys the
    // game has no use for, arrows with Shift or Ctrl, Shift+Tab, keypad 5:
    // twenty of them, under each terminal description a player is likely to
    // have, neither end the game nor move anything.
    const std::vector<std::string> ignored = {"M-d",    "F5",      "C-Right", "F6",   "M-x",    "F7",  "F8",
                                              "S-Left", "S-Right", "C-Left",  "C-Up", "BTab",   "KP5", "F9",
                                              "F10",    "F11",     "F12",     "S-Up", "C-Down", "M-q"};
    const auto pressAll = [&](const TerminalSession& session) {
        for (const std::string& key : ignored) {
            session.send(key);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    for (const std::string term : {"xterm-256color", "xterm", "screen"}) {
        SCOPED_TRACE(term);
        ScratchDirectory scratch(true);
        TerminalSession session("TERM=" + term + " " + binary + " --autosave 0; echo $? > status", 100, 45);
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        pressAll(session);
        EXPECT_FALSE(std::filesystem::exists("status")) << "the game ended in the main menu";
        ASSERT_NE(session.screen().find("> Play <"), std::string::npos) << session.screen();
        ASSERT_EQ(createWorld(session, "keys", "60"), "");
        const std::string before = headerLine(session.screen());
        pressAll(session);
        EXPECT_FALSE(std::filesystem::exists("status")) << "the game ended in play";
        EXPECT_EQ(headerLine(session.screen()), before) << session.screen();
        session.send("d");
        for (int i = 0; i < 50 && headerLine(session.screen()) == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(headerLine(session.screen()), before) << "d walks: " << session.screen();
        session.send("Escape");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        pressAll(session);
        EXPECT_FALSE(std::filesystem::exists("status")) << "the game ended in the main menu after play";
    }
}

TEST(EndToEnd, RandomKeysAndBytesNeverEndTheGameAndItsRecordingGivesTheWorld) {
    // Whatever a keyboard sends, a paste or a noisy line: letters, keys of
    // play, arrows and function keys with every modifier, Alt+letter,
    // control bytes, bytes of 128 and above, bursts of them. Left out: a
    // lone Escape (it leaves the world, as it should), and the bytes the
    // terminal itself takes (Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S, Ctrl-Q).
    ScratchDirectory scratch(true);
    TerminalSession session("sh -c 'echo $$ > pid; exec " + binary + " --autosave 1'; echo $? > status", 100,
                            45);
    ASSERT_EQ(createWorld(session, "fuzz", "200"), "");
    const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> sequences = {
        "1b5b41", "1b5b42", "1b5b43",     "1b5b44",     "1b5b313b3543", "1b5b313b3244", "1b5b313b3341",
        "1b4f50", "1b4f51", "1b5b31357e", "1b5b32347e", "1b5b323b357e", "1b5b5a",       "1b4f75",
        "1b5b45", "1b5b48", "1b5b46",     "1b5b357e",   "1b5b367e",     "1b64",         "1b78",
        "1b5b",   "1b4f",   "1b1b",       "1b5b3f"};
    // Enter among them, or a prompt (T, R) would hold most of the keys.
    const std::string play = "adwsLKEZTRlkezr?\r\r";
    const std::vector<int> controls = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                       15, 16, 18, 20, 21, 22, 23, 24, 25, 29, 30, 31, 127};
    const auto hex = [](int byte) {
        static const char digits[] = "0123456789abcdef";
        return std::string{digits[(byte >> 4) & 15], digits[byte & 15]};
    };
    const auto key = [&]() -> std::string {
        const int kind = static_cast<int>(random() % 100);
        if (kind < 30) return hex(32 + static_cast<int>(random() % 95));
        if (kind < 55) return hex(static_cast<unsigned char>(play[random() % play.size()]));
        if (kind < 72) return sequences[random() % sequences.size()];
        if (kind < 82) return hex(controls[random() % controls.size()]);
        if (kind < 90) return hex(128 + static_cast<int>(random() % 128));
        std::string burst;
        for (int i = 0; i < 2 + static_cast<int>(random() % 6); ++i)
            burst += hex(32 + static_cast<int>(random() % 95));
        return burst;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int sent = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string bytes = key();
        for (std::size_t at = 2; at < bytes.size(); at += 3) bytes.insert(at, " ");
        session.send("-H " + bytes);
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
        if (sent % 50 == 0) {
            ASSERT_FALSE(std::filesystem::exists("status")) << "ended after " << sent << " keys";
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(std::filesystem::exists("status")) << "ended after " << sent << " keys:\n"
                                                    << session.screen();
    // Ended from wherever play stands (a prompt, the inventory, the help):
    // saved as Escape saves.
    runCommand("kill -TERM $(cat pid)");
    EXPECT_EQ(waitForFile("status", 30000), "143");
    EXPECT_EQ(
        runCommand("'" + binary + "' --replay Saves/fuzz.recording --to-save replayed.txtsave 2>&1; echo $?"),
        "0\n");
    EXPECT_TRUE(scratch.read("replayed.txtsave") == scratch.read("Saves/fuzz.txtsave"))
        << "the recording does not give the saved world";
    const std::string recording = scratch.read("Saves/fuzz.recording");
    int played = 0;
    for (const char* entry : {"\nk ", "\nl "})
        for (auto at = recording.find(entry); at != std::string::npos; at = recording.find(entry, at + 1))
            ++played;
    EXPECT_GT(played, 20) << "the keys were played, not only sent";
}

// The row in the header line "X: 36  Y:97".
int headerRow(const std::string& header) {
    const auto y = header.find("Y:");
    return y == std::string::npos ? -1 : std::stoi(header.substr(y + 2));
}

TEST(EndToEnd, KeysTypedAheadDuringMiningAreDropped) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0", 100, 45);
    ASSERT_EQ(createWorld(session, "dig", "60"), "");
    session.send("L");
    ASSERT_TRUE(session.waitFor("Mining mode")) << session.screen();
    const int before = headerRow(headerLine(session.screen()));
    // A key held down: twenty presses at once. Each block takes about 0.2 s.
    session.type(std::string(20, 's'));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const int after = headerRow(headerLine(session.screen()));
    EXPECT_GE(after - before, 1) << session.screen();
    EXPECT_LE(after - before, 2) << "the presses typed while a block broke were dropped";
    session.send("K");
    ASSERT_TRUE(session.waitFor("Walking mode")) << session.screen();
    session.send("Escape");
    EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
}

// Drawn through ncurses, and in direct colour, drawn by hand (where ncurses
// would wipe the frame at its next refresh after a resize).
TEST(EndToEnd, AResizeRepaintsWithoutAKey) {
    for (const std::string colours : {"", "COLORTERM=truecolor "}) {
        SCOPED_TRACE(colours);
        ScratchDirectory scratch(true);
        TerminalSession session(colours + binary, 100, 45);
        ASSERT_EQ(createWorld(session, "resized", "60"), "");
        session.resize(50, 12);
        EXPECT_TRUE(session.waitFor("Terminal too small, needs 40x19, has 50x12")) << session.screen();
        session.resize(100, 45);
        EXPECT_TRUE(session.waitFor("+----+")) << session.screen();
        EXPECT_EQ(session.screen().find("too small"), std::string::npos) << session.screen();
        // Down to a single cell and back, nothing breaks.
        session.resize(1, 1);
        session.resize(100, 45);
        EXPECT_TRUE(session.waitFor("Walking mode")) << session.screen();
        session.send("Escape");
        EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
    }
}

// Row 2 of the play frame, as the terminal shows it.
std::string modeLine(const std::string& screen) {
    std::istringstream in(screen);
    std::string line;
    for (int row = 0; row <= 2; ++row) std::getline(in, line);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

TEST(EndToEnd, TheModeLineReadsExactlyTheModeInEveryLanguage) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> languages = {
        {"English", {"Walking mode", "Mining mode", "Building mode"}},
        {"Polski", {}},
        {"Deutsch", {}},
    };
    for (const auto& [language, expected] : languages) {
        SCOPED_TRACE(language);
        ScratchDirectory scratch(true);
        std::vector<std::string> modes = expected;
        if (modes.empty()) {
            std::istringstream file(scratch.read("Languages/" + language + ".txt"));
            std::string entry;
            for (int line = 1; std::getline(file, entry); ++line)
                if (line >= 16 && line <= 18) modes.push_back(entry);
        }
        TerminalSession session(binary, 100, 45);
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        session.send("s");
        session.send("s");
        session.send("Enter");
        session.type(language);
        session.send("Enter");
        session.type("6");
        session.send("Enter");
        ASSERT_TRUE(session.waitFor("Vorndale")) << session.screen();
        session.send("Enter");
        session.type("modes");
        session.send("Enter");
        session.type("5");
        session.send("Enter");
        session.type("30");
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(modes[0])) << session.screen();
        // L forward through all modes and round, then K back.
        int mode = 0;
        for (const char key : std::string("LLLKKK")) {
            mode = (mode + (key == 'L' ? 1 : 2)) % 3;
            session.send(std::string(1, key));
            ASSERT_TRUE(session.waitFor(modes[static_cast<std::size_t>(mode)])) << session.screen();
            EXPECT_EQ(modeLine(session.screen()), "            " + modes[static_cast<std::size_t>(mode)]);
        }
        session.send("Escape");
        EXPECT_TRUE(session.waitFor(" > ")) << session.screen();
    }
}

} // namespace

namespace {

// A saved world of a million columns in a few kilobytes: every row is runs.
std::string millionColumnSave() {
    std::string save = "1000000\n999 -1000\n";
    for (int y = 1; y < 299; ++y) save += "-1000\n";
    save += "4 -1000\n\n500000 149\n\n";
    for (int i = 0; i < 22; ++i) save += "0 0 1 7 JB\n\n";
    return save + "7\n0\n0\n5000\n\n0 999998 ";
}

TEST(EndToEnd, WorldsTooLargeForTheMemoryAreRefusedNeverFatal) {
#ifdef VORNDALE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nhuge");
    scratch.write("Saves/huge.txtsave", millionColumnSave());
    // Keys from a file: pick huge (refused, a key goes back to the menu), then
    // a new world of a million columns (refused, asked again) and one of 50.
    scratch.write("keys", "\n\nx\nEbig\n5\n1000000\n50\n\x1Bw\n");
    const std::string status =
        runCommand("sh -c 'ulimit -v 400000; exec " + binary + " < keys > /dev/null 2> err'; echo $?");
    EXPECT_EQ(status, "0\n") << scratch.read("err");
    EXPECT_EQ(scratch.read("Saves/huge.txtsave"), millionColumnSave());
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nhuge\nbig");
    EXPECT_EQ(scratch.read("Saves/big.txtsave").substr(0, 3), "50\n");
}

} // namespace
