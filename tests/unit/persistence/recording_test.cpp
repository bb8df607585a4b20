// A world's recording as text: what is written reads back, and a recording
// that is cut short, damaged or of another game is refused whole, with a
// reason; an open world's recording goes on only where it is that world's
// history up to the save opened.
#include "persistence/content_hash.h"
#include "persistence/journal.h"
#include "persistence/recording.h"
#include "platform/compression.h"
#include "platform/journal_storage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each input is paired with a number, from 0 to one that does not fit in 32 bits. The lines
// include an empty one and one with a literal %20 and bytes outside ASCII, which has to be escaped
// for the text to stay ASCII and still read back the same.
const std::vector<RecordedEntry> someEntries = {
    {{RecordedInput::Kind::Key, 'd', {}}, 0},
    {{RecordedInput::Kind::Key, 255, {}}, 1200},
    {{RecordedInput::Kind::Line, 0, "12 7"}, 3},
    {{RecordedInput::Kind::Line, 0, ""}, 999999999999},
    {{RecordedInput::Kind::Line, 0, "%20 \xC3\xA9\xFF\x01 end"}, 40},
};
const SaveIdentity aSave{26313, 0xe3a851122690b945ULL};

// Twelve lines: five of header, a save's record before any entry, the five entries, and a second
// save's record that holds them all. The line number expected in a refusal below depends on this
// layout.
std::string aRecording() {
    std::string text =
        recordingHeader("Vorndale Beta 1.2.2", "my world %", 0xbd893f9435c409e1ULL, 4294967295u, 1000000);
    text += recordingSavedText(0, {12, 1});
    for (const RecordedEntry& entry : someEntries) text += recordingEntryText(entry);
    text += recordingSavedText(someEntries.size(), aSave);
    return text;
}

TEST(RecordingText, ReadsBackWhatIsWritten) {
    const std::string text = aRecording();
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "ASCII only";
    const RecordingRead read = parseRecording(text);
    ASSERT_TRUE(read.contents) << read.refusal;
    EXPECT_EQ(read.contents->game, "Vorndale Beta 1.2.2");
    EXPECT_EQ(read.contents->worldName, "my world %");
    EXPECT_EQ(read.contents->trees, 0xbd893f9435c409e1ULL);
    EXPECT_EQ(read.contents->seed, 4294967295u);
    EXPECT_EQ(read.contents->width, 1000000);
    EXPECT_EQ(read.contents->entries, someEntries);
    // Both records come back in the order written, the one with no entries before it too.
    EXPECT_EQ(read.contents->checkpoints,
              (std::vector<RecordingCheckpoint>{{0, {12, 1}}, {someEntries.size(), aSave}}));
}

TEST(RecordingText, AnythingDamagedRefusesTheWhole) {
    const std::string text = aRecording();
    // The header holds no "saved", so this is where it ends and the first record begins.
    const std::size_t firstRecord = text.find("saved");
    // Cut anywhere: never read as a shorter whole recording, except at a
    // record's end.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        const RecordingRead read = parseRecording(text.substr(0, cut));
        // A cut at firstRecord leaves a header without records, which is a whole recording. That
        // comparison also keeps text[cut - 1] from being read when cut is 0. A cut inside a record
        // refuses the records before it as well, where a journal would keep them.
        const bool atARecordsEnd = cut >= firstRecord && text[cut - 1] == '\n';
        EXPECT_EQ(read.contents.has_value(), atARecordsEnd) << "cut at " << cut;
        if (!read.contents) {
            EXPECT_FALSE(read.refusal.empty());
        }
    }
    // Any one bit flipped in a record: that record is damaged.
    for (std::size_t at = firstRecord; at < text.size(); ++at) {
        // The newline ends a record and is not part of its content, so it is left as it is.
        if (text[at] == '\n') continue;
        for (int bit = 0; bit < 7; ++bit) {
            // Some flips leave a record that still looks well formed: turning the lowest bit of
            // the 2 in the size 12 gives 3, a size of 13. Refusing that takes more than a look at
            // the form, so a record has to carry something its own text can be checked against.
            std::string flipped = text;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            const RecordingRead read = parseRecording(flipped);
            EXPECT_FALSE(read.contents) << "bit " << bit << " of byte " << at;
        }
    }
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a journal", "vorndale journal 1\ngame x\nworld w\nbase new 1 300 0000000000000000\n",
         "it is not a recording of this game"},
        {"a save file", "300\n999 999\n", "it is not a recording of this game"},
        {"nothing", "", "it is not a recording of this game"},
        {"a header without its width",
         "vorndale recording 1\ngame x\nworld w\ntrees 0000000000000000\nbegin new 1\n",
         "its header is damaged"},
        {"a world too narrow",
         "vorndale recording 1\ngame x\nworld w\ntrees 0000000000000000\nbegin new 1 2\n",
         "its header is damaged"},
        {"a record cut short", text + "k 100", "it is cut short (its last record is not whole)"},
        {"a save of more entries than there are", text + recordingSavedText(6, aSave),
         "its line 13 cannot be read"},
    };
    for (const Case& c : cases) {
        const RecordingRead read = parseRecording(c.text);
        EXPECT_FALSE(read.contents) << c.what;
        // The reasons are compared whole, so a change of their wording has to be made here too.
        EXPECT_EQ(read.refusal, c.reason) << c.what;
    }
}

