// A world's recording played to its end: the world made again from its seed
// and every key played gives the save; a recording that does not give back
// its own saves, or is another version's, is refused and writes nothing.
#include "core/game.h"
#include "core/recording_player.h"
#include "persistence/recording.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    const std::vector<Case> cases = {
        {"another version's", otherVersion, "it was made by Vorndale Beta 1.2.1, not Vorndale Beta 1.2.2"},
        {"a key changed, its check made again", withFirstKey(recording, 'a'),
         "after its first 15 entries the world is not the one it saved there"},
        {"cut short", recording.substr(0, recording.size() - 3),
         "it is cut short (its last record is not whole)"},
    };
    for (const Case& c : cases) {
        scratch.write("given.recording", c.text);
        scratch.write("out.txtsave", "the player's own file");
        EXPECT_EQ(replayRecordingToSave("given.recording", "out.txtsave"), c.reason) << c.what;
        EXPECT_EQ(scratch.read("out.txtsave"), "the player's own file") << c.what;
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out.txtsave.checking")) << c.what;
    }
    EXPECT_EQ(replayRecordingToSave("missing.recording", "out.txtsave"), "there is no such file");
}

} // namespace
