/*
 * Drives the main menu, the settings, the new world dialog and the world list with scripted keys,
 * then checks the screen and the values handed back. A test usually prepares files under Saves/,
 * gives its keys to a VirtualConsole and runs the menu through a small struct holding the
 * variables that the menu changes. The console has to exist before the menu runs, since it
 * supplies the keys and records the rows and colours. If the script ends while a menu still waits
 * for input, TerminationRequest is thrown and the screen stays as the last key left it, which is
 * how many tests look at a menu in the middle of its work.
 */
#include "console/text_width.h"
#include "core/text_table.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "menus/settings.h"
#include "menus/world_list.h"
#include "persistence/world_lock.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Holds the variables that mainMenu changes, with starting values that show whether it touched
// them: worldName says "unchanged" until a world is picked. run() can be called again on the same
// state, as the game does while menuRunning is true.
struct MenuState {
    bool mode = true;
    TextTable text = englishText();
    std::string worldName = "unchanged";
    bool exit = false;
    std::string language = "English";
    bool menuRunning = true;
    int viewDistance = 6;

    void run() { mainMenu(mode, text, worldName, exit, language, menuRunning, viewDistance); }
};

TEST(MainMenu, LayoutAndHighlight) {
    ScratchDirectory scratch(true);
    MenuState menu;
    // Three steps down from Play reach Exit, the fourth entry. No Enter follows, so the menu asks
    // for another key and the script's end throws.
    VirtualConsole console("sss");
    EXPECT_THROW(menu.run(), TerminationRequest);
    EXPECT_EQ(console.row(0), "                   Vorndale");
    EXPECT_EQ(console.row(2), "           Play");
    EXPECT_EQ(console.row(4), "           Multiplayer (coming soon)");
    EXPECT_EQ(console.row(6), "           Settings");
    EXPECT_EQ(console.row(8), "         > Exit <");
    // The marker "> " takes the two columns before the label, so the text starts in column 11
    // whether or not it is highlighted. 0x03 is the highlighted colour here, 0x01 that of other
    // entries.
    EXPECT_EQ(console.attributeAt(11, 8), 0x03);
    EXPECT_EQ(console.attributeAt(11, 2), 0x01);
    EXPECT_EQ(console.attributeAt(19, 0), 0x0B);
}

TEST(MainMenu, KeysMoveAroundAndExitEnds) {
    ScratchDirectory scratch(true);
    // Each script must end on Exit. W wraps up from Play; four S go round to Play again and w
    // wraps up. The third gets there only if Escape, the byte E0 and H leave the highlight alone:
    // taken as an upward arrow, E0 H would make the last w stop at Settings.
    for (const char* keys : {"W\r", "SSSSw\r", "ssss\x1B\xE0Hw\r"}) {
        SCOPED_TRACE(keys);
        MenuState menu;
        VirtualConsole console(keys);
        menu.run();
        EXPECT_TRUE(menu.exit);
        EXPECT_FALSE(menu.menuRunning);
        EXPECT_TRUE(menu.mode);
        EXPECT_EQ(menu.worldName, "unchanged");
    }
}

TEST(MainMenu, PlayWithoutSavedWorldsAsksForANewOne) {
    ScratchDirectory scratch(true);
    MenuState menu;
    // mode starts as true in MenuState, so it is cleared first. Otherwise the check below would
    // pass even if Play never set it.
    menu.mode = false;
    VirtualConsole console("\r");
    menu.run();
    EXPECT_TRUE(menu.mode);
    EXPECT_FALSE(menu.menuRunning);
    EXPECT_FALSE(menu.exit);
}

TEST(MainMenu, SecondChoiceWaitsForALine) {
    ScratchDirectory scratch(true);
    MenuState menu;
    // The second entry shows its page until a whole line is typed, so x alone does not leave it.
    // Afterwards menuRunning is still true, which tells the caller to show the menu again.
    VirtualConsole console("s\rx\r");
    menu.run();
    EXPECT_TRUE(menu.menuRunning);
    EXPECT_EQ(console.keysLeft(), 0u);
}