TEST(OpenRecording, GoesOnOnlyFromTheSaveItNotedLastWithTheJournalsKeys) {
    ScratchDirectory scratch;
    makeFolder("Saves");
    const std::string game = "Vorndale Beta 1.2.2";
    const RecordedInput d{RecordedInput::Kind::Key, 'd', {}};
    const RecordedInput a{RecordedInput::Kind::Key, 'a', {}};
    JournalBase fresh;
    fresh.kind = JournalBase::Kind::NewWorld;
    fresh.seed = 42;
    fresh.width = 300;
    fresh.trees = 7;
    // Made, played (d), saved, played on (a): what a kill leaves.
    {
        Recording recording;
        ASSERT_TRUE(recording.startNew(game, "w", fresh.trees, fresh.seed, fresh.width));
        recording.record(d);
        recording.recordSave(aSave);
        recording.record(a);
    }
    const std::string left = scratch.read("Saves/w.recording");
    JournalBase saved;
    saved.save = aSave;
    JournalBase otherSave;
    otherSave.save = {aSave.size, aSave.hash + 1};
    struct Case {
        const char* what;
        std::string game;
        JournalBase opened;
        std::vector<RecordedInput> pending;
        bool goesOn;
        // What the world holds beyond the save once the journal is
        // replayed, and the entries the recording then holds.
        std::vector<RecordedInput> applied;
        std::vector<RecordedInput> after;
    };
    const std::vector<Case> cases = {
        {"the save it noted, the journal's keys after it", game, saved, {a}, true, {a}, {d, a}},
        // Killed between the journal's write of a key and the recording's.
        {"a journal with a key more", game, saved, {a, d}, true, {a, d}, {d, a, d}},
        // Killed after the recording noted the save and before it took its
        // place: the journal still goes on from the new world.
        {"made anew, the save it noted never in place", game, fresh, {d, a}, true, {d, a}, {d, a}},
        {"another save", game, otherSave, {a}, false, {}, {}},
        {"a journal with another key", game, saved, {d}, false, {}, {}},
        {"no journal, though it recorded a key", game, saved, {}, false, {}, {}},
        {"another version of the game", "Vorndale Beta 1.2.1", saved, {a}, false, {}, {}},
    };
    for (const Case& c : cases) {
        scratch.write("Saves/w.recording", left);
        Recording recording;
        EXPECT_EQ(recording.resume(c.game, "w", c.opened, c.pending), c.goesOn) << c.what;
        if (c.goesOn) {
            EXPECT_TRUE(recording.catchUp(c.applied)) << c.what;
            recording.record(d);
            recording.close();
            const RecordingRead read = parseRecording(scratch.read("Saves/w.recording"));
            ASSERT_TRUE(read.contents) << c.what;
            std::vector<RecordedInput> expected = c.after;
            expected.push_back(d);
            std::vector<RecordedInput> held;
            for (const RecordedEntry& entry : read.contents->entries) held.push_back(entry.input);
            EXPECT_EQ(held, expected) << c.what;
        } else {
            EXPECT_EQ(scratch.read("Saves/w.recording"), left) << c.what << ": not touched";
        }
    }
    // A replay that applied fewer entries than the recording holds beyond
    // the save (the journal lost its last write; the recording did not):
    // it cannot go on, and records nothing.
    {
        scratch.write("Saves/w.recording", left);
        Recording recording;
        ASSERT_TRUE(recording.resume(game, "w", saved, {a}));
        EXPECT_FALSE(recording.catchUp({}));
        EXPECT_FALSE(recording.catchUp({d}));
        recording.close();
        EXPECT_EQ(scratch.read("Saves/w.recording"), left);
    }
    // Another world's recording under this name does not go on either.
    scratch.write("Saves/v.recording", left);
    Recording recording;
    EXPECT_FALSE(recording.resume(game, "v", saved, {a}));
    // A world made anew at the name keeps what stood there aside.
    ASSERT_TRUE(recording.startNew(game, "v", fresh.trees, fresh.seed, fresh.width));
    recording.close();
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "Saves"))
        if (entry.path().filename().string().starts_with("v.recording."))
            aside.push_back(entry.path().filename().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].ends_with(".aside")) << aside[0];
    EXPECT_EQ(scratch.read("Saves/" + aside[0]), left);
    EXPECT_TRUE(parseRecording(scratch.read("Saves/v.recording")).contents->entries.empty());
}

