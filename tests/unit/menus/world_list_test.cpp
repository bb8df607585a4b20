// The world list: names framed, picked and refused, the list scrolled in a
// small terminal, and its hint and help.
#include "console/text_width.h"
#include "core/blocks.h"
#include "core/game.h"
#include "core/text_table.h"
#include "menus/help_screen.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "menus/settings.h"
#include "menus/world_list.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "platform/files.h"
#include "play_fixture.h"
#include "save_files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Checks the list of saved worlds, from the frame around one name to the keys that move the
// highlight and the choice that comes out. Each test writes Saves/saveslist into a scratch
// directory, scripts the keys on a VirtualConsole and runs playMenu, mostly through ListState.
// Enter or the create key makes the menu return, and the result is read from the mode and the
// world name. A script that runs out first ends in a TerminationRequest, which leaves the drawn
// screen for the row and colour checks.
TEST(WorldList, DisplayLines) {
    // Name and dashes share 34 columns, and an odd dash goes to the right: "a" leaves 33, so 16
    // before it and 17 after. A name of 34 or more gets no dashes, and a longer one widens the
    // frame instead of being cut.
    EXPECT_EQ(worldDisplayLine("a"), "     {" + std::string(16, '-') + "a" + std::string(17, '-') + "}");
    EXPECT_EQ(worldDisplayLine("bb"), "     {" + std::string(16, '-') + "bb" + std::string(16, '-') + "}");
    EXPECT_EQ(worldDisplayLine("ccc"), "     {" + std::string(15, '-') + "ccc" + std::string(16, '-') + "}");
    EXPECT_EQ(worldDisplayLine(std::string(34, 'x')), "     {" + std::string(34, 'x') + "}");
    EXPECT_EQ(worldDisplayLine(std::string(40, 'x')), "     {" + std::string(40, 'x') + "}");
    // Letters, not bytes: every frame is 36 columns wide.
    EXPECT_EQ(worldDisplayLine("świat żółw"),
              "     {" + std::string(12, '-') + "świat żółw" + std::string(12, '-') + "}");
    EXPECT_EQ(worldDisplayLine("Größe"),
              "     {" + std::string(14, '-') + "Größe" + std::string(15, '-') + "}");
    // Two characters of two columns each take 4 of the 34, which leaves 15 dashes on either side.
    EXPECT_EQ(worldDisplayLine("世界"),
              "     {" + std::string(15, '-') + "世界" + std::string(15, '-') + "}");
    // 41 is the indent of 5 plus the frame of 36.
    for (const char* name : {"a", "świat żółw", "Größe", "Zażółć gęślą jaźń, żółw", "世界"})
        EXPECT_EQ(displayWidth(worldDisplayLine(name)), 41) << name;
}

// Holds what playMenu changes by reference. The starting values differ from what the tests expect
// to be set, so a mode or a name that was left alone can be told from one that was written.
struct ListState {
    bool mode = false;
    std::string worldName = "before";
    TextTable text = englishText();
    void run(const std::string& language = "English") { playMenu(mode, text, worldName, language); }
};

TEST(WorldList, PicksAWorldWithTheKeys) {
    ScratchDirectory scratch(true);
    // The empty first line is not a name, and the carriage return after "bb" is not part of one.
    scratch.write("Saves/saveslist", "\na\nbb\r\nccc");
    ListState list;
    // The \xE0 moves nothing, and small and capital letters work alike. From "a" at 0 the
    // highlight goes 1, 2, round to 0, back round to 2, then 1, which is "bb".
    VirtualConsole console("s\xE0sSww\r");
    list.run();
    EXPECT_FALSE(list.mode);
    EXPECT_EQ(list.worldName, "bb");
    EXPECT_EQ(console.row(1), "Preparing to load world...");
    ListState wrap;
    VirtualConsole second("W\r");
    wrap.run();
    EXPECT_EQ(wrap.worldName, "ccc");
}

