// The help screen: its pages at every terminal size and language.
#include "console/text_width.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "menus/help_screen.h"
#include "menus/world_list.h"
#include "play_fixture.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The row of the model that holds `text`, or -1.
int rowHolding(const VirtualConsole& console, const std::string& text) {
    for (int y = 0; y < ScreenModel::height; ++y)
        if (console.row(y).find(text) != std::string::npos) return y;
    return -1;
}

TEST(HelpScreen, FitsEightyByThirtyInEveryLanguageWithEveryKeyModeAndBlock) {
    ScratchDirectory scratch(true);
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        TextTable text{};
        loadLanguagefile(text, language);
        VirtualConsole console;
        console.setTerminalSize(80, 30);
        // The script ends while the help waits: the model holds the help.
        EXPECT_THROW(helpScreen(text), TerminationRequest);
        std::string all;
        for (int y = 0; y < ScreenModel::height; ++y) {
            const std::string row = console.row(y);
            if (y >= 30) {
                EXPECT_EQ(row, "") << "row " << y;
            }
            EXPECT_LT(displayWidth(row).value_or(999), 80) << row;
            all += row + "\n";
        }
        EXPECT_EQ(all.find(text[messageEntry::helpScroll]), std::string::npos) << "no paging at 80x30";
        EXPECT_NE(all.find(text[messageEntry::helpGoBack]), std::string::npos);
        // Every key of play, the three modes and every block's name.
        for (const char* key : {"a d", "L K", "Esc", "?"}) EXPECT_NE(all.find(key), std::string::npos) << key;
        for (const int entry : {15, 16, 17, messageEntry::helpThisHelp, messageEntry::helpLeave,
                                messageEntry::helpInInventory, messageEntry::helpInScreenshot})
            EXPECT_NE(all.find(text[entry].substr(0, 12)), std::string::npos) << entry;
        for (const int entry : {62,
                                63,
                                64,
                                65,
                                68,
                                69,
                                70,
                                71,
                                72,
                                73,
                                74,
                                75,
                                81,
                                messageEntry::nameAir,
                                messageEntry::nameWater,
                                messageEntry::nameBedrock,
                                messageEntry::nameWorldBorder,
                                messageEntry::nameGrassTuft,
                                messageEntry::nameDeadGrassTuft,
                                messageEntry::nameCactusFlower,
                                messageEntry::nameDoubleCross,
                                messageEntry::nameDoubleTeeUp,
                                messageEntry::nameDoubleTeeDown,
                                messageEntry::nameSingleCross})
            EXPECT_NE(all.find(" " + text[entry]), std::string::npos) << entry;
    }
}

TEST(HelpScreen, EachBlockStandsInItsOwnColoursBesideItsName) {
    ScratchDirectory scratch(true);
    TextTable text{};
    loadLanguagefile(text, "English");
    VirtualConsole console;
    console.setTerminalSize(80, 30);
    // The script ends while the help waits: the model holds the help.
    EXPECT_THROW(helpScreen(text), TerminationRequest);
    struct Shown {
        int nameEntry;
        const char* glyph;
        std::uint16_t attribute;
    };
    // Coal and iron ore share their glyph and differ only by colour.
    for (const Shown& shown :
         {Shown{71, "##", 0x80}, Shown{72, "##", 0x87}, Shown{messageEntry::nameBedrock, "++", 0x80},
          Shown{62, "{}", 0x2F}, Shown{messageEntry::nameWater, "  ", 0x1F}}) {
        SCOPED_TRACE(text[shown.nameEntry]);
        const int y = rowHolding(console, " " + text[shown.nameEntry]);
        ASSERT_GE(y, 0);
        const auto column = static_cast<int>(
            displayWidth(console.row(y).substr(0, console.row(y).find(" " + text[shown.nameEntry])))
                .value_or(0));
        EXPECT_EQ(console.text(column - 2, y, 2), shown.glyph);
        EXPECT_EQ(console.attributeAt(column - 2, y), shown.attribute);
        EXPECT_EQ(console.attributeAt(column - 1, y), shown.attribute);
    }
    EXPECT_GE(rowHolding(console, text[messageEntry::helpGoBack]), 0);
    EXPECT_LT(rowHolding(console, text[messageEntry::helpGoBack]), 30);
}

