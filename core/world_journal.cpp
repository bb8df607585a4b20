#include "core/world_journal.h"

#include "console/attributes.h"
#include "console/backends/replay.h"
#include "console/console.h"
#include "console/text_width.h"
#include "core/play_step.h"
#include "core/text_table.h"
#include "persistence/save_world.h"
#include "platform/files.h"
#include "worldgen/structures.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>

namespace {

// The journal at the world's name, if it is one of this game and world.
std::optional<JournalContents> journalOf(const std::string& worldName, const std::string& game,
                                         const StoredJournal& stored) {
    if (!stored.exists || !stored.error.empty()) return std::nullopt;
    std::optional<JournalContents> journal = parseJournal(stored.bytes);
    // A journal copied from another world, or written by another version of
    // the game (whose rules may differ), does not belong here.
    if (!journal || !sameFileName(journal->worldName, worldName) || journal->game != game)
        return std::nullopt;
    return journal;
}

// Columns a text takes (bytes where it is not UTF-8).
int columnsOf(const std::string& text) {
    return displayWidth(text).value_or(static_cast<int>(text.size()));
}

} // namespace

// A file name is long: wrapped at spaces.
void tellPlayer(const std::vector<std::string>& lines) {
    constexpr int indent = 5;
    const int width = std::max(20, consoleColumns() - indent);
    clearConsole();
    hideConsoleCursor();
    setConsoleAttribute(attribute::cyan);
    std::cout << '\n';
    for (const std::string& line : lines) {
        std::string row;
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(start, end - start);
            if (!row.empty() && columnsOf(row) + 1 + columnsOf(word) > width) {
                std::cout << std::string(indent, ' ') << row << '\n';
                row.clear();
            }
            if (!row.empty()) row += ' ';
            row += word;
            start = end + 1;
        }
        std::cout << std::string(indent, ' ') << row << "\n\n";
    }
    setConsoleAttribute(attribute::neutral);
    readKey();
}

namespace {

// Moves the journal out of the way, kept under a name of its own.
std::string keepAside(const std::string& worldName) {
    std::string aside = journalAsidePath(worldName);
    std::string error;
    if (!keepJournalAside(journalPath(worldName), aside, error)) return journalPath(worldName) + ": " + error;
    return aside;
}

using Applied = std::function<void(const std::vector<RecordedInput>&)>;

void continueWorldJournal(GameState& s, World& world, const JournalBase& opened, Journal& journal,
                          const Applied& applied);

} // namespace

JournalBase savedWorldBase(const SaveIdentity& save) {
    JournalBase base;
    base.save = save;
    return base;
}

JournalBase newWorldBase(std::uint32_t seed, int Xsize) {
    JournalBase base;
    base.kind = JournalBase::Kind::NewWorld;
    base.seed = seed;
    base.width = Xsize;
    base.trees = treeFilesHash();
    return base;
}

std::optional<JournalBase> neverSavedWorld(const std::string& worldName, const std::string& game) {
    const std::optional<JournalContents> journal =
        journalOf(worldName, game, readJournalFile(journalPath(worldName)));
    if (!journal || journal->base.kind != JournalBase::Kind::NewWorld) return std::nullopt;
    if (journal->base.width < 3) return std::nullopt;
    return journal->base;
}

std::vector<RecordedInput> journalEntriesBeyond(const std::string& worldName, const std::string& game,
                                                const JournalBase& opened) {
    const std::optional<JournalContents> journal =
        journalOf(worldName, game, readJournalFile(journalPath(worldName)));
    if (!journal) return {};
    std::optional<std::uint64_t> held;
    if (opened.kind == JournalBase::Kind::Save)
        held = entriesHeldBy(*journal, opened.save);
    else if (journal->base == opened)
        held = 0;
    if (!held) return {};
    return {journal->entries.begin() + static_cast<std::ptrdiff_t>(*held), journal->entries.end()};
}

ReplayOutcome replayOnWorld(GameState& s, World& world, std::vector<RecordedInput> inputs) {
    ReplayOutcome outcome;
    // The replay stands in for the terminal until it ends.
    auto replay = std::make_unique<ReplayBackend>(std::move(inputs));
    const ReplayBackend& replaying = *replay;
    std::unique_ptr<ConsoleBackend> terminal = swapConsoleBackend(std::move(replay));
    try {
        // Key after key, as the world loop takes them; a journal that ends
        // inside a key (the inventory open, a prompt half typed) ends the
        // replay there, as the kill ended play.
        while (replaying.left() > 0) takePlayKey(s, world);
    } catch (const ReplayEnd& end) {
        outcome.mismatch = end.mismatch;
    } catch (...) {
        swapConsoleBackend(std::move(terminal));
        throw;
    }
    outcome.taken = replaying.taken();
    swapConsoleBackend(std::move(terminal));
    s.running = true;
    s.drawInventory = false;
    s.reScreen = true;
    return outcome;
}

