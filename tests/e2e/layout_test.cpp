// The screens a player sees in a real terminal as it changes size: the help,
// the world list, the typed name and the fitting view distance.
#include "core/text_table.h"
#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

const std::string binary = VORNDALE_BINARY;

std::vector<std::string> screenRows(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// The first row that holds `text`, or -1.
int rowOf(const std::string& screen, const std::string& text) {
    const std::vector<std::string> rows = screenRows(screen);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// The colour codes a terminal was given for the glyph just before `name`:
// the escape sequences right before its two characters.
std::string glyphColours(const std::string& colouredScreen, const std::string& name) {
    std::size_t at = colouredScreen.find(" " + name);
    if (at == std::string::npos) return "";
    // Back over the escape sequences between the glyph and the name.
    while (at >= 2 && colouredScreen[at - 1] == 'm') {
        const std::size_t escape = colouredScreen.rfind("\x1b[", at - 1);
        if (escape == std::string::npos) return "";
        at = escape;
    }
    if (at < 2) return "";
    std::size_t start = at - 2;
    while (start >= 1 && colouredScreen[start - 1] == 'm') {
        const std::size_t escape = colouredScreen.rfind("\x1b[", start - 1);
        if (escape == std::string::npos) break;
        start = escape;
    }
    return colouredScreen.substr(start, at - start);
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TEST(EndToEnd, TheHelpScreenInEveryLanguageAtEightyByThirty) {
    ScratchDirectory scratch(true);
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        TextTable text{};
        loadLanguagefile(text, language);
        // A data directory of its own: no saved world, so Enter leads to the dialog.
        TerminalSession session("VORNDALE_DATA_DIR=" + std::string(language) + " " + binary +
                                    " --autosave 0 --language " + language,
                                80, 30);
        ASSERT_TRUE(session.waitFor(text[19])) << session.screen();
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(text[6])) << session.screen();
        session.type(std::string("help-") + language);
        session.send("Enter");
        session.type("5");
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(text[8])) << session.screen();
        session.type("60");
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(text[15])) << session.screen();

        session.send("?");
        ASSERT_TRUE(session.waitFor(text[messageEntry::helpGoBack])) << session.screen();
        const std::string help = session.screen();
        EXPECT_EQ(rowOf(help, text[messageEntry::terminalTooSmall]), -1) << help;
        EXPECT_EQ(rowOf(help, text[messageEntry::helpScroll]), -1) << "no paging at 80x30\n" << help;
        for (const int entry :
             {messageEntry::helpKeysOfPlay, messageEntry::helpActionModes, messageEntry::helpBlocks, 17, 71,
              72, messageEntry::nameWater, messageEntry::nameSingleCross})
            EXPECT_GE(rowOf(help, text[entry]), 0) << text[entry] << "\n" << help;
        // Coal and iron ore share their glyph; the terminal shows them in
        // colours of their own.
        const std::string coloured = session.colouredScreen();
        EXPECT_NE(glyphColours(coloured, text[71]), "");
        EXPECT_NE(glyphColours(coloured, text[71]), glyphColours(coloured, text[72]));

        // Any key returns to play, repainted whole.
        session.send("x");
        ASSERT_TRUE(session.waitFor("+----+")) << session.screen();
        EXPECT_EQ(rowOf(session.screen(), text[messageEntry::helpKeysOfPlay]), -1) << session.screen();
        session.send("Escape");
        ASSERT_TRUE(session.waitFor(text[19])) << session.screen();

        // The world list names the help on its hint row, and shows it.
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(text[4])) << session.screen();
        EXPECT_GE(rowOf(session.screen(), text[5] + ", " + text[messageEntry::helpHint]), 0)
            << session.screen();
        session.send("?");
        ASSERT_TRUE(session.waitFor(text[messageEntry::helpKeysOfPlay])) << session.screen();
        session.send("Enter");
        ASSERT_TRUE(session.waitFor(text[4])) << session.screen();
        EXPECT_EQ(rowOf(session.screen(), text[messageEntry::helpKeysOfPlay]), -1) << session.screen();
    }
}

TEST(EndToEnd, TheHelpPagesWithItsFooterInANarrowTerminal) {
    ScratchDirectory scratch(true);
    TextTable text{};
    loadLanguagefile(text, "English");
    // Some 41 columns: the game's own Windows window, a phone.
    for (const int columns : {41, 44}) {
        SCOPED_TRACE(columns);
        scratch.write("Saves/saveslist", "\nw");
        TerminalSession session(binary + " --autosave 0", columns, 34);
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
        session.send("Enter");
        ASSERT_TRUE(session.waitFor("-w-")) << session.screen();
        session.send("?");
        ASSERT_TRUE(session.waitFor(text[messageEntry::helpGoBack])) << session.screen();
        std::string help = session.screen();
        EXPECT_EQ(rowOf(help, text[messageEntry::terminalTooSmall]), -1) << help;
        EXPECT_EQ(rowOf(help, text[messageEntry::helpGoBack]), 33) << help;
        EXPECT_GE(rowOf(help, text[messageEntry::helpScroll] + " 1-"), 31) << help;
        // Paged to its end: the last block of the legend.
        for (int page = 0; page < 3; ++page) session.send("s");
        ASSERT_TRUE(session.waitFor(text[messageEntry::nameSingleCross])) << session.screen();
        help = session.screen();
        EXPECT_EQ(rowOf(help, text[messageEntry::terminalTooSmall]), -1) << help;
        EXPECT_EQ(rowOf(help, text[messageEntry::helpGoBack]), 33) << help;
    }
}

