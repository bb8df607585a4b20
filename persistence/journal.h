// The journal of keys: everything play takes from the player since the
// world was last saved, recorded before the game acts on it. The world
// changes only on keys, and always in the same way, so those keys replayed on
// that save give back the world exactly: a kill, a crash or a closed browser
// tab loses nothing.
//
// A journal says which save it continues (its base: the save's size and
// hash, or, for a new world that has none yet, its seed, width and tree
// files). Every save records itself in the journal before it replaces the
// old file ("saved" with the number of entries it holds); once it is in
// place the journal starts again from it and keeps only what came after.
// A journal is applied only to the save it continues.
//
// The text (ASCII, one record a line):
//   vorndale journal 1
//   game <version>
//   world <name, escaped>
//   base save <size> <hash>          or   base new <seed> <width> <tree files' hash>
//   k <byte>                         a key a handler of play acted on
//   l <line, escaped>                a line typed at a prompt of play
//   saved <entries> <size> <hash>    a save holding the first <entries> was written
//   replaying                        a replay of it began (one that never ended
//                                    twice means it cannot be replayed)
// Escaped: bytes outside '!' to '~', and '%', as %XX.
#pragma once

#include "console/console.h"
#include "persistence/content_hash.h"
#include "platform/journal_storage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JournalBase {
    enum class Kind { Save, NewWorld };
    Kind kind = Kind::Save;
    SaveIdentity save;
    // A new world: what generating it again takes.
    std::uint32_t seed = 0;
    int width = 0;
    std::uint64_t trees = 0;
    bool operator==(const JournalBase&) const = default;
};

struct JournalCheckpoint {
    std::uint64_t entries = 0;
    SaveIdentity save;
};

struct JournalContents {
    std::string game;
    std::string worldName;
    JournalBase base;
    std::vector<RecordedInput> entries;
    std::vector<JournalCheckpoint> checkpoints;
    // A record could not be read (a write cut short by a power cut, or
    // damage): it and everything after it are left out.
    bool damagedEnd = false;
    // Replays of it that began (and, since it is still there, never ended).
    int replays = 0;
};

constexpr std::string_view replayRecord = "replaying\n";

// Nothing when the header cannot be read: not a journal of this game.
std::optional<JournalContents> parseJournal(std::string_view bytes);
std::string journalHeader(const std::string& game, const std::string& worldName, const JournalBase& base);
std::string journalEntryText(const RecordedInput& entry);

// How many entries of the journal the save holds, when the journal continues
// it: the base, or the last "saved" record of that save. Nothing otherwise.
std::optional<std::uint64_t> entriesHeldBy(const JournalContents& journal, const SaveIdentity& save);

// Whether the journal stored for this name is that of a world of that name
// which was never saved: the name is taken, and the world listed.
bool journalOfNeverSavedWorld(const std::string& worldName);
// The same of a journal's text already read.
bool isJournalOfNeverSavedWorld(std::string_view journalText, const std::string& worldName);

// "Saves/<world>.journal", beside the save file.
std::string journalPath(const std::string& worldName);
// A name no other file has, for a journal that is kept and not applied:
// "Saves/<world>.journal.<number>.aside".
std::string journalAsidePath(const std::string& worldName);
// The same for any file kept aside: "<path>.<number>.aside".
std::string asidePath(const std::string& path);

// The journal of the open world. What it holds since its base is also kept
// in memory (its text, a few bytes a key), so it can always be written out whole
// again: when it moves to a new save, and when a write failed (a full disk)
// and a later one works. A journal missing a key is never left behind: a
// failed write is retried whole before anything is added after it.
class Recording;

// Where a kill can fall between the journal's write and the recording's:
// the tests end a copy of the game there (a function that never returns),
// as a kill or a power cut could. Nothing is called when none is set.
enum class JournalFaultPoint {
    KeyInJournalOnly,    // a key written to the journal, not yet to the recording
    SaveInRecordingOnly, // a save noted in the recording, not yet in the journal
    SaveNotedNotInPlace, // a save noted in both, its file not yet in place
};
using JournalFaultHook = void (*)(JournalFaultPoint point);
void setJournalFaultHook(JournalFaultHook hook);

class Journal final : public InputRecorder {
  public:
    Journal() = default;
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Starts the world's journal at `base`, with `entries` (already applied
    // to the world) in it; whatever journal stood there goes.
    bool start(const std::string& game, const std::string& worldName, const JournalBase& base,
               std::vector<RecordedInput> entries = {});
    // The world's recording, written with every entry and every save's
    // record from here on (none: nothing is recorded beside the journal).
    void setRecording(Recording* recording) { recording_ = recording; }
    void recordKey(unsigned char key) override;
    void recordLine(std::string_view line) override;
    // A save of the world as it stands is about to replace the old file:
    // recorded and synced first. Returns why it could not be, or nothing.
    std::string recordSave(const SaveIdentity& save);
    // The step a save of this world takes just before its file replaces the
    // old one (its `beforeReplace`): the save records itself here. With
    // `required`, a save that cannot be recorded is not put in place (an
    // autosave: the journal must go on continuing the file on disk);
    // otherwise it goes on, and the journal is written whole after it.
    std::function<std::string(const SaveIdentity&)> saveStep(bool required);
    // The world is left as its file on disk (the journal's base) holds it,
    // nothing written: that save is noted again, in the recording too, so
    // that the keys since (which changed nothing) end at a save as every
    // leave does. Returns why it could not be, or nothing.
    std::string recordSaveAsItStands();
    // Once such a save is in place (written here or by an autosave in the
    // background, which recorded it): the journal starts again from it,
    // with the entries that came after it.
    bool rebase();
    // The world is saved on leaving: its journal goes.
    void finish();
    // Closed, and left as it stands (the world was not saved).
    void close();
    // Syncs what was written since the last sync, or writes a journal whose
    // last write failed out whole again (every second while the game waits
    // for a key).
    void sync();

    bool isOpen() const;
    const std::string& worldName() const { return worldName_; }
    std::size_t entries() const { return entryCount_; }
    // Why the last write failed; empty once one succeeds.
    const std::string& failure() const { return failure_; }
    // Between a key of play and the return of the handler it started (the
    // inventory, a prompt), a save would cut that key in two.
    bool keyInProgress() const { return keyInProgress_; }
    void keyDone() { keyInProgress_ = false; }
    // While a save runs in the background, the file is never replaced: the
    // save appends its record to the file it was started with.
    void holdRewrites(bool held) { rewritesHeld_ = held; }

  private:
    void append(const std::string& record);
    bool writeWhole();

    JournalFile file_;
    Recording* recording_ = nullptr;
    std::string game_;
    std::string worldName_;
    JournalBase base_;
    // The entries' records since the base, one a line.
    std::string entries_;
    std::size_t entryCount_ = 0;
    // The file lacks something written since its last whole write.
    bool broken_ = false;
    bool rewritesHeld_ = false;
    bool keyInProgress_ = false;
    std::string failure_;
};