void startWorldJournal(GameState& s, World& world, const JournalBase& opened, Journal& journal,
                       const Applied& applied) {
    try {
        continueWorldJournal(s, world, opened, journal, applied);
    } catch (const std::bad_alloc&) {
        // Too little memory beside the world to read or replay the journal:
        // it is kept for another time, not applied.
        journal.close();
        const std::string aside = keepAside(s.worldName);
        journal.start(s.Version, s.worldName, opened);
        applied({});
        tellPlayer(
            {s.text[messageEntry::journalSetAside] + ' ' + aside, s.text[messageEntry::journalOpensAsSaved]});
    }
}

namespace {

void continueWorldJournal(GameState& s, World& world, const JournalBase& opened, Journal& journal,
                          const Applied& applied) {
    const std::string path = journalPath(s.worldName);
    const StoredJournal stored = readJournalFile(path);
    // The save (or the new world) is what the journal must continue; a
    // brand-new world from the dialog continues nothing that stood before.
    const bool fromDialog = s.mode;
    if (!stored.exists || fromDialog) {
        if (stored.exists) keepAside(s.worldName);
        journal.start(s.Version, s.worldName, opened);
        applied({});
        return;
    }
    const std::optional<JournalContents> contents = journalOf(s.worldName, s.Version, stored);
    std::optional<std::uint64_t> held;
    if (contents) {
        if (opened.kind == JournalBase::Kind::Save)
            held = entriesHeldBy(*contents, opened.save);
        else if (contents->base == opened)
            held = 0;
    }
    // Two replays of it began and neither ended (the game was killed, or
    // something in it stops the game): a third is not tried.
    if (!held || contents->replays >= 2) {
        // Not this save's: applied, it would make another world than the
        // one that was played. It stays, under another name, and the player
        // is told why.
        const int why = stored.kind == FileKind::Folder  ? messageEntry::journalIsFolder
                        : stored.kind == FileKind::Link  ? messageEntry::journalIsLink
                        : stored.kind == FileKind::Other ? messageEntry::journalIsSpecialFile
                        : held                           ? messageEntry::journalReplayedTwice
                                                         : messageEntry::journalSetAside;
        const std::string aside = keepAside(s.worldName);
        journal.start(s.Version, s.worldName, opened);
        applied({});
        tellPlayer({s.text[why] + ' ' + aside, s.text[messageEntry::journalOpensAsSaved]});
        return;
    }
    std::vector<RecordedInput> beyond(contents->entries.begin() + static_cast<std::ptrdiff_t>(*held),
                                      contents->entries.end());
    if (beyond.empty() && !contents->damagedEnd) {
        // The save holds everything (it was written just before the end).
        journal.start(s.Version, s.worldName, opened);
        applied({});
        return;
    }
    // Noted before it begins: a replay that stops the game every time is
    // not tried a third time. On a line of its own, after a cut-off record.
    std::string marker;
    if (!stored.bytes.ends_with('\n')) marker += '\n';
    marker += replayRecord;
    std::string error;
    appendToStoredJournal(journalPath(s.worldName), marker, error);
    const ReplayOutcome replayed = replayOnWorld(s, world, beyond);
    beyond.resize(replayed.taken);
    // A damaged end, or entries the game could not take, are kept for a
    // look; the journal goes on with exactly what the world holds.
    std::string aside;
    if (contents->damagedEnd || replayed.mismatch) aside = keepAside(s.worldName);
    const std::size_t recovered = beyond.size();
    // Into the recording before the save that holds them is noted there.
    applied(beyond);
    journal.start(s.Version, s.worldName, opened, std::move(beyond));
    const SaveOutcome saved =
        saveWorld(world.map(), s.text, s.worldName, s.Xsize, s.PosX, s.PosY, s.inventory, s.loadMap,
                  s.reScreen, s.worldDirectory, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed, world.biomes(),
                  journal.saveStep(false));
    s.reScreen = true;
    // A save that failed said so; the journal still holds every key.
    if (!saved.worldWritten) return;
    journal.rebase();
    std::vector<std::string> lines = {s.text[messageEntry::journalNotSaved],
                                      s.text[messageEntry::journalRecovered] + ' ' +
                                          std::to_string(recovered)};
    if (replayed.mismatch)
        lines.push_back(s.text[messageEntry::journalRestKept] + ' ' + aside);
    else if (contents->damagedEnd)
        lines.push_back(s.text[messageEntry::journalDamagedEnd]);
    lines.push_back(s.text[messageEntry::journalSavedWithThem]);
    tellPlayer(lines);
}

} // namespace
