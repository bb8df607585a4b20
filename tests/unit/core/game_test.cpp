// The program's loops (playGame) through the virtual console: the menus, a
// world made, played, saved and loaded again, and how the program ends.
#include "core/game.h"
#include "menus/new_world.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "platform/files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Main menu play, no saved worlds yet: straight to the new world dialog.
const std::string createAlpha = "\ralpha\r42\r60\r";

const std::string exitGame = "w\r";

TEST(Game, ExitFromTheFirstMenuCreatesOnlyTheSavesFolder) {
    ScratchDirectory scratch(true);
    VirtualConsole console(exitGame);
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_TRUE(fs::is_directory("Saves"));
    EXPECT_TRUE(fs::is_empty("Saves"));
    EXPECT_EQ(console.record().fontSizes, std::vector<int>{30});
    EXPECT_EQ(console.record().windowPositions.size(), 1u);
    // The font first: a console keeps its rows and columns when its font
    // changes, so a window placed first would be resized after.
    EXPECT_EQ(console.record().windowCalls, (std::vector<std::string>{"font 30", "window 600 0 680 1050"}));
    EXPECT_EQ(state.text[1], "Play");
}

TEST(Game, AWholeSessionCreatesPlaysSavesAndLoadsAWorld) {
    ScratchDirectory scratch(true);
    // Mine the block below in mining mode, put it back from building mode,
    // give slot 1 some cactus, leave.
    VirtualConsole console(createAlpha + "Ls" + "eLE" + "L" + "r5\r" + "\x1B");
    console.press("\r\r"); // play, pick alpha
    console.press("\x1B"); // leave at once
    console.press(exitGame);
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    const std::string listed = scratch.read("Saves/saveslist");
    EXPECT_EQ(listed, "\nalpha");
    const std::vector<std::string> save = fileLines(scratch.read("Saves/alpha.txtsave"));
    ASSERT_EQ(save.size(), 354u);
    EXPECT_EQ(save[0], "60");
    EXPECT_EQ(save[348], "42");
    // Written again by the loaded world: building mode, and slot 21, where L
    // stops after skipping twenty empty slots.
    EXPECT_EQ(save[349], "2");
    EXPECT_EQ(save[350], "21");
    EXPECT_EQ(save[304], "3 1 1 40 JB") << "the grass block mined below the player";
    EXPECT_EQ(save[346], "5 99 1 7 JB") << "the give command keeps the empty slot's look";
    EXPECT_EQ(state.inventory[21].itemID, 5);
    EXPECT_EQ(state.seed, 42u);
    // The next world starts from the per-world defaults.
    EXPECT_EQ(state.wasdmode, 0);
    EXPECT_EQ(state.chosenSlot, 0);
}

TEST(Game, LoadingAndSavingAgainKeepsTheFileByteForByte) {
    ScratchDirectory scratch(true);
    VirtualConsole console(createAlpha + "dd\x1B");
    GameState state;
    console.press(exitGame);
    EXPECT_EQ(playGame(state), 0);
    const std::string first = scratch.read("Saves/alpha.txtsave");
    VirtualConsole again("\r\r\x1B" + exitGame);
    GameState second;
    EXPECT_EQ(playGame(second), 0);
    EXPECT_EQ(scratch.read("Saves/alpha.txtsave"), first);
}

TEST(Game, EndOfInputDuringPlaySavesTheWorld) {
    ScratchDirectory scratch(true);
    VirtualConsole console(createAlpha + "dLs");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_TRUE(fs::exists("Saves/alpha.txtsave"));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nalpha");
    EXPECT_EQ(fileLines(scratch.read("Saves/alpha.txtsave"))[349], "1");
    // The save message and the two lines after it stay on the screen.
    EXPECT_EQ(console.row(0), "          World saved.");
    EXPECT_EQ(console.row(1), "debug1");
    EXPECT_EQ(console.row(2), "debug2");
}

TEST(Game, NewWorldAfterALoadedOneStartsWithDefaults) {
    ScratchDirectory scratch(true);
    {
        VirtualConsole console(createAlpha + "LL" + "\x1B" + exitGame);
        GameState state;
        playGame(state);
    }
    // Load alpha (mode 2), leave, then create beta and leave at once.
    VirtualConsole console("\r\r\x1B"
                           "\rE"
                           "beta\r7\r30\r"
                           "\x1B" +
                           exitGame);
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(fileLines(scratch.read("Saves/beta.txtsave"))[349], "0");
    EXPECT_EQ(fileLines(scratch.read("Saves/beta.txtsave"))[351], "5000");
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nalpha\nbeta");
}