TEST(WorldList, LayoutAndHeadingIndents) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\na\nbb");
    // The two numbers are the spaces before the title and before the hint row. A language the menu
    // has no indents for gets none.
    for (const auto& [language, title, subtitle] : {std::tuple<std::string, int, int>{"English", 16, 8},
                                                    {"Polski", 16, 9},
                                                    {"Deutsch", 15, 3},
                                                    {"Klingon", 0, 0}}) {
        SCOPED_TRACE(language);
        ListState list;
        loadLanguagefile(list.text, language);
        // One step down and no Enter: the list is still open when the keys run out, so run throws
        // and the last drawing can be examined.
        VirtualConsole console("s");
        EXPECT_THROW(list.run(language), TerminationRequest);
        EXPECT_EQ(console.row(0), std::string(title, ' ') + list.text[4]);
        // The hint row names the help key where the terminal has room.
        EXPECT_EQ(console.row(1),
                  std::string(subtitle, ' ') + list.text[5] + ", " + list.text[messageEntry::helpHint]);
        EXPECT_EQ(console.row(3), worldDisplayLine("a"));
        EXPECT_EQ(console.row(5), worldDisplayLine("bb"));
        EXPECT_LE(displayWidth(console.row(1)), 60);
        // Column 5 is the opening brace. The highlight has moved to the second name, so row 3 has
        // the plain colour and row 5 the highlighted one.
        EXPECT_EQ(console.attributeAt(5, 3), 0x01);
        EXPECT_EQ(console.attributeAt(5, 5), 0x03);
    }
}

TEST(WorldList, OneWorldAndTheCreateKey) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nonly");
    ListState list;
    // With a single name each step wraps round to that same name.
    VirtualConsole console("sWw\r");
    list.run();
    EXPECT_EQ(list.worldName, "only");
    ListState create;
    // The create key sets the mode and leaves the world name as it was.
    VirtualConsole again("E");
    create.run();
    EXPECT_TRUE(create.mode);
    EXPECT_EQ(create.worldName, "before");
}

TEST(WorldList, NoNamesMeansANewWorld) {
    for (const char* contents : {"", "\n\n\n", "\r\n\r\n"}) {
        ScratchDirectory scratch(true);
        scratch.write("Saves/saveslist", contents);
        ListState list;
        // No keys are scripted, so the menu must return before it asks for one; a read would throw
        // TerminationRequest and fail the test.
        VirtualConsole console;
        list.run();
        EXPECT_TRUE(list.mode);
    }
    // Here no list is written at all, which counts the same as an empty one.
    ScratchDirectory none(true);
    ListState list;
    VirtualConsole console;
    list.run();
    EXPECT_TRUE(list.mode);
}

