#include "persistence/recording.h"

#include "persistence/record_lines.h"
#include "platform/compression.h"
#include "platform/files.h"

#include <algorithm>
#include <chrono>

using records::escaped;
using records::fieldsOf;
using records::identityFields;
using records::identityText;
using records::nextLine;
using records::numberField;
using records::unescaped;

namespace {

constexpr std::string_view magicLine = "vorndale recording 1";
// Longer than any play: some thirty years between two keys.
constexpr std::uint64_t mostMilliseconds = 999999999999;

// A steady clock does not jump when the system's time is set. Its readings mean something only as
// differences, so only those are written to the file.
std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Four hex digits of the record's own text (FNV-1a): a flipped bit or a
// changed digit makes the record unreadable rather than another record.
std::string checkOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string check(4, '0');
    // The top 16 bits, highest digit first: the shifts are 28, 24, 20 and 16.
    for (int i = 0; i < 4; ++i) check[static_cast<std::size_t>(i)] = digits[(hash >> (28 - 4 * i)) & 0xF];
    return check;
}

std::string checked(const std::string& text) {
    return text + ' ' + checkOf(text) + '\n';
}

// The record's text without its check, when the check holds.
std::optional<std::string_view> checkedText(std::string_view line) {
    // The check is the last field, so the split is at the last space: "k 65 120 ab12" is checked
    // as "k 65 120", inner spaces included.
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view text = line.substr(0, space);
    if (line.substr(space + 1) != checkOf(text)) return std::nullopt;
    return text;
}

constexpr std::string_view base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t base64Line = 76;

std::string base64Lines(std::string_view bytes) {
    std::string text;
    std::string line;
    const auto flush = [&] {
        text += "z " + line + '\n';
        line.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        line += base64Digits[(group >> 18) & 63];
        line += base64Digits[(group >> 12) & 63];
        line += i + 1 < bytes.size() ? base64Digits[(group >> 6) & 63] : '=';
        line += i + 2 < bytes.size() ? base64Digits[group & 63] : '=';
        if (line.size() == base64Line) flush();
    }
    if (!line.empty()) flush();
    return text;
}

// Appends what one line of base64 holds to `bytes`; false when it is not
// base64 (padding only at its very end).
bool appendBase64(std::string_view text, std::string& bytes) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > base64Line) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            std::uint32_t value = 0;
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
            } else {
                const std::size_t at = base64Digits.find(c);
                if (at == std::string_view::npos || padding > 0) return false;
                value = static_cast<std::uint32_t>(at);
            }
            group = (group << 6) | value;
        }
        bytes += static_cast<char>((group >> 16) & 255);
        if (padding < 2) bytes += static_cast<char>((group >> 8) & 255);
        if (padding < 1) bytes += static_cast<char>(group & 255);
    }
    return true;
}

} // namespace

