// What edited, planted and broken files in Saves/ must not do: lead writes
// outside the folder, follow links, block the game, or lose a world.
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
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Bundles the arguments saveWorld needs besides a name and a path, for a world of width 6. A test
// varies only those two strings, so a difference in outcome comes from them or from the files it
// planted.
struct Saver {
    World world = makeWorld(6);
    InventorySlots inventory{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;

    // The braces on inventory only value-initialise it, so each slot is overwritten with
    // emptySlot() before the first save.
    Saver() { inventory.fill(emptySlot()); }
    SaveOutcome save(const std::string& name, const std::string& path) {
        return saveWorld(world.map(), englishText(), name, world.width, 3, 198, inventory, loadMap, reScreen,
                         path, 0, 7, 0, 5000, world.biomes());
    }
};

// A valid save of width 6 with the given action mode.
std::string saveText(const std::string& wasdmode = "0") {
    std::string grid;
    // The text must match width 6, the first line of the save. Row 0 spells out six cells. The
    // other 299 rows give 999, then 0 with the count 4, then 999, and 1 + 4 + 1 is 6 again. Each
    // row ends with -1000.
    for (int y = 0; y < 300; ++y) grid += y == 0 ? "999 999 999 999 999 999 -1000\n" : "999 0 4 999 -1000\n";
    std::string slots;
    for (int i = 0; i < 22; ++i) slots += "0 0 1 7 JB\n\n";
    return "6\n" + grid + "\n3 198\n\n" + slots + "7\n" + wasdmode + "\n0\n5000\n\n0 5 ";
}

TEST(HostileFiles, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("victim", "precious");
    // A link's target is resolved from the folder that holds the link, so ../victim means the
    // victim file beside Saves/. A save that opened this name for writing in the ordinary way
    // would overwrite it.
    fs::create_symlink("../victim", temporaryFilePath("Saves/w.txtsave"));
    VirtualConsole console;
    Saver saver;
    ASSERT_TRUE(saver.save("w", "Saves/w.txtsave").ok());
    EXPECT_EQ(scratch.read("victim"), "precious");
    // symlink_status looks at the entry itself. Plain status would follow a link and call it a
    // regular file too. The next check uses it so that even a dangling link would count as left
    // behind.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("Saves/w.txtsave")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporaryFilePath("Saves/w.txtsave"))));
    EXPECT_EQ(scratch.read("Saves/w.txtsave").substr(0, 2), "6\n");
}

TEST(HostileFiles, ANameThatLeavesSavesIsNeverWritten) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("victim.txtsave", "precious");
    VirtualConsole console;
    Saver saver;
    // Name and path both climb out of Saves/ and land on the victim file, which exists, so a
    // careless write would succeed and show up in its contents.
    const SaveOutcome outcome = saver.save("../victim", "Saves/../victim.txtsave");
    EXPECT_FALSE(outcome.worldWritten);
    EXPECT_NE(outcome.failure.find("../victim"), std::string::npos) << outcome.failure;
    EXPECT_EQ(scratch.read("victim.txtsave"), "precious");
    // A refused save must not list the name either, or the menu would offer a world that was never
    // written.
    EXPECT_FALSE(fs::exists("Saves/saveslist"));
    EXPECT_FALSE(fs::exists(temporaryFilePath("victim.txtsave")));
}

TEST(HostileFiles, AListedNameThatLeavesSavesIsShownButCannotBePlayed) {
    ScratchDirectory scratch(true);
    // The list stores a line break before each name, not after it. The bad name comes first, so it
    // is the one highlighted when the list opens.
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
    // Xsize starts at 0, and the victim holds a valid save of width 6, so a load that got through
    // would be seen here.
    EXPECT_EQ(state.Xsize, 0) << "no world was loaded";
    EXPECT_EQ(scratch.read("victim.txtsave"), saveText() + "\n");
    EXPECT_FALSE(fs::exists(temporaryFilePath("victim.txtsave")));
}