TEST(Settings, LanguageAndViewDistance) {
    ScratchDirectory scratch(true);
    MenuState menu;
    // Two steps down and Enter open the settings. The two lines after that answer the two prompts.
    VirtualConsole console("ss\rPolski\r7\r");
    menu.run();
    EXPECT_TRUE(menu.menuRunning);
    EXPECT_EQ(menu.language, "Polski");
    // Choosing a language replaces the text table itself, so text[1], the label for Play, changes
    // at once and the second run draws it on row 2.
    EXPECT_EQ(menu.text[1], "Graj");
    EXPECT_EQ(menu.viewDistance, 7);
    EXPECT_EQ(console.row(0), "      Enter language:");
    EXPECT_EQ(console.row(1), "Polski");
    EXPECT_EQ(console.row(2), "      Enter view distance:");
    EXPECT_TRUE(console.model().cursorVisible);
    // The menu is drawn afresh in the new language.
    console.press("W\r");
    menu.run();
    EXPECT_EQ(console.row(2), "           Graj");
}

TEST(Settings, TwoWordsAndRefusedViewDistances) {
    ScratchDirectory scratch(true);
    struct Case {
        const char* typed;
        std::string language;
        int viewDistance;
    };
    // One line may answer both prompts, and words after the second are dropped. A view distance
    // that is no number, too large like 500, or too big for an int leaves the old value 6 in
    // place, while -3 is taken as typed.
    for (const Case& c :
         {Case{"Deutsch 10\r", "Deutsch", 10}, Case{"Deutsch 10 extra\r", "Deutsch", 10},
          Case{"Klingon\rabc\r", "Klingon", 6}, Case{"English\r500\r", "English", 6},
          Case{"English\r-3\r", "English", -3}, Case{"English\r99999999999999\r", "English", 6}}) {
        SCOPED_TRACE(c.typed);
        MenuState menu;
        VirtualConsole console(c.typed);
        settings(menu.viewDistance, menu.text, menu.language);
        EXPECT_EQ(menu.language, c.language);
        EXPECT_EQ(menu.viewDistance, c.viewDistance);
        // A later prompt reads what is typed then, and nothing left from before.
        console.press("English 8\r");
        settings(menu.viewDistance, menu.text, menu.language);
        EXPECT_EQ(menu.language, "English");
        EXPECT_EQ(menu.viewDistance, 8);
    }
}

// Holds what createWorldMenu fills in. Seed and width start at 0, and 0 is not an allowed width,
// so an Xsize of 0 means that the dialog did not get that far.
struct Dialog {
    std::string worldName;
    std::uint32_t seed = 0;
    int Xsize = 0;
    TextTable text = englishText();
    void run() { createWorldMenu(worldName, text, seed, Xsize); }
};

TEST(NewWorldDialog, AcceptsANameSeedAndWidth) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    Dialog dialog;
    // The empty line and the three blanks are refused as names, so the third line is the first one
    // accepted. The seed is read from the leading digits: 123abc gives 123, though the row keeps
    // showing what was typed.
    VirtualConsole console("\r   \rMy World\r123abc\r40\r");
    dialog.run();
    EXPECT_EQ(dialog.worldName, "My World");
    EXPECT_EQ(dialog.seed, 123u);
    EXPECT_EQ(dialog.Xsize, 40);
    EXPECT_EQ(console.row(1), "Name your world:");
    EXPECT_EQ(console.row(4), "Seed (a number, or r for a random one):");
    EXPECT_EQ(console.row(5), "123abc");
    EXPECT_EQ(console.row(7), "World width (3 to 1000000 columns):");
    EXPECT_EQ(console.row(8), "40");
    EXPECT_EQ(console.row(10), "Creating your world...");
    EXPECT_EQ(console.attributeAt(0, 1), 0x0B);
    EXPECT_EQ(console.attributeAt(0, 5), 0x03);
    EXPECT_EQ(console.record().sleeps, (std::vector<int>{200, 200}));
    // The dialog already creates the file, which claims the name before the world itself is saved.
    EXPECT_TRUE(std::filesystem::exists("Saves/My World.txtsave"));
}

