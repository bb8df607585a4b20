// A world's recording: its whole history, from its creation, as keys and
// typed lines with the time between them. The journal of keys holds what
// the last save lacks and is cut short at every save; the recording is
// written by the same path, entry for entry, and never shortened, so that
// the world made again from its seed with every key of the recording played
// on it is the world as it stands.
//
// The text (ASCII, one record a line; each record after the header ends in
// a check of its own text, so a damaged one is never taken for another):
//   vorndale recording 1
//   game <version, escaped>
//   world <name, escaped>
//   trees <tree files' hash>
//   begin new <seed> <width>
// or, for a world that had no recording (made before recordings, or
// brought from elsewhere), begun from the save it was opened from, which
// it carries compressed (zlib's format) in base64, 76 characters a line:
//   begin save <width> <size> <hash> <compressed bytes>
//   z <base64>
//   saved 0 <size> <hash> <check>
//   k <byte> <ms> <check>                a key, <ms> after the entry before
//   l <line, escaped> <ms> <check>       a line typed at a prompt of play
//   saved <entries> <size> <hash> <check>  a save holding the first <entries>
//                                        was written (its size and hash)
#pragma once

#include "console/console.h"
#include "persistence/content_hash.h"
#include "persistence/journal.h"
#include "platform/journal_storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedEntry {
    RecordedInput input;
    // Milliseconds since the entry before (since the world was made, for
    // the first).
    std::uint64_t milliseconds = 0;
    bool operator==(const RecordedEntry&) const = default;
};

struct RecordingCheckpoint {
    std::uint64_t entries = 0;
    SaveIdentity save;
    bool operator==(const RecordingCheckpoint&) const = default;
};

struct RecordingContents {
    std::string game;
    std::string worldName;
    std::uint64_t trees = 0;
    std::uint32_t seed = 0;
    int width = 0;
    // Begun from a save: what it was, and its bytes compressed.
    std::optional<SaveIdentity> startSave;
    std::string startSaveCompressed;
    std::vector<RecordedEntry> entries;
    std::vector<RecordingCheckpoint> checkpoints;
};

struct RecordingRead {
    std::optional<RecordingContents> contents;
    // Why it cannot be replayed, when it cannot.
    std::string refusal;
};

// The most a save of a world `width` columns wide holds as the game writes
// one (300 rows of nine bytes a cell at most, "-32768 1 ", and the biome
// map's runs), with a megabyte to spare for the rest: a recording that says
// it carries a larger one is refused before anything is inflated.
constexpr std::uint64_t carriedSaveBytesAtMost(int width) {
    return std::uint64_t{3000} * static_cast<std::uint64_t>(width < 0 ? 0 : width) + (std::uint64_t{1} << 20);
}

// The whole recording, or why not: a recording is replayed whole or not at
// all, so a record cut short or damaged refuses all of it (saves noted out
// of order, a carried save larger than its width allows).
RecordingRead parseRecording(std::string_view bytes);
std::string recordingHeader(const std::string& game, const std::string& worldName, std::uint64_t trees,
                            std::uint32_t seed, int width);
std::string recordingEntryText(const RecordedEntry& entry);
std::string recordingSavedText(std::uint64_t entries, const SaveIdentity& save);

// "Saves/<world>.recording", beside the save file.
std::string recordingPath(const std::string& worldName);

// The open world's recording, appended as play goes on. Written with the
// system's own appends, as the journal is, so a kill loses no key of it.
class Recording {
  public:
    Recording() = default;
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // A world just made: its recording begins; whatever stood at its name
    // is kept aside (another world's history, never replaced).
    bool startNew(const std::string& game, const std::string& worldName, std::uint64_t trees,
                  std::uint32_t seed, int width);
    // A world opened from the save at `savePath` (whose identity is
    // `opened`), without a recording to go on with: one begins, carrying
    // that save. Whatever stood at the name must have been kept aside first
    // (setAsideStored). Not begun when the save is larger than the
    // recording's storage holds, or cannot be read as it was opened.
    bool startFromSave(const std::string& game, const std::string& worldName, std::uint64_t trees, int width,
                       const std::string& savePath, const SaveIdentity& opened);
    // A world opened again: its recording goes on when it is whole and of
    // this world as it was made, holds the save `opened` (its last note of
    // that save; for a world never saved, the same seed and width), and the
    // entries it holds since then are the first of `pending` (the journal's,
    // about to be replayed on the world). A save noted that never took its
    // place (a kill between the two notes) is history all the same; entries
    // the journal holds and the recording lacks (a kill between the two
    // writes of a key) are caught up once the replay has applied them.
    // Left closed otherwise: the file is not touched.
    bool resume(const std::string& game, const std::string& worldName, const JournalBase& opened,
                const std::vector<RecordedInput>& pending);
    // The entries the journal's replay applied to the world opened, in
    // order: those the recording does not hold yet are recorded. False (and
    // nothing recorded) when the recording holds entries beyond the world
    // opened that are not these: it cannot go on.
    bool catchUp(const std::vector<RecordedInput>& applied);

    void record(const RecordedInput& input);
    // A save holding every entry so far is about to take its place.
    void recordSave(const SaveIdentity& save);
    // Sends what was appended on to the disk (with the journal's syncs).
    void sync();
    void close();
    bool isOpen() const { return open_; }
    std::uint64_t entries() const { return entries_; }
    // Why the recording stopped during play (a write failed), or empty.
    const std::string& failure() const { return failure_; }

  private:
    void fail(const std::string& error);

    JournalFile file_;
    bool open_ = false;
    std::uint64_t entries_ = 0;
    std::int64_t lastEntry_ = 0;
    // Entries it held beyond the save it was resumed at, not yet matched
    // with the journal's replay.
    std::vector<RecordedInput> unmatched_;
    std::string failure_;
};

// Whether a recording is stored at the world's name, and keeping it aside
// (under a name of its own; empty when that failed, or there was none).
bool recordingStored(const std::string& worldName);
std::string setAsideStoredRecording(const std::string& worldName);