TEST(HostileFiles, OnlyRegularFilesAreReadAndWithoutBlocking) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("Saves/fifo.txtsave", 0644), 0);
    fs::create_symlink("/dev/zero", "Saves/zero.txtsave");
    fs::create_directory("Saves/folder.txtsave");
    // This one is a regular file, so only its contents can rule it out: 1048576 digits without a
    // break, far more than any int holds. The link to /dev/zero has no end at all.
    scratch.write("Saves/digits.txtsave", std::string(1 << 20, '7'));
    scratch.write("Saves/good.txtsave", saveText());
    fs::create_symlink("good.txtsave", "Saves/link.txtsave");
    for (const char* name : {"fifo", "zero", "folder", "digits"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readSaveWidth(std::string("Saves/") + name + ".txtsave"), std::nullopt);
        VirtualConsole console;
        // The world is allocated with the same width that loadWorld is told below, so NotASave
        // comes from the file and not from a mismatch of sizes.
        World world = allocateWorld(6);
        InventorySlots inventory{};
        LoadMap loadMap = initialLoadMap();
        bool reScreen = false;
        int PosX = 0, PosY = 0, wasdmode = 0, chosenSlot = 0, mineSpeed = 0;
        std::uint32_t seed = 0;
        EXPECT_EQ(LoadResult::NotASave,
                  loadWorld(world.map(), englishText(), PosX, PosY, 6,
                            std::string("Saves/") + name + ".txtsave", inventory, loadMap, reScreen, wasdmode,
                            seed, chosenSlot, mineSpeed, world.biomes()));
    }
    // A link to a regular save is still a save.
    EXPECT_EQ(readSaveWidth("Saves/link.txtsave"), 6);
    // The new world dialog's check does not block on a FIFO either, and
    // refuses it as a save file.
    const NameProbe probe = probeWorldName("fifo");
    EXPECT_EQ(probe.outcome, NameProbe::Outcome::Refused);
    EXPECT_FALSE(probe.created);
}

TEST(HostileFiles, AnActionModeOutsideItsRangeLoadsAsWalking) {
    ScratchDirectory scratch;
    // Modes 0 to 2 are kept and others become 0. 2147483647 still fits an int, so it parses as a
    // number and only a range check can catch it.
    for (const auto& [stored, loaded] : std::vector<std::pair<std::string, int>>{
             {"2147483647", 0}, {"-1", 0}, {"3", 0}, {"2", 2}, {"1", 1}}) {
        SCOPED_TRACE(stored);
        scratch.write("Saves/m.txtsave", saveText(stored));
        VirtualConsole console;
        World world = allocateWorld(6);
        InventorySlots inventory{};
        LoadMap loadMap = initialLoadMap();
        bool reScreen = false;
        // wasdmode starts at -7, which no case expects, so a loader that leaves the variable alone
        // cannot pass by luck.
        int PosX = 0, PosY = 0, wasdmode = -7, chosenSlot = 0, mineSpeed = 0;
        std::uint32_t seed = 0;
        ASSERT_EQ(LoadResult::Loaded,
                  loadWorld(world.map(), englishText(), PosX, PosY, 6, "Saves/m.txtsave", inventory, loadMap,
                            reScreen, wasdmode, seed, chosenSlot, mineSpeed, world.biomes()));
        EXPECT_EQ(wasdmode, loaded);
    }
}