TEST(NewWorldDialog, RefusedNamesAreAskedAgain) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    const std::string longName(35, 'n');
    struct Case {
        std::string typed;
        const char* message;
        int row;
    };
    // Each kind of refusal has its own row, 3 for invalid characters and 4 for excessive length,
    // so both can be shown together. The row with the typed name is cleared for the next attempt.
    const std::vector<Case> cases = {
        {"a/b", "the world name has invalid characters", 3},
        {"a\\b", "the world name has invalid characters", 3},
        {"..", "the world name has invalid characters", 3},
        {".", "the world name has invalid characters", 3},
        {longName, "the world name is too long", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Dialog dialog;
        VirtualConsole console(c.typed + "\r");
        // After refusing the name the dialog asks again. The script is over by then, so it ends
        // with the exception while the message is still on the screen.
        EXPECT_THROW(dialog.run(), TerminationRequest);
        EXPECT_EQ(console.row(c.row), c.message);
        EXPECT_EQ(console.row(2), "");
    }
    EXPECT_FALSE(std::filesystem::exists("Saves/" + longName + ".txtsave"));
    // Both messages for a name that is too long and cannot be a file.
    Dialog both;
    // Forty slashes break both rules at once: a slash cannot be part of a file name, and 40 is
    // above the limit of 34.
    VirtualConsole console(std::string(40, '/') + "\r");
    EXPECT_THROW(both.run(), TerminationRequest);
    EXPECT_EQ(console.row(3), "the world name has invalid characters");
    EXPECT_EQ(console.row(4), "the world name is too long");
}

TEST(NewWorldDialog, ANameWiderThanTheTerminalWrapsAndIsErasedWhole) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    Dialog dialog;
    VirtualConsole console;
    console.setTerminalSize(80, 30);
    // This name is 100 columns wide, so on 80 columns it fills row 2 and runs 20 columns into row
    // 3. Erasing only row 2 would leave its tail there.
    const std::string longName = "Mein Dorf " + std::string(60, 'a') + " das nicht aufhoert zu wachsen";
    console.press(longName + "\rok\r");
    EXPECT_THROW(dialog.run(), TerminationRequest);
    EXPECT_EQ(console.row(2), "ok");
    EXPECT_EQ(console.row(3), "");
    // The seed prompt is back on row 4, its usual place, so the wrapped name has not pushed the
    // layout down.
    EXPECT_EQ(console.row(4), dialog.text[7]);
    // Nothing the dialog showed reached past the terminal's edge.
    EXPECT_LE(console.model().usedWidth, 80);
}

TEST(NewWorldDialog, ThirtyFourBytesAndTheEmptyFileOfAnInterruptedDialogAreAccepted) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    scratch.write("Saves/left.txtsave", "");
    const std::string name34(34, 'k');
    // Both names sit at a limit: 34 letters is the longest allowed, and "left" has a file already,
    // but an empty one holds no world and does not count as taken. The answers 1 and 3 are the
    // seed and the smallest width.
    for (const std::string& name : {name34, std::string("left")}) {
        Dialog dialog;
        VirtualConsole console(name + "\r1\r3\r");
        dialog.run();
        EXPECT_EQ(dialog.worldName, name);
    }
}

