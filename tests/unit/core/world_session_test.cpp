// An open world's session on its own: its lock, held from before the world
// is read until the session ends; a world made anew saved at once, its
// journal and recording begun; and leaving, which saves the world and lets
// the journal go.
#include "core/game.h"
#include "core/recording_player.h"
#include "core/world_journal.h"
#include "core/world_session.h"
#include "persistence/journal.h"
#include "persistence/load_world.h"
#include "persistence/recording.h"
#include "persistence/save_world.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/journal_storage.h"
#include "test_support.h"
#include "virtual_console.h"
#include "worldgen/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(WorldSession, TheLockIsTheSessionsUntilItEnds) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    {
        WorldSession session;
        ASSERT_TRUE(session.lock("w", {}));
        WorldLock other;
        EXPECT_EQ(lockWorld("w", other).state, LockAttempt::State::OpenElsewhere);
        EXPECT_FALSE(other.held());
    }
    WorldLock after;
    EXPECT_TRUE(lockWorld("w", after)) << "the lock goes with the session";
}

TEST(WorldSession, AWorldMadeAnewIsSavedAtOnceAndLeavingSavesItAndEndsTheJournal) {
    ScratchDirectory scratch(true);
    fs::create_directory("Saves");
    VirtualConsole console;
    GameState s;
    s.text = englishText();
    s.worldName = "w";
    s.worldDirectory = saveFilePath(s.worldName);
    s.seed = 42;
    s.Xsize = 40;
    World world = allocateWorld(s.Xsize);
    generateWorld(world.map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap, s.reScreen,
                  world.biomes());
    WorldSession session;
    ASSERT_TRUE(session.lock(s.worldName, {}));
    session.open(s, world, newWorldBase(s.seed, s.Xsize), true);
    EXPECT_TRUE(journalStored(journalPath("w"))) << "every key from here on is journalled";
    EXPECT_TRUE(recordingStored("w"));
    // A key of play that changes the world.
    session.beforeKey();
    ++s.PosX;
    session.afterKey();
    const SaveOutcome saved = session.close();
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(fs::exists("Saves/w.txtsave"));
    EXPECT_FALSE(journalStored(journalPath("w"))) << "a saved world needs no journal";
    // The file holds the world as the key left it.
    SaveIdentity identity;
    GameState loaded;
    World back = allocateWorld(s.Xsize);
    ASSERT_EQ(loadWorldIdentified(back.map(), s.text, loaded.PosX, loaded.PosY, s.Xsize, s.worldDirectory,
                                  loaded.inventory, loaded.loadMap, loaded.reScreen, loaded.wasdmode,
                                  loaded.seed, loaded.chosenSlot, loaded.mineSpeed, back.biomes(), identity),
              LoadResult::Loaded);
    EXPECT_EQ(loaded.PosX, s.PosX);
    EXPECT_TRUE(back.cells == world.cells);
}

// Leaving a world in which nothing changed since its file was read (or
// written) writes nothing: the keys pressed there changed nothing. A key
// that changes something has the world written again.
TEST(WorldSession, LeavingAWorldInWhichNothingChangedWritesNoFile) {
    ScratchDirectory scratch(true);
    const auto play = [](const std::string& keys) {
        VirtualConsole console(keys);
        GameState state;
        state.autosaveSeconds = 0;
        EXPECT_EQ(playGame(state), 0);
        return console.record().narrations;
    };
    // Made, and saved as it is left.
    play("\rw\r42\r40\r\x1b");
    const auto fileOf = [] {
        struct stat status {};
        EXPECT_EQ(stat("Saves/w.txtsave", &status), 0);
        return std::pair{status.st_ino, fs::last_write_time("Saves/w.txtsave")};
    };
    const auto made = fileOf();
    const std::string bytes = scratch.read("Saves/w.txtsave");
    // Opened; the screenshot view, the help, the inventory opened and
    // closed; left.
    const std::vector<std::string> said = play("\r\rZZ?xEE\x1b");
    EXPECT_TRUE(fileOf() == made) << "no file written";
    EXPECT_TRUE(scratch.read("Saves/w.txtsave") == bytes);
    EXPECT_NE(std::find(said.begin(), said.end(), "World saved."), said.end())
        << "the player is told it is saved";
    EXPECT_FALSE(journalStored(journalPath("w")));
    // Its recording goes on when the world opens again (the keys since
    // end at the save, noted again), and plays to the world.
    const std::vector<std::string> again = play("\r\rZZ\x1b");
    for (const std::string& words : again)
        EXPECT_EQ(words.find("recording cannot be continued"), std::string::npos) << words;
    for (const auto& entry : fs::directory_iterator("Saves"))
        EXPECT_EQ(entry.path().string().find(".aside"), std::string::npos) << entry.path();
    {
        VirtualConsole console;
        EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "replayed.txtsave"), "");
    }
    EXPECT_TRUE(scratch.read("replayed.txtsave") == bytes);
    // The game ended inside the inventory, a slot chosen there: that key
    // was never finished and compared, so the world is written, and its
    // recording still plays to it.
    const auto before = fileOf();
    play("\r\rEL");
    EXPECT_FALSE(fileOf() == before);
    {
        VirtualConsole console;
        EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "replayed.txtsave"), "");
    }
    EXPECT_TRUE(scratch.read("replayed.txtsave") == scratch.read("Saves/w.txtsave"));
    // A block mined: the world is written again.
    play("\r\rLs\x1b");
    EXPECT_FALSE(fileOf() == made);
    EXPECT_TRUE(scratch.read("Saves/w.txtsave") != bytes);
}

} // namespace