TEST(HostileFiles, AListThatCannotBeWrittenKeepsTheWorldReachable) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("Saves/saveslist", "\nold");
    // A folder where the list's temporary file must go makes the write fail,
    // even for root.
    fs::create_directory(temporaryFilePath("Saves/saveslist"));
    {
        // The single key answers the message that saveWorld shows when the list fails. keysLeft()
        // being 0 afterwards proves that it waited for it.
        VirtualConsole console("x");
        Saver saver;
        const SaveOutcome outcome = saver.save("new", "Saves/new.txtsave");
        EXPECT_TRUE(outcome.worldWritten);
        EXPECT_FALSE(outcome.listed);
        EXPECT_NE(console.row(0).find("The world was saved, but the saves list could not be written"),
                  std::string::npos)
            << console.row(0);
        EXPECT_NE(console.row(1).find("listed again"), std::string::npos) << console.row(1);
        EXPECT_EQ(console.keysLeft(), 0u) << "the message waits for a key";
    }
    // The failed write must leave the old list whole. The new world's file is there as well, which
    // is what lets it be found again later.
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nold");
    EXPECT_EQ(scratch.read("Saves/new.txtsave").substr(0, 2), "6\n");
    EXPECT_TRUE(relistUnlistedSaves().empty()) << "the list still cannot be written";
    // With the folder gone the list can be written. The same call that returned nothing before now
    // returns the name it added, and puts it after the old one.
    fs::remove(temporaryFilePath("Saves/saveslist"));
    EXPECT_EQ(relistUnlistedSaves(), std::vector<std::string>{"new"});
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nold\nnew");
}

TEST(HostileFiles, OnlyUnlistedSavesThatHoldAWorldAreListedAgain) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nlisted");
    // "listed" is in the list and on disk and must not appear twice. The others are written out of
    // order to show that recovery sorts them.
    for (const char* name : {"listed", "zeta", "alpha", "with space"})
        scratch.write(std::string("Saves/") + name + ".txtsave", saveText());
    scratch.write("Saves/empty.txtsave", "");                                // left by the new world dialog
    scratch.write("Saves/broken.txtsave", "not a save");                     // no width
    scratch.write("Saves/half.txtsave.tmp", saveText());                     // a crash mid-save
    scratch.write("Saves/" + std::string(35, 'n') + ".txtsave", saveText()); // too long to type
    // Starting the game lists them again, in name order.
    VirtualConsole console("w\r");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    EXPECT_EQ(readSavesList(), (std::vector<std::string>{"listed", "alpha", "with space", "zeta"}));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nlisted\nalpha\nwith space\nzeta");
}

TEST(HostileFiles, AListThatCannotBeReadIsNeverReplaced) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/alpha.txtsave", saveText());
    // Unreadable whoever the player is: a FIFO is not read (it could block),
    // and before, recovery took it for an empty list and put a sorted one in
    // its place.
    ASSERT_EQ(mkfifo("Saves/saveslist", 0644), 0);
    EXPECT_TRUE(relistUnlistedSaves().empty());
    std::string error;
    // Adding a name has to read the list first, so it fails with a reason instead of starting from
    // an empty list.
    EXPECT_FALSE(addToSavesList({"beta"}, error));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // system's own wording open.
    EXPECT_EQ(error.rfind("the saves list cannot be read: ", 0), 0u) << error;
    EXPECT_EQ(fs::status("Saves/saveslist").type(), fs::file_type::fifo);
}

TEST(HostileFiles, RecoveryKeepsTheListsOrderAndAddsAfterIt) {
    ScratchDirectory scratch(true);
    scratch.write("Saves/saveslist", "\nzeta\nalpha");
    for (const char* name : {"zeta", "alpha", "mid", "beta"})
        scratch.write(std::string("Saves/") + name + ".txtsave", saveText());
    // Only the additions are sorted: beta and mid follow zeta and alpha, whose order is not
    // touched.
    EXPECT_EQ(relistUnlistedSaves(), (std::vector<std::string>{"beta", "mid"}));
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nzeta\nalpha\nbeta\nmid");
}

TEST(HostileFiles, AFailedSaveAtTheEndOfInputEndsWithItsReason) {
    ScratchDirectory scratch(true);
    // A folder where the world's temporary file must go makes each save of alpha fail.
    // create_directories makes Saves/ on the way.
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
