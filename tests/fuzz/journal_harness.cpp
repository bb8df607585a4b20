#include "journal_harness.h"

#include "console_record.h"
#include "core/blocks.h"
#include "core/world_journal.h"
#include "persistence/journal.h"
#include "persistence/recording.h"
#include "platform/compression.h"

namespace {

constexpr int width = 40;

// A world of every kind of cell a player meets near the player: ground,
// water, plants, border and bedrock.
World smallWorld() {
    World world = allocateWorld(width);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < Ysize; ++y) {
            const bool edge = y == 0 || x == 0 || x == width - 1;
            world.columns[x][y] = y == Ysize - 1 ? bedrockId
                                  : edge         ? worldBorderId
                                  : y > 150      ? BlockId{1}
                                  : y > 146      ? BlockId{static_cast<BlockId>(x % 3 == 0 ? waterId : 2)}
                                  : y == 146     ? BlockId{-6}
                                                 : BlockId{0};
        }
    }
    return world;
}

// The inputs played by Move on the small world, and what play keeps
// whatever they are.
void playOnSmallWorld(const std::vector<RecordedInput>& inputs) {
    static const World start = smallWorld();
    World world = allocateWorld(width);
    world.cells = start.cells;
    GameState s;
    s.Xsize = width;
    s.PosX = 20;
    s.PosY = 145;
    s.inventory.fill(emptySlot());
    replayOnWorld(s, world, inputs);
    // What play keeps whatever the keys and lines: a slot to draw and build
    // from, and no cell a save file cannot hold.
    if (s.chosenSlot < 0 || s.chosenSlot > 21) __builtin_trap();
    for (const BlockId cell : world.cells)
        if (!storableBlockId(cell)) __builtin_trap();
    consoleRecord() = ConsoleRecord{};
}

} // namespace

void replayJournalBytes(std::string_view bytes) {
    const std::optional<JournalContents> journal = parseJournal(bytes);
    if (!journal) return;
    // Every record, in order; what a save holds is never more than there is.
    entriesHeldBy(*journal, {bytes.size(), 0});
    for (const JournalCheckpoint& checkpoint : journal->checkpoints)
        if (checkpoint.entries > journal->entries.size()) __builtin_trap();
    playOnSmallWorld(journal->entries);
}

void replayRecordingBytes(std::string_view bytes) {
    const RecordingRead read = parseRecording(bytes);
    // Refused with a reason, or read whole.
    if (!read.contents) {
        if (read.refusal.empty()) __builtin_trap();
        return;
    }
    const RecordingContents& recording = *read.contents;
    if (recording.width < 3 || recording.width > 1000000) __builtin_trap();
    // Saves noted in order, none past the entries: a replay plays from one
    // to the next.
    std::uint64_t noted = 0;
    for (const RecordingCheckpoint& checkpoint : recording.checkpoints) {
        if (checkpoint.entries > recording.entries.size() || checkpoint.entries < noted) __builtin_trap();
        noted = checkpoint.entries;
    }
    // The save it carries, inflated as a replay inflates it, at whatever size
    // it claims (no larger than its width allows): a stream that says it is
    // longer or shorter than it is, or is no stream, is nothing, and costs
    // only what it holds.
    if (recording.startSave) {
        if (recording.startSave->size > carriedSaveBytesAtMost(recording.width)) __builtin_trap();
        const std::optional<std::string> save = decompressBytes(
            recording.startSaveCompressed, static_cast<std::size_t>(recording.startSave->size));
        if (save && save->size() != recording.startSave->size) __builtin_trap();
    }
    std::vector<RecordedInput> inputs;
    for (const RecordedEntry& entry : recording.entries) inputs.push_back(entry.input);
    playOnSmallWorld(inputs);
}
