// A world's recording played to its end: the world made again from its seed
// and every key played gives the save; a recording that does not give back
// its own saves, or is another version's, is refused and writes nothing.
#include "core/game.h"
#include "core/recording_player.h"
#include "persistence/recording.h"
#include "persistence/world_lock.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A world made, played on (walking, mining, a teleport typed on two lines,
// the inventory) and left.
void playASession() {
    VirtualConsole console("\rw\r42\r300\rdddLsddKT12\r7\rEKLE\x1Bw\r");
    GameState state;
    ASSERT_EQ(playGame(state), 0);
}

// The recording with its first key changed, its line's check made again.
std::string withFirstKey(const std::string& recording, unsigned char key) {
    const RecordingRead read = parseRecording(recording);
    const std::size_t start = recording.find("\nk ") + 1;
    const std::size_t end = recording.find('\n', start) + 1;
    RecordedEntry entry = read.contents->entries.front();
    entry.input.key = key;
    return recording.substr(0, start) + recordingEntryText(entry) + recording.substr(end);
}

TEST(RecordingPlayer, TheRecordingPlayedToItsEndGivesTheSave) {
    ScratchDirectory scratch(true);
    playASession();
    EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "out.txtsave"), "");
    EXPECT_EQ(scratch.read("out.txtsave"), scratch.read("Saves/w.txtsave"));
}

// A save from elsewhere need not be the bytes this game would write for its
// world (here, spaces doubled): its recording begins with it as it was, and
// plays from it.
TEST(RecordingPlayer, AWorldFromElsewherePlaysFromTheSaveItWasOpenedFrom) {
    ScratchDirectory scratch(true);
    playASession();
    std::string save = scratch.read("Saves/w.txtsave");
    const std::size_t secondRow = save.find('\n', save.find('\n') + 1) + 1;
    save.replace(save.find(' ', secondRow), 1, "  ");
    scratch.write("Saves/w.txtsave", save);
    std::filesystem::remove("Saves/w.recording");
    {
        VirtualConsole console("\r\rdd\x1Bw\r");
        GameState state;
        ASSERT_EQ(playGame(state), 0);
    }
    const RecordingRead read = parseRecording(scratch.read("Saves/w.recording"));
    ASSERT_TRUE(read.contents && read.contents->startSave) << read.refusal;
    EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "out.txtsave"), "");
    EXPECT_EQ(scratch.read("out.txtsave"), scratch.read("Saves/w.txtsave"));
}

TEST(RecordingPlayer, ARecordingThatDoesNotGiveItsWorldIsRefusedAndWritesNothing) {
    ScratchDirectory scratch(true);
    playASession();
    const std::string recording = scratch.read("Saves/w.recording");
    std::string otherVersion = recording;
    otherVersion.replace(otherVersion.find("1.2.2"), 5, "1.2.1");
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"another version's", otherVersion, "it was made by Vorndale Beta 1.2.1, not Vorndale Beta 1.2.2"},
        {"a key changed, its check made again", withFirstKey(recording, 'a'),
         "after its first 15 entries the world is not the one it saved there"},
        {"cut short", recording.substr(0, recording.size() - 3),
         "it is cut short (its last record is not whole)"},
    };
    // Hostile ones, kept beside the fuzzer's finds: refused with a reason,
    // never a crash, and never the memory they claim.
    const std::filesystem::path kept =
        std::filesystem::path(VORNDALE_SOURCE_DIR) / "tests/fuzz/recording_regressions";
    const auto keptFile = [&](const char* name) {
        std::ifstream file(kept / name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    cases.push_back({"a save noted before one noted earlier", keptFile("saved-count-backwards"),
                     "its line 269 notes a save before the one noted earlier"});
    cases.push_back({"a carried save larger than its width allows", keptFile("carried-save-past-its-width"),
                     "the save it begins with is larger than a world of its width can be"});
    cases.push_back({"a carried save that claims a gigabyte and holds 26 KB",
                     keptFile("carried-save-claims-a-gigabyte"), "the save it begins with is damaged"});
    for (const Case& c : cases) {
        scratch.write("given.recording", c.text);
        scratch.write("out.txtsave", "the player's own file");
        EXPECT_EQ(replayRecordingToSave("given.recording", "out.txtsave"), c.reason) << c.what;
        EXPECT_EQ(scratch.read("out.txtsave"), "the player's own file") << c.what;
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out.txtsave.checking")) << c.what;
    }
    EXPECT_EQ(replayRecordingToSave("missing.recording", "out.txtsave"), "there is no such file");
}

TEST(RecordingPlayer, OnlyARegularFileOrNoneIsWrittenAndNeverTheSaveOfAWorldInPlay) {
    ScratchDirectory scratch(true);
    playASession();
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    std::filesystem::create_symlink("Saves/w.txtsave", "link");
    const std::string save = scratch.read("Saves/w.txtsave");
    struct Case {
        std::string out;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"folder", "folder: it is a folder, not a regular file"},
        {"fifo", "fifo: it is not a regular file"},
        {"link", "link: it is a link, not a regular file"},
        {"/dev/null", "/dev/null: it is not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replayRecordingToSave("Saves/w.recording", c.out), c.reason);
        EXPECT_EQ(castRecording("Saves/w.recording", c.out, 80, 30, "English"), c.reason);
    }
    EXPECT_EQ(std::filesystem::status("fifo").type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink("link"));
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), save);
    // The save of a world a game has open: refused while it is, written after.
    {
        WorldLock open;
        ASSERT_TRUE(lockWorld("w", open));
        EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "Saves/w.txtsave"),
                  "Saves/w.txtsave: it is the save of a world that a running game has open");
    }
    EXPECT_EQ(replayRecordingToSave("Saves/w.recording", "Saves/w.txtsave"), "");
    EXPECT_EQ(scratch.read("Saves/w.txtsave"), save);
    EXPECT_FALSE(std::filesystem::exists("Saves/w.txtsave.checking"));
}

} // namespace
