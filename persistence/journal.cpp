#include "persistence/journal.h"

#include "persistence/record_lines.h"
#include "persistence/recording.h"
#include "persistence/world_names.h"
#include "platform/files.h"

#include <charconv>
#include <chrono>

using records::escaped;
using records::fieldsOf;
using records::identityFields;
using records::identityText;
using records::nextLine;
using records::numberField;
using records::unescaped;

namespace {

constexpr std::string_view magicLine = "vorndale journal 1";

// The two forms differ in their second word and their field count, so a failed first test cannot
// leave half a save identity in a new world's base. "base new 42 600 <hash>" gives seed 42 and
// width 600; a number that does not fit rejects the whole line.
std::optional<JournalBase> baseFrom(std::string_view line) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    JournalBase base;
    if (fields.size() == 4 && fields[0] == "base" && fields[1] == "save" &&
        identityFields(fields[2], fields[3], base.save))
        return base;
    if (fields.size() == 5 && fields[0] == "base" && fields[1] == "new" &&
        numberField(fields[2], base.seed, 0xFFFFFFFFu) && numberField(fields[3], base.width, 1000000) &&
        hashFromText(fields[4], base.trees)) {
        base.kind = JournalBase::Kind::NewWorld;
        return base;
    }
    return std::nullopt;
}

} // namespace

// parseJournal() expects these four lines in this order. The names are escaped so that a space or
// line break in them cannot split a line.
std::string journalHeader(const std::string& game, const std::string& worldName, const JournalBase& base) {
    std::string header =
        std::string(magicLine) + "\ngame " + escaped(game) + "\nworld " + escaped(worldName) + '\n';
    if (base.kind == JournalBase::Kind::Save)
        header += "base save " + identityText(base.save) + '\n';
    else
        header += "base new " + std::to_string(base.seed) + ' ' + std::to_string(base.width) + ' ' +
                  hashText(base.trees) + '\n';
    return header;
}

// The key is written as a decimal number, so 'a' becomes "k 97". A typed line is escaped, which
// keeps every entry to exactly one line break; rebase() counts on that.
std::string journalEntryText(const RecordedInput& entry) {
    if (entry.kind == RecordedInput::Kind::Key) return "k " + std::to_string(entry.key) + '\n';
    return "l " + escaped(entry.line) + '\n';
}

// A bad header gives nothing at all, while a bad record further down only sets damagedEnd and
// keeps the entries read before it.
std::optional<JournalContents> parseJournal(std::string_view bytes) {
    JournalContents journal;
    std::string_view line;
    const auto headerLine = [&](std::string_view prefix) -> std::optional<std::string> {
        if (!nextLine(bytes, line) || !line.starts_with(prefix)) return std::nullopt;
        return unescaped(line.substr(prefix.size()));
    };
    if (!nextLine(bytes, line) || line != magicLine) return std::nullopt;
    const std::optional<std::string> game = headerLine("game ");
    const std::optional<std::string> world = game ? headerLine("world ") : std::nullopt;
    if (!world || !nextLine(bytes, line)) return std::nullopt;
    const std::optional<JournalBase> base = baseFrom(line);
    if (!base) return std::nullopt;
    journal.game = *game;
    journal.worldName = *world;
    journal.base = *base;
    // The constant ends in the line break that nextLine() takes off, so its last character is
    // dropped before comparing.
    const std::string_view replayLine = replayRecord.substr(0, replayRecord.size() - 1);
    while (!bytes.empty()) {
        const bool whole = nextLine(bytes, line);
        // Replays are counted wherever they were noted, after damage too.
        if (whole && line == replayLine) {
            ++journal.replays;
            continue;
        }
        // Entries after a gap would be replayed on a world that lacks the missing one, so from
        // here on only replay lines still count.
        if (journal.damagedEnd) continue;
        const std::vector<std::string_view> fields = fieldsOf(line);
        RecordedInput entry;
        JournalCheckpoint checkpoint;
        std::optional<std::string> typed;
        // NOLINTNEXTLINE(bugprone-branch-clone): a record cut off and one that cannot be read both end it
        if (!whole) {
            // Written in part when the power went.
            journal.damagedEnd = true;
        } else if (fields.size() == 2 && fields[0] == "k" && numberField(fields[1], entry.key, 255)) {
            // The kind is not set here: a key entry relies on Key being the default of
            // RecordedInput.
            journal.entries.push_back(entry);
        } else if (fields.size() == 2 && fields[0] == "l" && (typed = unescaped(fields[1]))) {
            entry.kind = RecordedInput::Kind::Line;
            entry.line = std::move(*typed);
            journal.entries.push_back(std::move(entry));
        } else if (fields.size() == 4 && fields[0] == "saved" &&
                   numberField(fields[1], checkpoint.entries, journal.entries.size()) &&
                   identityFields(fields[2], fields[3], checkpoint.save)) {
            // A save holds only entries recorded before it.
            journal.checkpoints.push_back(checkpoint);
        } else {
            journal.damagedEnd = true;
        }
    }
    return journal;
}