RecordingRead parseRecording(std::string_view bytes) {
    RecordingRead read;
    const auto refuse = [&](std::string why) {
        read.contents.reset();
        read.refusal = std::move(why);
        return read;
    };
    RecordingContents recording;
    std::string_view line;
    if (!nextLine(bytes, line) || line != magicLine) return refuse("it is not a recording of this game");
    const auto headerText = [&](std::string_view prefix) -> std::optional<std::string> {
        if (!nextLine(bytes, line) || !line.starts_with(prefix)) return std::nullopt;
        return unescaped(line.substr(prefix.size()));
    };
    const std::optional<std::string> game = headerText("game ");
    const std::optional<std::string> world = game ? headerText("world ") : std::nullopt;
    if (!world || !nextLine(bytes, line)) return refuse("its header is damaged");
    std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() != 2 || fields[0] != "trees" || !hashFromText(fields[1], recording.trees))
        return refuse("its header is damaged");
    if (!nextLine(bytes, line)) return refuse("its header is damaged");
    fields = fieldsOf(line);
    std::size_t record = 5;
    if (fields.size() == 6 && fields[0] == "begin" && fields[1] == "save") {
        SaveIdentity save;
        std::size_t compressed = 0;
        if (!numberField(fields[2], recording.width, 1000000) || recording.width < 3 ||
            !identityFields(fields[3], fields[4], save) ||
            !numberField(fields[5], compressed, maxJournalBytes))
            return refuse("its header is damaged");
        if (save.size > carriedSaveBytesAtMost(recording.width))
            return refuse("the save it begins with is larger than a world of its width can be");
        // The save it was begun from, to the last byte.
        while (recording.startSaveCompressed.size() < compressed) {
            ++record;
            if (!nextLine(bytes, line) || !line.starts_with("z ") ||
                !appendBase64(line.substr(2), recording.startSaveCompressed))
                return refuse("the save it begins with is damaged (line " + std::to_string(record) + ")");
        }
        if (recording.startSaveCompressed.size() != compressed)
            return refuse("the save it begins with is damaged (line " + std::to_string(record) + ")");
        recording.startSave = save;
    } else if (fields.size() != 4 || fields[0] != "begin" || fields[1] != "new" ||
               !numberField(fields[2], recording.seed, 0xFFFFFFFFu) ||
               !numberField(fields[3], recording.width, 1000000) || recording.width < 3) {
        return refuse("its header is damaged");
    }
    recording.game = *game;
    recording.worldName = *world;
    while (!bytes.empty()) {
        ++record;
        const bool whole = nextLine(bytes, line);
        if (!whole) return refuse("it is cut short (its last record is not whole)");
        const std::optional<std::string_view> text = checkedText(line);
        if (!text) return refuse("its line " + std::to_string(record) + " is damaged");
        fields = fieldsOf(*text);
        RecordedEntry entry;
        RecordingCheckpoint checkpoint;
        std::optional<std::string> typed;
        if (fields.size() == 3 && fields[0] == "k" && numberField(fields[1], entry.input.key, 255) &&
            numberField(fields[2], entry.milliseconds, mostMilliseconds)) {
            recording.entries.push_back(entry);
        } else if (fields.size() == 3 && fields[0] == "l" && (typed = unescaped(fields[1])) &&
                   numberField(fields[2], entry.milliseconds, mostMilliseconds)) {
            entry.input.kind = RecordedInput::Kind::Line;
            entry.input.line = std::move(*typed);
            recording.entries.push_back(std::move(entry));
        } else if (fields.size() == 4 && fields[0] == "saved" &&
                   numberField(fields[1], checkpoint.entries, recording.entries.size()) &&
                   identityFields(fields[2], fields[3], checkpoint.save)) {
            // Saves are noted in the order they were made, each holding at
            // least the entries of the one before.
            if (!recording.checkpoints.empty() && checkpoint.entries < recording.checkpoints.back().entries)
                return refuse("its line " + std::to_string(record) +
                              " notes a save before the one noted earlier");
            recording.checkpoints.push_back(checkpoint);
        } else {
            return refuse("its line " + std::to_string(record) + " cannot be read");
        }
    }
    read.contents = std::move(recording);
    return read;
}

// Five lines without checks, in the order parseRecording reads them. The names are escaped, so a
// line break in one cannot start another header line.
std::string recordingHeader(const std::string& game, const std::string& worldName, std::uint64_t trees,
                            std::uint32_t seed, int width) {
    return std::string(magicLine) + "\ngame " + escaped(game) + "\nworld " + escaped(worldName) + "\ntrees " +
           hashText(trees) + "\nbegin new " + std::to_string(seed) + ' ' + std::to_string(width) + '\n';
}

std::string recordingEntryText(const RecordedEntry& entry) {
    if (entry.input.kind == RecordedInput::Kind::Key)
        return checked("k " + std::to_string(entry.input.key) + ' ' + std::to_string(entry.milliseconds));
    return checked("l " + escaped(entry.input.line) + ' ' + std::to_string(entry.milliseconds));
}

// `entries` counts from the start of the recording, not from the save before.
std::string recordingSavedText(std::uint64_t entries, const SaveIdentity& save) {
    return checked("saved " + std::to_string(entries) + ' ' + identityText(save));
}

std::string recordingPath(const std::string& worldName) {
    return "Saves/" + worldName + ".recording";
}

Recording::~Recording() {
    close();
}

bool Recording::startNew(const std::string& game, const std::string& worldName, std::uint64_t trees,
                         std::uint32_t seed, int width) {
    close();
    std::string error;
    // A recording left at the name (its world's save was taken away, or a
    // dialog was cut off) is another world's history: kept, never replaced.
    const std::string path = recordingPath(worldName);
    setAsideStoredRecording(worldName);
    open_ = startJournalFile(file_, path, recordingHeader(game, worldName, trees, seed, width), error);
    entries_ = 0;
    unmatched_.clear();
    failure_.clear();
    lastEntry_ = nowMilliseconds();
    return open_;
}

bool recordingStored(const std::string& worldName) {
    return journalStored(recordingPath(worldName));
}

std::string setAsideStoredRecording(const std::string& worldName) {
    // Asked of the recording's own storage (in the page, localStorage, not
    // the files in memory).
    if (!recordingStored(worldName)) return {};
    const std::string path = recordingPath(worldName);
    const std::string kept = asidePath(path);
    std::string error;
    return keepJournalAside(path, kept, error) ? kept : std::string();
}