// A world that had no recording begins one from the save it was opened
// from, carried whole: read back, it is that save to the byte, and a
// recording whose carried save is damaged or cut is refused.
TEST(OpenRecording, AWorldWithoutOneBeginsFromItsSaveCarriedWhole) {
    ScratchDirectory scratch;
    makeFolder("Saves");
    const std::string game = "Vorndale Beta 1.2.2";
    // A save's look: rows that repeat, and some that do not.
    std::string save = "300\n";
    for (int row = 0; row < 300; ++row) save += std::to_string(row * 7919 % 1000) + " 0 298 999 -1000\n";
    scratch.write("Saves/w.txtsave", save);
    const SaveIdentity identity = identityOfBytes(save);
    // A damaged recording stood at the name: never begun over it; kept
    // aside, as it was, then begun.
    scratch.write("Saves/w.recording", "vorndale recording 1\ngarbage");
    Recording recording;
    EXPECT_FALSE(recording.startFromSave(game, "w", 7, 300, "Saves/w.txtsave", identity));
    const std::string aside = setAsideStoredRecording("w");
    ASSERT_FALSE(aside.empty());
    EXPECT_FALSE(recordingStored("w"));
    ASSERT_TRUE(recording.startFromSave(game, "w", 7, 300, "Saves/w.txtsave", identity));
    EXPECT_EQ(scratch.read(aside), "vorndale recording 1\ngarbage");
    recording.record({RecordedInput::Kind::Key, 'd', {}});
    recording.close();
    const std::string text = scratch.read("Saves/w.recording");
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "ASCII only";
    RecordingRead read = parseRecording(text);
    ASSERT_TRUE(read.contents) << read.refusal;
    ASSERT_TRUE(read.contents->startSave);
    EXPECT_EQ(*read.contents->startSave, identity);
    EXPECT_EQ(read.contents->width, 300);
    EXPECT_LT(read.contents->startSaveCompressed.size(), save.size() / 2);
    EXPECT_EQ(decompressBytes(read.contents->startSaveCompressed, save.size()), save);
    EXPECT_EQ(read.contents->checkpoints, (std::vector<RecordingCheckpoint>{{0, identity}}));
    EXPECT_EQ(read.contents->entries.size(), 1u);
    // Opened again from that save, it goes on.
    JournalBase opened;
    opened.save = identity;
    EXPECT_TRUE(recording.resume(game, "w", opened, {{RecordedInput::Kind::Key, 'd', {}}}));
    recording.close();

    // Nothing begun from a save that is not the one opened.
    std::filesystem::rename("Saves/w.recording", "kept.recording");
    EXPECT_FALSE(
        recording.startFromSave(game, "w", 7, 300, "Saves/w.txtsave", {identity.size, identity.hash + 1}));
    EXPECT_FALSE(recording.startFromSave(game, "w", 7, 300, "Saves/none.txtsave", identity));
    EXPECT_FALSE(recording.startFromSave(game, "w", 7, 300, "Saves/w.txtsave",
                                         {maxRecordedSaveBytes + 1, identity.hash}));
    EXPECT_FALSE(recordingStored("w"));

    // The carried save damaged: a line of it gone, a character changed, cut
    // inside it, or a stream that inflates to other bytes.
    const std::size_t firstZ = text.find("\nz ") + 1;
    const std::size_t secondZ = text.find("\nz ", firstZ) + 1;
    std::string changed = text;
    changed[firstZ + 10] = changed[firstZ + 10] == 'A' ? 'B' : 'A';
    for (const std::string& damaged : {text.substr(0, firstZ) + text.substr(secondZ), changed,
                                       text.substr(0, secondZ + 5), text.substr(0, firstZ) + "z !!!!\n"}) {
        read = parseRecording(damaged);
        const bool inflates =
            read.contents && decompressBytes(read.contents->startSaveCompressed, save.size()) &&
            identityOfBytes(*decompressBytes(read.contents->startSaveCompressed, save.size())) == identity;
        EXPECT_FALSE(inflates) << damaged.substr(0, 300);
    }
    EXPECT_FALSE(decompressBytes("", 3));
    // Longer or shorter than it says: refused.
    const std::optional<std::string> packed = compressBytes(save);
    ASSERT_TRUE(packed);
    EXPECT_FALSE(decompressBytes(*packed, save.size() - 1));
    EXPECT_FALSE(decompressBytes(*packed, save.size() + 1));
}

} // namespace