// Searches from the newest checkpoint back, so a save recorded twice, at 3 and then at 7 entries,
// gives 7. Zero means that the save is the base and every entry is still to be replayed; nothing
// means that the journal does not continue this save.
std::optional<std::uint64_t> entriesHeldBy(const JournalContents& journal, const SaveIdentity& save) {
    for (auto checkpoint = journal.checkpoints.rbegin(); checkpoint != journal.checkpoints.rend();
         ++checkpoint)
        if (checkpoint->save == save) return checkpoint->entries;
    if (journal.base.kind == JournalBase::Kind::Save && journal.base.save == save) return 0;
    return std::nullopt;
}

bool journalOfNeverSavedWorld(const std::string& worldName) {
    const StoredJournal stored = readJournalFile(journalPath(worldName));
    return stored.exists && stored.error.empty() && isJournalOfNeverSavedWorld(stored.bytes, worldName);
}

bool isJournalOfNeverSavedWorld(std::string_view journalText, const std::string& worldName) {
    const std::optional<JournalContents> journal = parseJournal(journalText);
    return journal && journal->base.kind == JournalBase::Kind::NewWorld &&
           sameFileName(journal->worldName, worldName);
}

std::string journalPath(const std::string& worldName) {
    return "Saves/" + worldName + ".journal";
}

// Starts at the current time in seconds and counts up past names in use: with ".100.aside" there,
// ".101.aside" is tried next. Only the name is returned, no file is created.
std::string asidePath(const std::string& path) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (long long number = now;; ++number) {
        std::string aside = path + '.' + std::to_string(number) + ".aside";
        if (fileStatus(aside, false).kind != FileKind::Missing) continue;
        return aside;
    }
}

std::string journalAsidePath(const std::string& worldName) {
    return asidePath(journalPath(worldName));
}

namespace {

JournalFaultHook faultHook = nullptr;

void faultPoint(JournalFaultPoint point) {
    if (faultHook) faultHook(point);
}

} // namespace

void setJournalFaultHook(JournalFaultHook hook) {
    faultHook = hook;
}

Journal::~Journal() {
    close();
}

// The members are set before the write, so when it fails the journal still knows its world and
// entries, and a later append() or sync() can try again.
bool Journal::start(const std::string& game, const std::string& worldName, const JournalBase& base,
                    std::vector<RecordedInput> entries) {
    game_ = game;
    worldName_ = worldName;
    base_ = base;
    entries_.clear();
    for (const RecordedInput& entry : entries) entries_ += journalEntryText(entry);
    entryCount_ = entries.size();
    keyInProgress_ = false;
    return writeWhole();
}

// The text is built from the header and entries_ alone, so "saved" and "replaying" lines of the
// old file do not come back.
bool Journal::writeWhole() {
    const std::string contents = journalHeader(game_, worldName_, base_) + entries_;
    std::string error;
    broken_ = !startJournalFile(file_, journalPath(worldName_), contents, error);
    failure_ = error;
    return !broken_;
}

void Journal::append(const std::string& record) {
    entries_ += record;
    ++entryCount_;
    // With no world open the record stays in memory only, until start(), finish() or close()
    // clears it.
    if (worldName_.empty()) return;
    // After a failed write the file lacks an entry: it is written whole
    // again, the new entry with it, or not at all.
    if (broken_) {
        // While rewrites are held the record waits in entries_; the first append() or sync() after
        // the hold ends writes it out.
        if (!rewritesHeld_) writeWhole();
        return;
    }
    std::string error;
    // Appended but not synced: that is left to sync() and recordSave().
    if (!appendJournalFile(file_, record, error)) {
        broken_ = true;
        failure_ = error;
    }
}