TEST(Game, AnUnusableSaveReturnsToTheMainMenuUntouched) {
    for (const std::string& contents :
         {std::string("abc"), std::string("0\n"), std::string("-5"), std::string("1000000000"),
          std::string("40\n999 0 1000000000 -1000\n"), std::string("5\n999 999")}) {
        SCOPED_TRACE(contents);
        ScratchDirectory scratch(true);
        scratch.write("Saves/saveslist", "\nbroken");
        scratch.write("Saves/broken.txtsave", contents);
        VirtualConsole console("\r\r");
        GameState state;
        EXPECT_EQ(playGame(state), 0);
        EXPECT_NE(console.row(1).find("could not be loaded"), std::string::npos) << console.row(1);
        EXPECT_EQ(scratch.read("Saves/broken.txtsave"), contents);
        VirtualConsole again("\r\rx" + exitGame);
        GameState next;
        EXPECT_EQ(playGame(next), 0);
        EXPECT_EQ(again.row(0), "                   Vorndale");
        EXPECT_EQ(scratch.read("Saves/broken.txtsave"), contents);
    }
}

TEST(Game, SettingsCarryOverToTheNextWorld) {
    ScratchDirectory scratch(true);
    VirtualConsole console("ss\rDeutsch\r8\r" + createAlpha);
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(state.language, "Deutsch");
    EXPECT_EQ(state.viewDistance, 8);
    EXPECT_EQ(state.text[14], "Welt gespeichert.");
}

TEST(Game, AFittingViewDistanceFollowsTheTerminalUntilSettingsSetOne) {
    ScratchDirectory scratch(true);
    VirtualConsole console(createAlpha);
    console.setTerminalSize(80, 30);
    console.press("a");
    console.resize(140, 75);
    GameState state;
    state.viewDistanceFit = true;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(state.viewDistance, 31) << "the resize laid the frame out anew, at once";

    // At 80x30 the fitting distance is 8; a number typed in Settings holds.
    VirtualConsole typed("ss\rEnglish\r4\r" + createAlpha);
    typed.setTerminalSize(80, 30);
    typed.press("a");
    typed.resize(140, 75);
    GameState set;
    set.viewDistanceFit = true;
    set.viewDistance = 8;
    EXPECT_EQ(playGame(set), 0);
    EXPECT_EQ(set.viewDistance, 4);
    EXPECT_FALSE(set.viewDistanceFit);
}

// The position a save file holds.
std::string savedPosition(const ScratchDirectory& scratch, const std::string& name) {
    return fileLines(scratch.read("Saves/" + name + ".txtsave"))[302];
}

TEST(Game, WhatIsLeftOnATypedLineNeverAnswersALaterPrompt) {
    struct Case {
        const char* what;
        std::string keys;
        std::string list;
        std::string world;    // whose position is checked
        std::string position; // empty: not checked
    };
    const std::vector<Case> cases = {
        {"view distance 7abc", "ss\rEnglish\r7abc\r\rreal\r5\r30\r\x1B", "\nreal", "", ""},
        {"give 3 y, then teleport", createAlpha + "R3 y\rT10 150\r\x1B" + "\rE" + "next\r1\r30\r\x1B",
         "\nalpha\nnext", "alpha", "10 150"},
        {"hello at the second choice", "s\rhello\r\rnamed\r5\r30\r\x1B", "\nnamed", "", ""},
        {"width 50 77, then teleport", "\rwide\r5\r50 77\rT20 100\r\x1B", "\nwide", "wide", "20 100"},
        {"teleport over two lines", "\rtwo\r5\r50\rT20\r100 9\rT30 120\r\x1B", "\ntwo", "two", "30 120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch(true);
        VirtualConsole console(c.keys + exitGame);
        GameState state;
        EXPECT_EQ(playGame(state), 0);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(scratch.read("Saves/saveslist"), c.list);
        if (!c.position.empty()) {
            EXPECT_EQ(savedPosition(scratch, c.world), c.position);
        }
        EXPECT_FALSE(fs::exists("Saves/abc.txtsave"));
        EXPECT_FALSE(fs::exists("Saves/y.txtsave"));
        EXPECT_FALSE(fs::exists("Saves/ello.txtsave"));
        EXPECT_FALSE(fs::exists("Saves/77.txtsave"));
    }
}

TEST(Game, AGermanPlayerReadsTheGamesOwnMessagesInGerman) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nkaputt");
    scratch.write("Saves/kaputt.txtsave", "kein Spielstand");
    // Settings: Deutsch; play, pick the broken world.
    VirtualConsole console("ss\rDeutsch\r6\r\r\r");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(console.row(1), "     Diese Welt konnte nicht geladen werden. Drücke eine beliebige Taste.");
}

namespace fs = std::filesystem;

TEST(HostileFiles, AFailedSaveAtTheEndOfInputEndsWithItsReason) {
    ScratchDirectory scratch(true);
    fs::create_directories(temporaryFilePath("Saves/alpha.txtsave"));
    // Create alpha, walk, then the input ends.
    VirtualConsole console("\ralpha\r42\r30\rd");
    GameState state;
    EXPECT_EQ(playGame(state), exitStatusSaveFailed);
    EXPECT_NE(state.exitMessage.find("alpha"), std::string::npos) << state.exitMessage;
    EXPECT_NE(state.exitMessage.find("could not be saved"), std::string::npos) << state.exitMessage;
    EXPECT_EQ(scratch.read("Saves/alpha.txtsave"), "") << "the name's empty file is all there is";
}

} // namespace