TEST(NewWorldDialog, ANameThatIsTakenOrRefusedByTheSystemIsAskedAgain) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    scratch.write("Saves/saveslist", "\nlisted");
    scratch.write("Saves/old.txtsave", "keep me");
    std::filesystem::create_directory("Saves/folder.txtsave");
    scratch.write("Saves/busy.txtsave", "");
    // Another copy of the game has "busy" open (a second lock in this process
    // stands in for it).
    WorldLock elsewhere;
    ASSERT_TRUE(lockWorld("busy", elsewhere));
    // The cases differ in what blocks the name: a file with contents, an entry in the list without
    // a file, a lock held elsewhere, and a folder that the system will not open as a file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"old", "a saved world has this name already"},
        {"listed", "a saved world has this name already"},
        {"busy", "a world of this name is open in another window"},
        {"folder", "the world name cannot be used: Is a directory"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        Dialog dialog;
        // The refused name, then a fresh one: the message goes, the name is taken.
        VirtualConsole console(name + "\r");
        EXPECT_THROW(dialog.run(), TerminationRequest);
        EXPECT_EQ(console.row(3), message);
        EXPECT_EQ(console.row(2), "");
        // "listed" has no file to begin with, and refusing it must not leave one behind.
        EXPECT_FALSE(std::filesystem::exists("Saves/listed.txtsave"));
    }
    EXPECT_EQ(scratch.read("Saves/old.txtsave"), "keep me");
    // A long message is erased whole by the next attempt.
    Dialog dialog;
    VirtualConsole console("folder\rfresh\r1\r3\r");
    dialog.run();
    EXPECT_EQ(dialog.worldName, "fresh");
    EXPECT_EQ(console.row(3), "");
}

TEST(NewWorldDialog, RandomSeedOnlyForALoneR) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    for (const char* seedText : {"r", "R"}) {
        Dialog dialog;
        VirtualConsole console(std::string("w\r") + seedText + "\r10\r");
        dialog.run();
        // For a lone r the chosen number replaces the letter on the screen, so the player can note
        // the seed and use it again.
        EXPECT_EQ(console.row(5), std::to_string(dialog.seed));
        EXPECT_EQ(console.row(7), "World width (3 to 1000000 columns):");
    }
    // Text that neither starts with digits nor is a single r gives 0, not a random seed.
    for (const char* seedText : {"r r", "rr", "abc"}) {
        Dialog dialog;
        VirtualConsole console(std::string("w\r") + seedText + "\r10\r");
        dialog.run();
        EXPECT_EQ(dialog.seed, 0u) << seedText;
    }
    // Seeds too large for 32 bits stop at 4294967295, the highest value. Wrapping round would turn
    // 99999999999 into 1215752191 instead.
    EXPECT_EQ(seedFromText("99999999999"), 4294967295u);
    EXPECT_EQ(seedFromText("4294967295"), 4294967295u);
}

TEST(NewWorldDialog, WidthMustBeANumberFromThreeToAMillion) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    Dialog dialog;
    // The four widths before the last are refused: 1 and 2 are too small, abc is no number and
    // 2000000 is too large. 1000000 is accepted, so the upper limit is included.
    VirtualConsole console("w\r1\r2\rabc\r2000000\r1000000\r");
    dialog.run();
    EXPECT_EQ(dialog.Xsize, 1000000);
    EXPECT_EQ(console.row(8), "1000000");
    // Row 9 held the message for the refused widths and must be blank once one is accepted. The
    // second dialog below stops after a refusal to catch that message on the screen.
    EXPECT_EQ(console.row(9), "");
    EXPECT_EQ(console.row(10), "Creating your world...");
    Dialog refused;
    VirtualConsole again("w\r1\rabc\r");
    EXPECT_THROW(refused.run(), TerminationRequest);
    EXPECT_EQ(again.row(9), "the world width must be a number from 3 to 1000000");
}

