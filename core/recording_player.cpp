#include "core/recording_player.h"

#include "console/backends/replay.h"
#include "console/console.h"
#include "core/game_state.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "persistence/load_world.h"
#include "persistence/recording.h"
#include "persistence/save_world.h"
#include "platform/files.h"
#include "worldgen/structures.h"
#include "worldgen/terrain.h"

#include <memory>
#include <new>

namespace {

// Whether the save file at `path` is the one noted, in either platform's
// line endings: a recording made on Windows notes its saves in Windows text,
// and plays on Linux to the same world.
bool isNotedSave(const std::string& path, const SaveIdentity& noted) {
    const std::optional<std::string> bytes = readRegularFile(path, ~std::size_t{0});
    if (!bytes) return false;
    std::string lineFeeds;
    lineFeeds.reserve(bytes->size());
    for (std::size_t i = 0; i < bytes->size(); ++i)
        if (!((*bytes)[i] == '\r' && i + 1 < bytes->size() && (*bytes)[i + 1] == '\n'))
            lineFeeds += (*bytes)[i];
    if (identityOfBytes(lineFeeds) == noted) return true;
    std::string windowsText;
    windowsText.reserve(lineFeeds.size() + lineFeeds.size() / 8);
    for (const char c : lineFeeds) {
        if (c == '\n') windowsText += '\r';
        windowsText += c;
    }
    return identityOfBytes(windowsText) == noted;
}

std::string replayOn(GameState& s, World& world, const RecordingContents& recording,
                     const std::string& outFile) {
    std::size_t played = 0;
    const auto playTo = [&](std::size_t end) -> std::string {
        std::vector<RecordedInput> inputs;
        inputs.reserve(end - played);
        for (std::size_t i = played; i < end; ++i) inputs.push_back(recording.entries[i].input);
        const ReplayOutcome outcome = replayOnWorld(s, world, std::move(inputs));
        if (outcome.mismatch)
            return "entry " + std::to_string(played + outcome.taken + 1) +
                   " is not what the game asks for there";
        played = end;
        return {};
    };
    const auto saveHere = [&](const std::string& path, SaveIdentity& written) {
        return saveWorldTo(path, world.map(), s.Xsize, s.PosX, s.PosY, s.inventory, s.wasdmode, s.seed,
                           s.chosenSlot, s.mineSpeed, world.biomes(), written);
    };
    // Each save it notes is checked where it was made: a recording that
    // does not give back its own world is not taken for one that does.
    // Written beside the file asked for, which is touched only by the end.
    const std::string checking = outFile + ".checking";
    const auto refuse = [&](std::string why) {
        removeFile(checking);
        return why;
    };
    for (const RecordingCheckpoint& checkpoint : recording.checkpoints) {
        if (std::string why = playTo(static_cast<std::size_t>(checkpoint.entries)); !why.empty())
            return refuse(why);
        SaveIdentity written;
        if (std::string error = saveHere(checking, written); !error.empty())
            return refuse(checking + ": " + error);
        if (written != checkpoint.save && !isNotedSave(checking, checkpoint.save))
            return refuse("after its first " + std::to_string(checkpoint.entries) +
                          " entries the world is not the one it saved there");
    }
    removeFile(checking);
    if (std::string why = playTo(recording.entries.size()); !why.empty()) return why;
    SaveIdentity written;
    if (std::string error = saveHere(outFile, written); !error.empty()) return outFile + ": " + error;
    return {};
}

} // namespace

std::string replayRecordingToSave(const std::string& recordingFile, const std::string& outFile) {
    const StoredJournal stored = readJournalFile(recordingFile);
    if (!stored.exists) return "there is no such file";
    if (!stored.error.empty()) return stored.error;
    if (stored.kind != FileKind::Regular) return "it is not a file";
    const RecordingRead read = parseRecording(stored.bytes);
    if (!read.contents) return read.refusal;
    const RecordingContents& recording = *read.contents;
    GameState s;
    // Another version's rules may differ: its recording would make another world.
    if (recording.game != s.Version) return "it was made by " + recording.game + ", not " + s.Version;
    if (recording.trees != treeFilesHash())
        return "its world was made with other tree files than this game's Structures/";
    s.worldName = recording.worldName;
    s.seed = recording.seed;
    s.Xsize = recording.width;
    loadLanguagefile(s.text, s.language);
    std::optional<World> world = worldFitsInMemory(s.Xsize, persistenceWorkingBytes(s.Xsize))
                                     ? tryAllocateWorld(s.Xsize)
                                     : std::nullopt;
    if (!world) return "its world is wider than this machine's memory holds";
    // Nothing is shown and nothing waited for: the replay's console.
    startConsole(std::make_unique<ReplayBackend>(std::vector<RecordedInput>{}));
    std::string refusal;
    try {
        generateWorld(world->map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap,
                      s.reScreen, world->biomes());
        refusal = replayOn(s, *world, recording, outFile);
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory to play it";
    }
    stopConsole();
    return refusal;
}