TEST(EndToEnd, AWorldListThatGrowsIsLaidOutAnewAtOnce) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nn0\nn1\nn2\nn3\nn4\nn5\nn6");
    TerminalSession session(binary + " --autosave 0", 60, 10);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("↓ 4")) << session.screen();
    session.resize(80, 30);
    ASSERT_TRUE(session.waitFor("-n6-")) << session.screen();
    pause(200);
    const std::string grown = session.screen();
    EXPECT_EQ(grown.find("↓"), std::string::npos) << grown;
    EXPECT_EQ(rowOf(grown, "-n0-"), 3);
    EXPECT_EQ(rowOf(grown, "-n6-"), 15);
    session.resize(60, 10);
    EXPECT_TRUE(session.waitFor("↓ 4")) << session.screen();
    pause(200);
    EXPECT_EQ(rowOf(session.screen(), "-n3-"), -1) << session.screen();
}

TEST(EndToEnd, ANameWiderThanTheTerminalWrapsAndGoesWhole) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0", 80, 30);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    const std::string name = "Mein Dorf " + std::string(70, 'a') + "t aufhoert zu wachsen";
    session.type(name);
    ASSERT_TRUE(session.waitFor("zu wachsen")) << session.screen();
    const std::string typing = session.screen();
    EXPECT_EQ(typing.find("too small"), std::string::npos) << typing;
    EXPECT_EQ(screenRows(typing).at(2), name.substr(0, 80));
    EXPECT_EQ(screenRows(typing).at(3), name.substr(80));
    // The cursor stands where typing goes on.
    EXPECT_EQ(session.cursor(), std::to_string(name.size() - 80) + ",3");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("the world name is too long")) << session.screen();
    session.type("ok");
    pause(300);
    const std::vector<std::string> rows = screenRows(session.screen());
    EXPECT_EQ(rows.at(2), "ok");
    EXPECT_EQ(rows.at(3), "");
}

TEST(EndToEnd, AFittingViewDistanceFollowsTheTerminal) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0 --view-distance fit", 80, 30);
    ASSERT_EQ(createWorld(session, "fit", "300"), "");
    ASSERT_TRUE(session.waitFor("+----+")) << session.screen();
    // 8 at 80x30: 17 rows of world, the box under them.
    EXPECT_EQ(rowOf(session.screen(), "+----+"), 20) << session.screen();
    session.resize(140, 75);
    // 31 at 140x75, laid out without a key.
    pause(300);
    EXPECT_TRUE(session.waitFor("+----+")) << session.screen();
    EXPECT_EQ(rowOf(session.screen(), "+----+"), 66) << session.screen();
    session.send("E");
    pause(300);
    EXPECT_EQ(session.screen().find("too small"), std::string::npos) << "the open inventory fits too";
    session.send("E");
    session.send("Escape");
    EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
}

// Prompts below the terminal's last row stand in that row, with what is
// typed, instead of taking keys unseen.
TEST(EndToEnd, TheTeleportPromptBelowTheTerminalStandsInItsLastRow) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0 --view-distance 25", 120, 50);
    ASSERT_EQ(createWorld(session, "far", "300"), "");
    session.send("T");
    ASSERT_TRUE(session.waitFor("Teleport to:")) << session.screen();
    session.type("30 100");
    ASSERT_TRUE(session.waitFor("Teleport to: 30 100")) << session.screen();
    EXPECT_EQ(screenRows(session.screen()).at(49), "Teleport to: 30 100") << session.screen();
    EXPECT_EQ(session.cursor(), "19,49");
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("X: 30  Y:100")) << session.screen();
    // The give prompt too, which then follows the terminal as it grows.
    session.send("R");
    ASSERT_TRUE(session.waitFor("Give yourself item ID:")) << session.screen();
    EXPECT_EQ(rowOf(session.screen(), "Give yourself item ID:"), 49) << session.screen();
    session.resize(120, 70);
    pause(300);
    session.type("3");
    ASSERT_TRUE(session.waitFor("Give yourself item ID: 3")) << session.screen();
    // Its own row (below the slot box, 2v + 7) fits now.
    EXPECT_EQ(rowOf(session.screen(), "Give yourself item ID: 3"), 57) << session.screen();
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("|  99|")) << session.screen();
}

TEST(EndToEnd, TheNewWorldDialogInAnEightRowTerminal) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0", 80, 8);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("small");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Seed")) << session.screen();
    session.type("42");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    session.type("60");
    pause(300);
    // The width is typed on row 8, one below the last: the dialog scrolls up.
    const std::vector<std::string> rows = screenRows(session.screen());
    EXPECT_EQ(rows.at(7), "60") << session.screen();
    EXPECT_EQ(rows.at(6), "World width (3 to 1000000 columns):") << session.screen();
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("Walking mode")) << session.screen();
}

} // namespace
