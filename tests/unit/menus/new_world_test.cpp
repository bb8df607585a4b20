// The new world dialog: names, seeds and widths, accepted and refused.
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

// Types answers into the new world dialog and checks what it hands back, what stands on each
// screen row and what it leaves in Saves. Dialog holds the variables that createWorldMenu fills.
// The questions come in a fixed order, name, seed, width, and a refused name or width is asked for
// again in place. A script that ends early makes run() throw TerminationRequest, which lets a test
// stop right after a refusal while the message is still on screen. Each test makes its own Saves
// directory first.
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
    // An empty name and one of blanks are passed over before My World is taken. The seed is read
    // from the leading digits of 123abc, giving 123.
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
    // Each message has its own row, 3 for characters and 4 for length, so both can stand at once,
    // as they do for the forty slashes below.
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
        EXPECT_THROW(dialog.run(), TerminationRequest);
        EXPECT_EQ(console.row(c.row), c.message);
        // The refused name is wiped from its row, ready for the next try.
        EXPECT_EQ(console.row(2), "");
    }
    // Both messages for a name that is too long and cannot be a file.
    Dialog both;
    VirtualConsole console(std::string(40, '/') + "\r");
    EXPECT_THROW(both.run(), TerminationRequest);
    EXPECT_EQ(console.row(3), "the world name has invalid characters");
    EXPECT_EQ(console.row(4), "the world name is too long");
    // A refused name leaves nothing behind: no save file, no lock file.
    EXPECT_TRUE(std::filesystem::is_empty("Saves"));
}

TEST(NewWorldDialog, ANameWiderThanTheTerminalWrapsAndIsErasedWhole) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    Dialog dialog;
    VirtualConsole console;
    console.setTerminalSize(80, 30);
    // 10 + 60 + 30 = 100 characters, more than one row of 80 holds, so the typed name runs on into
    // row 3. Both rows must be cleared before ok appears in row 2.
    const std::string longName = "Mein Dorf " + std::string(60, 'a') + " das nicht aufhoert zu wachsen";
    console.press(longName + "\rok\r");
    EXPECT_THROW(dialog.run(), TerminationRequest);
    EXPECT_EQ(console.row(2), "ok");
    EXPECT_EQ(console.row(3), "");
    // Entry 7 is the seed question: the dialog got past the name and stopped here for want of
    // keys.
    EXPECT_EQ(console.row(4), dialog.text[7]);
    // Nothing the dialog showed reached past the terminal's edge.
    EXPECT_LE(console.model().usedWidth, 80);
}

TEST(NewWorldDialog, ThirtyFourBytesAndTheEmptyFileOfAnInterruptedDialogAreAccepted) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    // A save file of no length doesn't count as a world, so its name can be taken. One with
    // contents is refused, as old.txtsave is in the next test.
    scratch.write("Saves/left.txtsave", "");
    const std::string name34(34, 'k');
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
    // This world is in the list but has no save file. The list entry alone is enough to refuse the
    // name, and the refusal must not create the file.
    scratch.write("Saves/saveslist", "\nlisted");
    scratch.write("Saves/old.txtsave", "keep me");
    // A directory stands where the save file would go, so the name can't be used, and the system's
    // own reason ends the message.
    std::filesystem::create_directory("Saves/folder.txtsave");
    // Empty, so the name would be accepted but for the lock below.
    scratch.write("Saves/busy.txtsave", "");
    // Another copy of the game has "busy" open (a second lock in this process
    // stands in for it).
    WorldLock elsewhere;
    // The lock must be held while the cases run, so elsewhere is declared outside the loop.
    ASSERT_TRUE(lockWorld("busy", elsewhere));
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
        // The number drawn stands where the letter was typed, so the seed in use can be read off
        // the screen.
        EXPECT_EQ(console.row(5), std::to_string(dialog.seed));
        EXPECT_EQ(console.row(7), "World width (3 to 1000000 columns):");
    }
    // None of these starts with a digit, so the seed is 0; only a lone r draws a random one.
    for (const char* seedText : {"r r", "rr", "abc"}) {
        Dialog dialog;
        VirtualConsole console(std::string("w\r") + seedText + "\r10\r");
        dialog.run();
        EXPECT_EQ(dialog.seed, 0u) << seedText;
    }
    // Too large for 32 bits, so the result stops at the largest value, which itself passes
    // unchanged.
    EXPECT_EQ(seedFromText("99999999999"), 4294967295u);
    EXPECT_EQ(seedFromText("4294967295"), 4294967295u);
}

TEST(NewWorldDialog, WidthMustBeANumberFromThreeToAMillion) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    Dialog dialog;
    // Name w and seed 1, then four widths: 2, abc and 2000000 are refused, and 1000000, the upper
    // limit, is taken.
    VirtualConsole console("w\r1\r2\rabc\r2000000\r1000000\r");
    dialog.run();
    EXPECT_EQ(dialog.Xsize, 1000000);
    EXPECT_EQ(console.row(8), "1000000");
    EXPECT_EQ(console.row(9), "");
    EXPECT_EQ(console.row(10), "Creating your world...");
    Dialog refused;
    // Stops after one refused width to see the message, which the accepted width above had cleared
    // from row 9.
    VirtualConsole again("w\r1\rabc\r");
    EXPECT_THROW(refused.run(), TerminationRequest);
    EXPECT_EQ(again.row(9), "the world width must be a number from 3 to 1000000");
}

TEST(NewWorldDialog, NamesAreCountedInBytesAndMustBeUtf8) {
    ScratchDirectory scratch(true);
    std::filesystem::create_directory("Saves");
    // Seventeen two-byte letters are 34 bytes; eighteen are too many.
    std::string polish34;
    for (int i = 0; i < 17; ++i) polish34 += "ż";
    // Near misses of device names are names like any other.
    for (const std::string& name : {std::string("Zażółć gęślą jaźń"), polish34, std::string("Größe"),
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
    // Length is counted in bytes: the wide name has 15 characters but 5 + 10 x 3 = 35 bytes, one
    // over the limit. The bytes C0 AF are an overlong form of a slash, and C2 9B is a control
    // character. Device names are refused in either case, and also with an extension, a
    // superscript digit or a trailing blank.
    for (const Refused& c :
         std::vector<Refused>{{polish34 + "ż", "the world name is too long", 4},
                              {"wide \u4E16\u754C\u4E16\u754C\u4E16\u754C\u4E16\u754C\u4E16\u754C",
                               "the world name is too long", 4},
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

} // namespace