void Journal::recordKey(unsigned char key) {
    keyInProgress_ = true;
    const RecordedInput input{RecordedInput::Kind::Key, key, {}};
    append(journalEntryText(input));
    faultPoint(JournalFaultPoint::KeyInJournalOnly);
    if (recording_) recording_->record(input);
}

void Journal::recordLine(std::string_view line) {
    const RecordedInput input{RecordedInput::Kind::Line, 0, std::string(line)};
    append(journalEntryText(input));
    if (recording_) recording_->record(input);
}

std::string Journal::recordSave(const SaveIdentity& save) {
    if (worldName_.empty()) return "the journal is not open";
    if (recording_) recording_->recordSave(save);
    faultPoint(JournalFaultPoint::SaveInRecordingOnly);
    // Written whole again by the game itself once no save runs beside it;
    // here (an autosave in the background, perhaps) it would race with that.
    if (broken_) return failure_.empty() ? std::string("the journal is incomplete") : failure_;
    std::string error;
    if (!appendJournalFile(file_, "saved " + std::to_string(entryCount_) + ' ' + identityText(save) + '\n',
                           error) ||
        !syncJournalFile(file_, error)) {
        broken_ = true;
        failure_ = error;
        return error;
    }
    faultPoint(JournalFaultPoint::SaveNotedNotInPlace);
    return {};
}

std::string Journal::recordSaveAsItStands() {
    if (base_.kind != JournalBase::Kind::Save) return "the world has no save yet";
    return recordSave(base_.save);
}

bool Journal::rebase() {
    if (worldName_.empty()) return false;
    // The save's own record: an autosave in the background wrote it, with
    // the number of entries it holds, counted from this base.
    const StoredJournal stored = readJournalFile(journalPath(worldName_));
    const std::optional<JournalContents> journal =
        stored.error.empty() ? parseJournal(stored.bytes) : std::nullopt;
    if (!journal || journal->checkpoints.empty()) return false;
    const JournalCheckpoint& last = journal->checkpoints.back();
    // A count above what memory holds cannot be cut from entries_, so this gives up before
    // anything is changed.
    if (last.entries > entryCount_) return false;
    // A fresh base has kind Save and no seed, width or trees left over from a new world.
    base_ = JournalBase{};
    base_.save = last.save;
    // One record a line: the save holds the first `last.entries` lines.
    std::size_t held = 0;
    // With "k 97", "k 98" and "k 99" held and 2 entries saved, held goes to 5 and then 10, and
    // only "k 99" remains. The check above ensures that each search finds a line break.
    for (std::uint64_t line = 0; line < last.entries; ++line) held = entries_.find('\n', held) + 1;
    entries_.erase(0, held);
    entryCount_ -= static_cast<std::size_t>(last.entries);
    // If this write fails, the new base and the shortened entries stay in memory for the next
    // attempt.
    return writeWhole();
}

void Journal::finish() {
    // The file is closed before it is removed, and the name is cleared last because the path is
    // made from it.
    closeJournalFile(file_);
    if (!worldName_.empty()) removeJournalFile(journalPath(worldName_));
    worldName_.clear();
    entries_.clear();
    entryCount_ = 0;
}

// Unlike finish(), this leaves the file on disk, synced first, so that its entries can be replayed
// later.
void Journal::close() {
    std::string error;
    syncJournalFile(file_, error);
    closeJournalFile(file_);
    worldName_.clear();
    entries_.clear();
    entryCount_ = 0;
}

void Journal::sync() {
    if (worldName_.empty()) return;
    // The recording reaches the disk with the journal: after a power cut
    // the two hold about the same keys.
    if (recording_) recording_->sync();
    if (broken_) {
        if (!rewritesHeld_) writeWhole();
        return;
    }
    std::string error;
    if (!syncJournalFile(file_, error)) {
        broken_ = true;
        failure_ = error;
    }
}

bool Journal::isOpen() const {
    return !worldName_.empty() && journalFileOpen(file_);
}

// The returned function holds a pointer to this journal, which must outlive it. An empty result
// lets the save go on, so without `required` an error is dropped here; a failed write has still
// set broken_.
std::function<std::string(const SaveIdentity&)> Journal::saveStep(bool required) {
    return [this, required](const SaveIdentity& save) -> std::string {
        const std::string error = recordSave(save);
        if (error.empty() || !required) return {};
        return "the journal of keys cannot be written: " + error;
    };
}
