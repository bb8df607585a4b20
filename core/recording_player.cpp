#include "core/recording_player.h"

#include "console/backends/cast.h"
#include "console/backends/replay.h"
#include "console/backends/watch.h"
#include "console/console.h"
#include "console/world_view.h"
#include "core/game_state.h"
#include "core/play_step.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "persistence/load_world.h"
#include "persistence/recording.h"
#include "persistence/save_world.h"
#include "platform/compression.h"
#include "platform/file_locks.h"
#include "platform/files.h"
#include "worldgen/structures.h"
#include "worldgen/terrain.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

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
        // (parseRecording refuses saves noted out of order.)
        if (end < played || end > recording.entries.size()) return "its saves are noted out of order";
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
    // Gone however the replay ends (a refusal, a lack of memory).
    struct Checking {
        const std::string& path;
        ~Checking() { removeFile(path); }
    } removed{checking};
    for (const RecordingCheckpoint& checkpoint : recording.checkpoints) {
        // The save a recording begins with was checked as it was read; it
        // may be another writer's bytes, which this game's writer need not
        // give back for the same world.
        if (recording.startSave && checkpoint.entries == 0 && checkpoint.save == *recording.startSave)
            continue;
        if (std::string why = playTo(static_cast<std::size_t>(checkpoint.entries)); !why.empty()) return why;
        SaveIdentity written;
        if (std::string error = saveHere(checking, written); !error.empty()) return outFile + ": " + error;
        if (written != checkpoint.save && !isNotedSave(checking, checkpoint.save))
            return "after its first " + std::to_string(checkpoint.entries) +
                   " entries the world is not the one it saved there";
    }
    removeFile(checking);
    if (std::string why = playTo(recording.entries.size()); !why.empty()) return why;
    SaveIdentity written;
    if (std::string error = saveHere(outFile, written); !error.empty()) return outFile + ": " + error;
    return {};
}

} // namespace

namespace {

// The file a replay writes, as the player named it: only a regular file (or
// none yet) is written, never a device, a FIFO, a folder or a link, which
// the atomic rename would replace with a file; and never the save of a
// world a running game has open (its lock file beside it is held), whose
// play would then be set aside. That lock is held here until the file is
// written, so no game opens the world meanwhile.
class ReplayOutput {
  public:
    ReplayOutput() = default;
    ~ReplayOutput() {
        if (lock_ >= 0) closeLockFile(lock_);
    }
    ReplayOutput(const ReplayOutput&) = delete;
    ReplayOutput& operator=(const ReplayOutput&) = delete;

    // Why `path` may not be written, or empty.
    std::string claim(const std::string& path) {
        const FileStatus status = fileStatus(path, false);
        if (status.error != 0) return path + ": " + systemErrorText(status.error);
        if (status.kind != FileKind::Missing && status.kind != FileKind::Regular)
            return path + ": " +
                   (status.kind == FileKind::Link     ? "it is a link, not a regular file"
                    : status.kind == FileKind::Folder ? "it is a folder, not a regular file"
                                                      : "it is not a regular file");
        constexpr std::string_view saveExtension = ".txtsave";
        if (!path.ends_with(saveExtension)) return {};
        const std::string lockPath = path.substr(0, path.size() - saveExtension.size()) + ".lock";
        if (fileStatus(lockPath, false).kind != FileKind::Regular) return {};
        const int fd = openLockFile(lockPath);
        bool busy = false;
        if (fd >= 0 && takeFileLock(fd, busy)) {
            lock_ = fd;
            return {};
        }
        if (fd >= 0) closeLockFile(fd);
        return busy ? path + ": it is the save of a world that a running game has open" : std::string();
    }