TEST(WorldList, DisplayLines) {
    // The name is centred between dashes in 34 columns, and an odd dash goes to the right: "a"
    // leaves 33, split into 16 and 17. At 34 columns no dash is left, and a longer name widens the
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
    // Each of these two characters is two columns wide on a terminal. The name therefore takes 4
    // columns and leaves 30 dashes, 15 on each side.
    EXPECT_EQ(worldDisplayLine("世界"),
              "     {" + std::string(15, '-') + "世界" + std::string(15, '-') + "}");
    // The total is 5 columns of indent, two braces and the 34 between them, which makes 41.
    for (const char* name : {"a", "świat żółw", "Größe", "Zażółć gęślą jaźń, żółw", "世界"})
        EXPECT_EQ(displayWidth(worldDisplayLine(name)), 41) << name;
}

TEST(NewWorldDialog, NamesAreMeasuredInLettersAndMustBeUtf8) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    std::string polish34;
    // Each ż takes two bytes, so this name is 68 bytes long but still 34 letters, just within the
    // limit. One more is refused below.
    for (int i = 0; i < 34; ++i) polish34 += "ż";
    // Near misses of device names are names like any other.
    for (const std::string& name : {std::string("Zażółć gęślą jaźń, żółw"), polish34, std::string("Größe"),
                                    std::string("console"), std::string("COM10"), std::string("nul nul")}) {
        SCOPED_TRACE(name);
        Dialog dialog;
        VirtualConsole console(name + "\r1\r3\r");
        dialog.run();
        EXPECT_EQ(dialog.worldName, name);
    }
    struct Refused {
        std::string typed;
        const char* message;
        int row;
    };
    // FF and FE never occur in UTF-8, C0 AF is an overlong spelling of a slash, and C2 9B is a
    // control character. Device names are matched without regard to case, extension or a trailing
    // blank, and superscript digits count as digits: Lpt9.old is refused, while COM10 is accepted
    // above.
    for (const Refused& c :
         std::vector<Refused>{{polish34 + "ż", "the world name is too long", 4},
                              {std::string(35, 'n'), "the world name is too long", 4},
                              {"bad\xFF\xFEname", "the world name has invalid characters", 3},
                              {"over\xC0\xAFlong", "the world name has invalid characters", 3},
                              {"c1\xC2\x9B", "the world name has invalid characters", 3},
                              // Names that hide characters or pretend to be
                              // another, and Windows' device names, which no
                              // platform takes for a new world.
                              {"a\u200B", "the world name has invalid characters", 3},
                              {"\u200B", "the world name has invalid characters", 3},
                              {"ab\u202Ecd", "the world name has invalid characters", 3},
                              {"x\u2066y", "the world name has invalid characters", 3},
                              {"\uFEFFbom", "the world name has invalid characters", 3},
                              {"con", "the world name has invalid characters", 3},
                              {"Lpt9.old", "the world name has invalid characters", 3},
                              {"COM\u00B9", "the world name has invalid characters", 3},
                              {"lpt\u00B3 ", "the world name has invalid characters", 3}}) {
        SCOPED_TRACE(c.typed);
        Dialog dialog;
        VirtualConsole console(c.typed + "\r");
        EXPECT_THROW(dialog.run(), TerminationRequest);
        EXPECT_EQ(console.row(c.row), c.message);
        EXPECT_FALSE(std::filesystem::exists("Saves/" + c.typed + ".txtsave"));
    }
}

// Holds what playMenu changes. mode turning true means that a new world is wanted, and worldName
// then keeps the value "before".
struct ListState {
    bool mode = false;
    std::string worldName = "before";
    TextTable text = englishText();
    void run(const std::string& language = "English") { playMenu(mode, text, worldName, language); }
};