bool Recording::startFromSave(const std::string& game, const std::string& worldName, std::uint64_t trees,
                              int width, const std::string& savePath, const SaveIdentity& opened) {
    close();
    if (opened.size > maxRecordedSaveBytes) return false;
    const std::optional<std::string> save = readRegularFile(savePath, static_cast<std::size_t>(opened.size));
    if (!save || identityOfBytes(*save) != opened) return false;
    const std::optional<std::string> compressed = compressBytes(*save);
    if (!compressed) return false;
    std::string text = std::string(magicLine) + "\ngame " + escaped(game) + "\nworld " + escaped(worldName) +
                       "\ntrees " + hashText(trees) + "\nbegin save " + std::to_string(width) + ' ' +
                       identityText(opened) + ' ' + std::to_string(compressed->size()) + '\n' +
                       base64Lines(*compressed) + recordingSavedText(0, opened);
    // Room left for the play to come: a recording is read back whole.
    if (text.size() > maxJournalBytes / 2) return false;
    std::string error;
    const std::string path = recordingPath(worldName);
    // Never over another recording: the caller kept it aside.
    if (recordingStored(worldName)) return false;
    open_ = startJournalFile(file_, path, text, error);
    entries_ = 0;
    unmatched_.clear();
    failure_.clear();
    lastEntry_ = nowMilliseconds();
    return open_;
}

bool Recording::resume(const std::string& game, const std::string& worldName, const JournalBase& opened,
                       const std::vector<RecordedInput>& pending) {
    close();
    const std::string path = recordingPath(worldName);
    const StoredJournal stored = readJournalFile(path);
    if (!stored.exists || !stored.error.empty() || stored.kind != FileKind::Regular) return false;
    const RecordingRead read = parseRecording(stored.bytes);
    if (!read.contents) return false;
    const RecordingContents& recording = *read.contents;
    if (recording.game != game || recording.worldName != worldName) return false;
    std::uint64_t held = 0;
    if (opened.kind == JournalBase::Kind::Save) {
        // Its last note of that save (a save noted after it that is not the
        // one opened never took its place: killed between the notes).
        const auto noted = std::find_if(recording.checkpoints.rbegin(), recording.checkpoints.rend(),
                                        [&](const RecordingCheckpoint& c) { return c.save == opened.save; });
        if (noted == recording.checkpoints.rend()) return false;
        held = noted->entries;
    } else if (recording.startSave || recording.seed != opened.seed || recording.width != opened.width ||
               recording.trees != opened.trees) {
        return false;
    }
    // What it holds beyond that save must be where the journal's entries
    // begin; it may lack the journal's last.
    const std::size_t beyond = recording.entries.size() - static_cast<std::size_t>(held);
    if (beyond > pending.size()) return false;
    for (std::size_t i = 0; i < beyond; ++i)
        if (!(recording.entries[static_cast<std::size_t>(held) + i].input == pending[i])) return false;
    // Appended from here on, after what stands (a record cut short cannot
    // stand: parseRecording refused it).
    std::string error;
    if (!startJournalFile(file_, path, stored.bytes, error)) return false;
    open_ = true;
    entries_ = recording.entries.size();
    unmatched_.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(beyond));
    failure_.clear();
    lastEntry_ = nowMilliseconds();
    return true;
}

bool Recording::catchUp(const std::vector<RecordedInput>& applied) {
    if (!open_) return true;
    if (applied.size() < unmatched_.size() ||
        !std::equal(unmatched_.begin(), unmatched_.end(), applied.begin()))
        return false;
    const std::size_t held = unmatched_.size();
    unmatched_.clear();
    for (std::size_t i = held; i < applied.size(); ++i) record(applied[i]);
    return true;
}

void Recording::record(const RecordedInput& input) {
    if (!open_) return;
    const std::int64_t now = nowMilliseconds();
    const RecordedEntry entry{input, static_cast<std::uint64_t>(std::max<std::int64_t>(0, now - lastEntry_))};
    lastEntry_ = now;
    ++entries_;
    std::string error;
    // A recording that cannot be written is not kept half: it stops here
    // (the player is told), and the next opening of the world finds it does
    // not match, keeps it aside and says so.
    if (!appendJournalFile(file_, recordingEntryText(entry), error)) fail(error);
}

void Recording::recordSave(const SaveIdentity& save) {
    if (!open_) return;
    std::string error;
    if (!appendJournalFile(file_, recordingSavedText(entries_, save), error) ||
        !syncJournalFile(file_, error))
        fail(error);
}

void Recording::sync() {
    if (!open_) return;
    std::string error;
    if (!syncJournalFile(file_, error)) fail(error);
}

void Recording::fail(const std::string& error) {
    failure_ = error.empty() ? std::string("it could not be written") : error;
    close();
}

void Recording::close() {
    // Makes a second call harmless, which the destructor and the failure paths need. The entry
    // count is left as it was.
    if (!open_) return;
    std::string error;
    syncJournalFile(file_, error);
    closeJournalFile(file_);
    open_ = false;
}