  private:
    int lock_ = -1;
};

// A recording read and checked, and the game state and empty world it
// begins from; or why it cannot be played.
struct Prepared {
    std::string refusal;
    RecordingContents recording;
    // The save a recording begun from a save begins with.
    std::string startSave;
    GameState s;
    std::optional<World> world;
};

// The world the recording begins with: made from its seed, or read from
// the save it carries. False when that save cannot be played.
bool startWorld(Prepared& prepared) {
    GameState& s = prepared.s;
    World& world = *prepared.world;
    if (!prepared.recording.startSave) {
        generateWorld(world.map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap,
                      s.reScreen, world.biomes());
        return true;
    }
    return loadWorldFromBytes(prepared.startSave, world.map(), s.text, s.PosX, s.PosY, s.Xsize, s.inventory,
                              s.loadMap, s.reScreen, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed,
                              world.biomes()) == LoadResult::Loaded;
}

void prepare(const std::string& recordingFile, Prepared& out, const std::string& language = "English") {
    // A file given to play, wherever it is (the page's own recordings are
    // kept beside its journals, but one to watch is a file).
    const FileKind kind = fileStatus(recordingFile).kind;
    if (kind != FileKind::Regular) {
        out.refusal = kind == FileKind::Missing ? "there is no such file" : "it is not a file";
        return;
    }
    const std::optional<std::string> bytes = readRegularFile(recordingFile, std::size_t{1} << 30);
    if (!bytes) {
        out.refusal = "it cannot be read";
        return;
    }
    RecordingRead read = parseRecording(*bytes);
    if (!read.contents) {
        out.refusal = read.refusal;
        return;
    }
    out.recording = std::move(*read.contents);
    GameState& s = out.s;
    // Another version's rules may differ: its recording would make another world.
    if (out.recording.game != s.Version) {
        out.refusal = "it was made by " + out.recording.game + ", not " + s.Version;
        return;
    }
    if (out.recording.trees != treeFilesHash()) {
        out.refusal = "its world was made with other tree files than this game's Structures/";
        return;
    }
    // The world and the save it carries (at most as large as its width
    // allows: parseRecording saw to that) must fit before either is taken.
    const std::uint64_t carried = out.recording.startSave ? out.recording.startSave->size : 0;
    if (!worldFitsInMemory(out.recording.width, persistenceWorkingBytes(out.recording.width) +
                                                    static_cast<std::size_t>(carried))) {
        out.refusal = "its world is wider than this machine's memory holds";
        return;
    }
    if (out.recording.startSave) {
        // Begun from a save: that save, exactly as it was.
        const SaveIdentity& save = *out.recording.startSave;
        std::optional<std::string> begun =
            decompressBytes(out.recording.startSaveCompressed, static_cast<std::size_t>(save.size));
        if (!begun || identityOfBytes(*begun) != save || saveWidthFromBytes(*begun) != out.recording.width) {
            out.refusal = "the save it begins with is damaged";
            return;
        }
        out.startSave = std::move(*begun);
        out.recording.startSaveCompressed.clear();
    }
    s.worldName = out.recording.worldName;
    s.seed = out.recording.seed;
    s.Xsize = out.recording.width;
    s.language = language;
    loadLanguagefile(s.text, s.language);
    out.world = worldFitsInMemory(s.Xsize, persistenceWorkingBytes(s.Xsize)) ? tryAllocateWorld(s.Xsize)
                                                                             : std::nullopt;
    if (!out.world) out.refusal = "its world is wider than this machine's memory holds";
}

// A recording's entries as a console backend takes them: the inputs, and
// the milliseconds before each.
std::pair<std::vector<RecordedInput>, std::vector<std::uint64_t>>
inputsAndDelays(const std::vector<RecordedEntry>& entries) {
    std::pair<std::vector<RecordedInput>, std::vector<std::uint64_t>> out;
    for (const RecordedEntry& entry : entries) {
        out.first.push_back(entry.input);
        out.second.push_back(entry.milliseconds);
    }
    return out;
}

// The world made and played as the world loop plays it, a frame then a key,
// until the console's backend has no more keys (it throws).
[[noreturn]] void playShown(Prepared& prepared) {
    GameState& s = prepared.s;
    World& world = *prepared.world;
    // The save it carries was the one the game opened, byte for byte (its
    // hash is checked): it fails to load only for want of memory.
    if (!startWorld(prepared)) throw std::bad_alloc();
    for (;;) {
        drawPlayFrame(s, world);
        sleepMilliseconds(s.sleepTime);
        takePlayKey(s, world);
    }
}

} // namespace

std::string replayRecordingToSave(const std::string& recordingFile, const std::string& outFile) {
    ReplayOutput output;
    if (std::string refusal = output.claim(outFile); !refusal.empty()) return refusal;
    Prepared prepared;
    prepare(recordingFile, prepared);
    if (!prepared.refusal.empty()) return prepared.refusal;
    GameState& s = prepared.s;
    World& world = *prepared.world;
    // Nothing is shown and nothing waited for: the replay's console.
    startConsole(std::make_unique<ReplayBackend>(std::vector<RecordedInput>{}));
    std::string refusal;
    try {
        refusal = startWorld(prepared) ? replayOn(s, world, prepared.recording, outFile)
                                       : "the save it begins with cannot be played";
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory to play it";
    }
    stopConsole();
    return refusal;
}

std::string watchRecording(const std::string& recordingFile, const std::string& language) {
    Prepared prepared;
    prepare(recordingFile, prepared, language);
    if (!prepared.refusal.empty()) return prepared.refusal;
    if (std::string refusal = startTerminalConsole(); !refusal.empty()) return refusal;
    auto [inputs, delays] = inputsAndDelays(prepared.recording.entries);
    auto watching = std::make_unique<WatchBackend>(std::move(inputs), std::move(delays));
    WatchBackend& watch = *watching;
    watch.setTerminal(swapConsoleBackend(std::move(watching)));
    std::string outcome;
    bool atTheEnd = false;
    try {
        playShown(prepared);
    } catch (const ReplayEnd& end) {
        if (end.mismatch)
            outcome = "an entry is not what the game asks for there";
        else
            atTheEnd = true;
    } catch (const WatchEnds&) {
    } catch (const TerminationRequest&) {
    } catch (const std::bad_alloc&) {
        outcome = "there is not enough memory to play it";
    }
    // The last frame stays until a key (waited for outside the handler).
    if (atTheEnd) {
        try {
            watch.waitForAnyKey();
        } catch (const TerminationRequest&) {
        }
    }
    std::unique_ptr<ConsoleBackend> watched = swapConsoleBackend(watch.takeTerminal());
    stopConsole();
    return outcome;
}

std::string castRecording(const std::string& recordingFile, const std::string& outFile, int columns, int rows,
                          const std::string& language) {
    ReplayOutput output;
    if (std::string refusal = output.claim(outFile); !refusal.empty()) return refusal;
    Prepared prepared;
    prepare(recordingFile, prepared, language);
    if (!prepared.refusal.empty()) return prepared.refusal;
    auto [inputs, delays] = inputsAndDelays(prepared.recording.entries);
    auto filming = std::make_unique<CastBackend>(std::move(inputs), std::move(delays), columns, rows);
    CastBackend& cast = *filming;
    startConsole(std::move(filming));
    std::string refusal;
    try {
        playShown(prepared);
    } catch (const ReplayEnd& end) {
        if (end.mismatch) refusal = "an entry is not what the game asks for there";
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory to play it";
    }
    const std::string text = refusal.empty() ? cast.castText() : std::string();
    stopConsole();
    if (!refusal.empty()) return refusal;
    std::string error;
    if (!replaceFileAtomically(outFile, text, error)) return outFile + ": " + error;
    return {};
}