TEST(WorldList, PicksAWorldWithTheKeys) {
    ScratchDirectory scratch(true);
    // The second name ends in a carriage return, which must be dropped: the name handed back is
    // "bb".
    scratch.write("Saves/saveslist", "\na\nbb\r\nccc");
    ListState list;
    // E0 is ignored by itself and the s after it counts. Over three names the highlight goes 1, 2,
    // round to 0, up round to 2, then 1, which is bb.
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
    // The two numbers are the blanks before the title and before the hint row, chosen per
    // language. A language without an entry of its own gets no indent.
    for (const auto& [language, title, subtitle] : {std::tuple<std::string, int, int>{"English", 16, 8},
                                                    {"Polski", 16, 9},
                                                    {"Deutsch", 15, 3},
                                                    {"Klingon", 0, 0}}) {
        SCOPED_TRACE(language);
        ListState list;
        loadLanguagefile(list.text, language);
        VirtualConsole console("s");
        EXPECT_THROW(list.run(language), TerminationRequest);
        EXPECT_EQ(console.row(0), std::string(title, ' ') + list.text[4]);
        // The hint row names the help key where the terminal has room.
        EXPECT_EQ(console.row(1),
                  std::string(subtitle, ' ') + list.text[5] + ", " + list.text[messageEntry::helpHint]);
        EXPECT_EQ(console.row(3), worldDisplayLine("a"));
        EXPECT_EQ(console.row(5), worldDisplayLine("bb"));
        EXPECT_LE(displayWidth(console.row(1)), 60);
        // Column 5 holds the opening brace of each frame. The s has moved the highlight to the
        // second name, so row 5 has the highlighted colour and row 3 the plain one.
        EXPECT_EQ(console.attributeAt(5, 3), 0x01);
        EXPECT_EQ(console.attributeAt(5, 5), 0x03);
    }
}

TEST(WorldList, OneWorldAndTheCreateKey) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nonly");
    ListState list;
    // With one name, each step up or down comes back to it.
    VirtualConsole console("sWw\r");
    list.run();
    EXPECT_EQ(list.worldName, "only");
    ListState create;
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
        // The console has no keys, so a menu that asked for one would throw. Returning normally
        // proves that it chose the new world without asking.
        VirtualConsole console;
        list.run();
        EXPECT_TRUE(list.mode);
    }
    ScratchDirectory none(true);
    ListState list;
    VirtualConsole console;
    list.run();
    EXPECT_TRUE(list.mode);
}

} // namespace

namespace {

TEST(WorldList, ALongListScrollsAWindowThatHoldsTheHighlightedName) {
    ScratchDirectory scratch(true);
    std::string list;
    for (int i = 0; i < 40; ++i) list += "\nw" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    scratch.write("Saves/saveslist", list);
    const auto name = [](int i) {
        return worldDisplayLine("w" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    };
    // One stage of the scrolling, with the screen expected after it. A row for hidden names is
    // empty when none are hidden on that side.
    struct Step {
        std::string keys;
        int first;        // the name on row 3
        std::string up;   // row 2
        std::string down; // row 28
        int chosen;
    };
    // A terminal of 30 rows shows 13 of the 40 names, on rows 3 to 27, with the hidden ones
    // counted above and below: 1 + 13 + 26 is 40. The window moves only when the highlight would
    // leave it: 13 steps down shift it by one, and 12 back up do not shift it at all.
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
        // The keys add up, because each stage starts a new list and replays the script from the
        // beginning.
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
        // Names are two rows apart, so the highlighted row follows from its distance to the first
        // one shown: name 39 with 27 on top is on row 3 + 2 * 12 = 27.
        EXPECT_EQ(fresh.attributeAt(5, 3 + 2 * (step.chosen - step.first)), 0x03);
    }
    ListState listState;
    // The keys so far end on name 0, so three steps down and Enter must give w03.
    VirtualConsole pick(pressed + "sss\r");
    pick.setTerminalRows(30);
    listState.run();
    EXPECT_EQ(listState.worldName, "w03") << "Enter takes the name that is seen highlighted";
}

TEST(WorldList, AListThatFitsLooksAsAlways) {
    ScratchDirectory scratch(true);
    std::string list;
    // Fourteen names are the most that fit on 30 rows: the last is on row 3 + 2 * 13 = 29, the
    // bottom one. Nothing is hidden, so no row is given up to a count.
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

} // namespace