TEST(WorldList, ALongListScrollsAWindowThatHoldsTheHighlightedName) {
    ScratchDirectory scratch(true);
    std::string list;
    for (int i = 0; i < 40; ++i) list += "\nw" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    scratch.write("Saves/saveslist", list);
    const auto name = [](int i) {
        return worldDisplayLine("w" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    };
    struct Step {
        std::string keys;
        int first;        // the name on row 3
        std::string up;   // row 2
        std::string down; // row 28
        int chosen;
    };
    // In 30 rows the names take every second row from 3 to 27, which makes 13 and hides 27 of the
    // 40. The window moves only as far as the highlight needs: 13 steps down show names 1 to 13,
    // with 1 above and 26 below. Going back up to name 1 scrolls nothing, and one more step does.
    const std::vector<Step> steps = {
        {"", 0, "", "     ↓ 27", 0},
        {"W", 27, "     ↑ 27", "", 39}, // wrap upwards to the last name
        {"S", 0, "", "     ↓ 27", 0},   // and downwards to the first
        {std::string(13, 's'), 1, "     ↑ 1", "     ↓ 26", 13},
        {std::string(12, 'w'), 1, "     ↑ 1", "     ↓ 26", 1},
        {"w", 0, "", "     ↓ 27", 0},
    };
    std::string pressed;
    for (const Step& step : steps) {
        // Each step replays all keys so far on a new console, because a run that ended by throwing
        // cannot be continued.
        pressed += step.keys;
        SCOPED_TRACE(pressed);
        // The script ends after the keys: the list is left as they left it.
        VirtualConsole fresh(pressed);
        fresh.setTerminalRows(30);
        ListState state;
        EXPECT_THROW(state.run(), TerminationRequest);
        EXPECT_EQ(fresh.row(2), step.up);
        for (int i = 0; i < 13; ++i) EXPECT_EQ(fresh.row(3 + 2 * i), name(step.first + i)) << i;
        EXPECT_EQ(fresh.row(28), step.down);
        // The highlighted row follows from the place in the window, not in the list: name 39 with
        // 27 at the top is on row 3 + 2 * 12 = 27.
        EXPECT_EQ(fresh.attributeAt(5, 3 + 2 * (step.chosen - step.first)), 0x03);
    }
    ListState listState;
    // The steps end with the highlight on name 0, so three more downs reach w03.
    VirtualConsole pick(pressed + "sss\r");
    pick.setTerminalRows(30);
    listState.run();
    EXPECT_EQ(listState.worldName, "w03") << "Enter takes the name that is seen highlighted";
}

TEST(WorldList, AListThatFitsLooksAsAlways) {
    ScratchDirectory scratch(true);
    std::string list;
    // Fourteen names are the most that fit: the last is on row 3 + 2 * 13 = 29, the bottom one of
    // 30. One more would bring in the scrolling and its signs.
    for (int i = 0; i < 14; ++i) list += "\nn" + std::to_string(i);
    scratch.write("Saves/saveslist", list);
    ListState state;
    VirtualConsole console("W");
    console.setTerminalRows(30);
    EXPECT_THROW(state.run(), TerminationRequest);
    EXPECT_EQ(console.row(2), "");
    EXPECT_EQ(console.row(3), worldDisplayLine("n0"));
    EXPECT_EQ(console.row(29), worldDisplayLine("n13"));
    EXPECT_EQ(console.attributeAt(5, 29), 0x03);
}

TEST(WorldList, AResizeLaysTheListOutAnewWithNothingStale) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nn0\nn1\nn2\nn3\nn4\nn5\nn6");
    bool mode = true;
    std::string worldName;
    TextTable text = englishText();
    VirtualConsole console;
    console.setTerminalSize(60, 10);
    console.resize(80, 30);
    EXPECT_THROW(playMenu(mode, text, worldName, "English"), TerminationRequest);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(console.row(3 + 2 * i), worldDisplayLine("n" + std::to_string(i)));
    // The even rows between the names must be blank. Row 8 is where the ten-row layout puts its "↓
    // 4", so a sign left behind would show up here.
    for (int y = 2; y < 18; y += 2) EXPECT_EQ(console.row(y), "") << "row " << y;
    // And back to a small terminal: the list scrolls again, with its sign.
    VirtualConsole shrunk;
    shrunk.setTerminalSize(80, 30);
    shrunk.resize(60, 10);
    EXPECT_THROW(playMenu(mode, text, worldName, "English"), TerminationRequest);
    // Ten rows hold three names, on rows 3, 5 and 7, and the sign below counts the other four.
    EXPECT_EQ(shrunk.row(8), "     ↓ 4");
    // Row 11 held n4 in the tall layout and lies below the small terminal.
    EXPECT_EQ(shrunk.row(11), "");
}

// The hint row drops the help key where the terminal is too narrow for it.
TEST(WorldList, TheHintNamesTheHelpOnlyWhereItFits) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\na");
    bool mode = true;
    std::string worldName;
    TextTable text = englishText();
    VirtualConsole console;
    console.setTerminalSize(45, 30);
    EXPECT_THROW(playMenu(mode, text, worldName, "English"), TerminationRequest);
    EXPECT_EQ(console.row(1), "        " + text[5]);
}

namespace fs = std::filesystem;

TEST(HostileFiles, AListedNameThatLeavesSavesIsShownButCannotBePlayed) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\n../victim\nfine");
    // A trailing line break, which a save would not write back.
    scratch.write("victim.txtsave", saveText() + "\n");
    // Play, then Enter on the bad name: nothing happens, the list stays.
    VirtualConsole console("\r\r");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_NE(console.row(3).find("../victim"), std::string::npos) << console.row(3);
    EXPECT_NE(console.row(5).find("fine"), std::string::npos) << console.row(5);
    EXPECT_NE(console.row(7).find("cannot be played"), std::string::npos)
        << "Enter says why: " << console.row(7);
    EXPECT_EQ(state.Xsize, 0) << "no world was loaded";
    EXPECT_EQ(scratch.read("victim.txtsave"), saveText() + "\n");
    EXPECT_FALSE(fs::exists(temporaryFilePath("victim.txtsave")));
}

} // namespace