TEST(HelpScreen, ASmallTerminalPagesWithWAndSAndAResizeLaysItOutAnew) {
    ScratchDirectory scratch(true);
    TextTable text{};
    loadLanguagefile(text, "English");
    const std::vector<HelpLine> lines = helpLines(text, 80);
    const std::string lastName = " " + text[messageEntry::nameSingleCross];
    const std::string title = text[messageEntry::helpTitle];

    VirtualConsole console("ssssssss");
    console.setTerminalSize(80, 10);
    EXPECT_THROW(helpScreen(text), TerminationRequest);
    // Paged to the end: the last block is on screen, the title is not, and
    // the bottom row says how to see more.
    EXPECT_GE(rowHolding(console, lastName), 0);
    EXPECT_LT(rowHolding(console, lastName), 9);
    EXPECT_EQ(rowHolding(console, title), -1);
    EXPECT_NE(console.row(9).find(text[messageEntry::helpScroll]), std::string::npos);

    // Back up to the top, then the terminal grows: the whole help is shown,
    // with no paging row and nothing left of the small layout.
    VirtualConsole grown("wwwwwwww");
    grown.setTerminalSize(80, 10);
    grown.resize(80, 30);
    EXPECT_THROW(helpScreen(text), TerminationRequest);
    EXPECT_EQ(rowHolding(grown, title), 0);
    EXPECT_GE(rowHolding(grown, lastName), 10);
    EXPECT_EQ(rowHolding(grown, text[messageEntry::helpScroll]), -1);
    EXPECT_EQ(rowHolding(grown, text[messageEntry::helpGoBack]), static_cast<int>(lines.size()) + 1);

    // A key other than W and S goes back, also while paging.
    VirtualConsole back("sq");
    back.setTerminalSize(80, 10);
    helpScreen(text);
    EXPECT_EQ(back.keysLeft(), 0u);
}

TEST(HelpScreen, NarrowTerminalsPageItWithItsFooterAndTheLegendInOneColumn) {
    ScratchDirectory scratch(true);
    // The game's own Windows window and a phone have some 41 columns.
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        TextTable text{};
        loadLanguagefile(text, language);
        for (const int columns : {30, 41, 44}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(columns) + "x34");
            VirtualConsole console("ssssssss");
            console.setTerminalSize(columns, 34);
            EXPECT_THROW(helpScreen(text), TerminationRequest);
            // Nothing reaches past the terminal's edge (which would hide the
            // help behind the terminal's size notice), and the footer says
            // both how to page and how to go back.
            EXPECT_LE(console.model().usedWidth, columns);
            // Its words wrapped where a row cannot hold them.
            std::string bottom;
            for (int row = 29; row < 34; ++row) bottom += console.row(row) + ' ';
            const std::string& goBack = text[messageEntry::helpGoBack];
            EXPECT_NE(bottom.find(text[messageEntry::helpScroll]), std::string::npos) << bottom;
            EXPECT_NE(console.row(33).find(goBack.substr(goBack.rfind(' ') + 1)), std::string::npos)
                << console.row(33);
            if (columns >= 41) {
                EXPECT_NE(console.row(33).find(goBack), std::string::npos) << console.row(33);
            }
            // Paged to the end, the last block is there.
            EXPECT_GE(rowHolding(console, " " + text[messageEntry::nameSingleCross]), 0);
        }
        // Too narrow for two columns of blocks: one, every name beside its glyph.
        const std::vector<HelpLine> narrow = helpLines(text, 22);
        int names = 0;
        for (const HelpLine& line : narrow)
            if (line.size() == 3 && line[0].text == "  ") ++names;
        EXPECT_EQ(names, 24);
    }
}

TEST(HelpScreen, QuestionMarkInPlayShowsTheHelpAndAnyKeyRepaintsPlay) {
    PlayFixture play;
    {
        VirtualConsole waiting("?");
        waiting.setTerminalSize(80, 30);
        EXPECT_THROW(play.move(), TerminationRequest);
        EXPECT_EQ(rowHolding(waiting, play.text[messageEntry::helpKeysOfPlay]), 2);
    }
    VirtualConsole console("?a");
    console.setTerminalSize(80, 30);
    play.move();
    // 'a' went back to play; it did not walk.
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(play.PosX, 10);
    EXPECT_TRUE(play.reScreen);
}

TEST(HelpScreen, QuestionMarkInTheWorldListComesBackToTheListAsItWas) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\na\nbb");
    bool mode = true;
    std::string worldName;
    TextTable text = englishText();
    VirtualConsole console("s?x");
    console.setTerminalSize(80, 30);
    EXPECT_THROW(playMenu(mode, text, worldName, "English"), TerminationRequest);
    EXPECT_EQ(rowHolding(console, text[messageEntry::helpKeysOfPlay]), -1);
    EXPECT_EQ(console.row(3), worldDisplayLine("a"));
    EXPECT_EQ(console.row(5), worldDisplayLine("bb"));
    EXPECT_EQ(console.attributeAt(5, 5), 0x03) << "the highlight stays where it was";
}

} // namespace
