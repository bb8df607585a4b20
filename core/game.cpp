#include "core/game.h"

#include "console/backends/curses.h"
#include "console/console.h"
#include "console/text_width.h"
#include "console/world_view.h"
#include "core/command_line.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "interaction/movement.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "persistence/autosave.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/data_paths.h"
#include "platform/files.h"
#include "platform/stored_files.h"
#include "worldgen/terrain.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <tuple>

namespace {

// The play screen's size, for a console that fits its font to it (the
// browser page); none while the view distance follows the terminal.
void tellPlayExtent(const GameState& s) {
    if (s.viewDistanceFit) {
        setConsolePlayExtent(0, 0);
        return;
    }
    const FrameExtent frame = playFrameExtent(s.viewDistance);
    setConsolePlayExtent(frame.columns, frame.rows);
}

// What a key can change in the world: the player, the per-world settings,
// the inventory and the cells around the player, where mining and placing
// work. Compared before and after each key to count the changes autosaves
// wait for; the whole grid is never compared.
struct WorldSignature {
    int PosX = 0;
    int PosY = 0;
    int wasdmode = 0;
    int chosenSlot = 0;
    int mineSpeed = 0;
    std::array<std::tuple<std::int16_t, std::int32_t, bool, std::int16_t, std::string>, inventorySize>
        slots{};
    std::array<BlockId, 25> cells{};
    bool operator==(const WorldSignature&) const = default;
};

WorldSignature signatureOf(const GameState& s, Map map, int aroundX, int aroundY) {
    WorldSignature signature{s.PosX, s.PosY, s.wasdmode, s.chosenSlot, s.mineSpeed};
    for (std::size_t i = 0; i < s.inventory.size(); ++i) {
        const InventorySlot& slot = s.inventory[i];
        signature.slots[i] = {slot.itemID, slot.itemCount, slot.stackable, slot.displayColor,
                              slot.displayStruct};
    }
    std::size_t cell = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy, ++cell)
            signature.cells[cell] = insideWorld(aroundX + dx, aroundY + dy, s.Xsize)
                                        ? map[aroundX + dx][aroundY + dy]
                                        : BlockId{0};
    return signature;
}

// The autosave's work: the state as it stands when the snapshot is taken.
AutosaveWork autosaveWork(const GameState& s, World& world) {
    return [&s, &world] {
        return saveWorldQuietly(world.map(), s.worldName, s.Xsize, s.PosX, s.PosY, s.inventory,
                                s.worldDirectory, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed,
                                world.biomes());
    };
}

// A failed autosave, or a journal of keys that cannot be written, is said
// under the play screen until a write succeeds.
struct AutosaveNotice {
    std::size_t shownWidth = 0;
    int shownRow = 0;

    void show(const Autosave& autosave, const Journal& journal, const GameState& s) {
        ScreenModel& model = consoleModel();
        const int cursorX = model.cursorX;
        const int cursorY = model.cursorY;
        const std::uint16_t attribute = model.attribute;
        const int row = 13 + 2 * std::max(0, s.viewDistance);
        std::string message;
        if (!autosave.failure.empty())
            message = "  " + s.text[messageEntry::autosaveFailed] + ' ' + autosave.failure;
        else if (!journal.failure().empty())
            message = "  " + s.text[messageEntry::journalFailed] + ' ' + journal.failure();
        if (shownWidth > 0 && (message.empty() || row != shownRow)) {
            setConsoleCursorPosition(0, shownRow);
            std::cout << std::string(shownWidth, ' ');
            shownWidth = 0;
        }
        // Also where the row cannot be seen: the terminal's notice and the
        // page name it.
        setConsoleWarning(message.empty() ? std::string() : message.substr(2), row);
        if (!message.empty()) {
            setConsoleCursorPosition(0, row);
            setConsoleAttribute(0x0C);
            std::cout << message;
            shownRow = row;
            shownWidth = std::max<std::size_t>(
                shownWidth,
                static_cast<std::size_t>(displayWidth(message).value_or(static_cast<int>(message.size()))));
        }
        setConsoleAttribute(attribute);
        setConsoleCursorPosition(cursorX, cursorY);
    }
};

void worldLoop(GameState& s, World& world, Autosave& autosave, Journal& journal) {
    const AutosaveWork save = autosaveWork(s, world);
    AutosaveNotice notice;
    const auto tick = [&] {
        autosaveTick(autosave, save);
        // An autosave in the background appends its record to the journal
        // as it stands; the journal is not replaced meanwhile.
        journal.holdRewrites(autosave.job.running());
    };
    // While a key is awaited, a due autosave still starts and a finished one
    // is collected, so a player who steps away loses nothing either; the
    // journal is synced.
    setConsoleIdleWork(
        [&] {
            // Not inside a key of play (the inventory, a prompt): the save
            // would hold half of it.
            if (!journal.keyInProgress()) tick();
            journal.sync();
            // Not over the screenshot view's small font: the play frame's
            // rows are elsewhere there. The next frame shows it.
            if (consoleFontSize() == 30) notice.show(autosave, journal, s);
        },
        1000);
    setInputRecorder(&journal);
    try {
        while (s.running) {
            tick();
            if (s.viewDistanceFit) {
                // When the world opens and after every resize (which ends
                // the wait for a key at once).
                const int fitting = fittingViewDistance(consoleRows(), consoleColumns());
                if (fitting != s.viewDistance) {
                    s.viewDistance = fitting;
                    s.reScreen = true;
                }
            }
            tellPlayExtent(s);
            draw(world.map(), s.text, s.PosX, s.PosY, s.viewDistance, s.Xsize, s.Version, s.drawInventory,
                 s.chosenSlot, s.inventory, static_cast<std::int16_t>(s.wasdmode), s.reScreen,
                 world.biomes());
            notice.show(autosave, journal, s);
            sleepMilliseconds(s.sleepTime);
            const int keyX = s.PosX;
            const int keyY = s.PosY;
            const WorldSignature before = signatureOf(s, world.map(), keyX, keyY);
            Move(world.map(), s.text, s.PosX, s.PosY, s.running, s.mineSpeed, s.viewDistance, s.Xsize,
                 s.Version, s.drawInventory, s.chosenSlot, s.inventory, s.wasdmode, s.reScreen,
                 world.biomes());
            journal.keyDone();
            if (!(signatureOf(s, world.map(), keyX, keyY) == before)) ++autosave.changes;
        }
    } catch (...) {
        setInputRecorder(nullptr);
        setConsoleIdleWork(nullptr, 0);
        setConsoleWarning({}, -1);
        throw;
    }
    setInputRecorder(nullptr);
    setConsoleIdleWork(nullptr, 0);
    setConsoleWarning({}, -1);
}

// Chooses the next world in the menus; false when the player exits.
bool chooseWorld(GameState& s) {
    while (s.menuRunning) {
        tellPlayExtent(s);
        const int before = s.viewDistance;
        mainMenu(s.mode, s.text, s.worldName, s.exit, s.language, s.menuRunning, s.viewDistance);
        // A view distance typed in Settings holds from then on.
        if (s.viewDistance != before) s.viewDistanceFit = false;
    }
    tellPlayExtent(s);
    if (s.exit) return false;
    if (s.mode) createWorldMenu(s.worldName, s.text, s.seed, s.Xsize);
    s.worldDirectory = saveFilePath(s.worldName);
    return true;
}

// Worlds brought over from where earlier versions kept them: what and from
// where, once, before the main menu.
void showMovedWorlds(const GameState& s) {
    if (s.movedWorlds.empty()) return;
    clearConsole();
    hideConsoleCursor();
    setConsoleAttribute(0x0B);
    std::cout << "\n  " << s.text[messageEntry::worldsMovedFrom] << ' ' << s.movedFrom << ":\n\n";
    setConsoleAttribute(0x03);
    for (const std::string& name : s.movedWorlds) std::cout << "     " << name << '\n';
    setConsoleAttribute(0x0B);
    std::cout << "\n  " << s.text[messageEntry::pressAnyKey];
    setConsoleAttribute(0x07);
    readKey();
}

} // namespace

int playGame(GameState& s) {
    SetConsoleFontSize(30);
    SetConsolePosition(600, 0, 680, 1050);
    makeFolder("Saves");
    // Left by copies of the game that were killed while they saved.
    removeStaleTemporaryFiles("Saves");
    relistUnlistedSaves();
    loadLanguagefile(s.text, s.language);
    setTerminalNoticeTexts(s.text[messageEntry::terminalTooSmall], s.text[messageEntry::terminalHas],
                           s.text[messageEntry::smallerViewDistance]);
    try {
        showMovedWorlds(s);
    } catch (const TerminationRequest& request) {
        return request.exitStatus;
    }

    while (s.gamerunning) {
        resetPerWorldState(s);
        try {
            if (!chooseWorld(s)) return 0;
        } catch (const TerminationRequest& request) {
            return request.exitStatus;
        }

        // Held until the world is saved and closed: another copy of the game
        // cannot open it meanwhile, nor touch its save or its journal. The
        // dialog (which kept the lock of the name it took) and the world
        // list have asked already; this settles a race between two copies.
        WorldLock worldLock;
        if (const LockAttempt locked = lockWorld(s.worldName, worldLock); !locked) {
            try {
                showLoadProblem((locked.state == LockAttempt::State::OpenElsewhere
                                     ? s.text[messageEntry::worldOpenElsewhere]
                                     : s.text[messageEntry::worldCannotBeOpened] + ' ' + locked.reason) +
                                ' ' + s.text[messageEntry::pressAnyKey]);
            } catch (const TerminationRequest& request) {
                return request.exitStatus;
            }
            continue;
        }
        // A listed world that was never saved is made again from its
        // journal's seed and width, and its play replayed.
        std::optional<JournalBase> neverSaved;
        if (!s.mode) {
            // As another tab of the page may have saved it last.
            if (playableWorldName(s.worldName)) refreshStoredFile(s.worldDirectory);
            // No grid is allocated from a width that was not read, and
            // no name that could lead out of Saves/ is loaded.
            const bool playable = playableWorldName(s.worldName);
            const std::optional<int> width = playable ? readSaveWidth(s.worldDirectory) : std::nullopt;
            if (width) {
                s.Xsize = *width;
            } else if (playable && (neverSaved = neverSavedWorld(s.worldName, s.Version))) {
                s.Xsize = neverSaved->width;
                s.seed = neverSaved->seed;
            } else {
                try {
                    showLoadFailure(s.text);
                } catch (const TerminationRequest& request) {
                    return request.exitStatus;
                }
                continue;
            }
        }
        // Saving and loading need memory of their own beside the grid; a
        // world that leaves them none would be lost at its first save.
        std::optional<World> allocated = worldFitsInMemory(s.Xsize, persistenceWorkingBytes(s.Xsize))
                                             ? tryAllocateWorld(s.Xsize)
                                             : std::nullopt;
        if (!allocated) {
            // A saved world wider than this machine can hold; its file stays as it is.
            try {
                showWorldTooLarge(s.text);
            } catch (const TerminationRequest& request) {
                return request.exitStatus;
            }
            continue;
        }
        World world = std::move(*allocated);
        allocated.reset();
        s.reScreen = true;
        JournalBase opened;
        if (s.mode || neverSaved) {
            generateWorld(world.map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap,
                          s.reScreen, world.biomes());
            opened = newWorldBase(s.seed, s.Xsize);
        } else {
            SaveIdentity save;
            const LoadResult filled = loadWorldIdentified(
                world.map(), s.text, s.PosX, s.PosY, s.Xsize, s.worldDirectory, s.inventory, s.loadMap,
                s.reScreen, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed, world.biomes(), save);
            if (filled != LoadResult::Loaded) {
                try {
                    if (filled == LoadResult::OutOfMemory)
                        showLoadProblem(s.text[messageEntry::loadOutOfMemory]);
                    else
                        showLoadFailure(s.text);
                } catch (const TerminationRequest& request) {
                    return request.exitStatus;
                }
                continue;
            }
            opened = savedWorldBase(save);
        }
        s.reScreen = true;
        // Every key of play from here on is in the journal before it acts,
        // and every save of this world records itself there.
        Journal journal;
        setJournalOfOpenWorld(&journal);
        Autosave autosave;
        try {
            startWorldJournal(s, world, opened, journal);
            beginAutosaves(autosave, s.autosaveSeconds);
            autosave.onSaved = [&journal] { journal.rebase(); };
            autosave.worldSaved = !(s.mode || neverSaved);
            // A new world is on disk and in the list before it is played, so a
            // crash in its first minutes does not lose it.
            if (s.mode) autosaveNow(autosave, autosaveWork(s, world));
            worldLoop(s, world, autosave, journal);
        } catch (const TerminationRequest&) {
            // Input has ended or a signal came: keep the world, then leave.
        }
        endAutosaves(autosave);
        s.running = true;
        s.reScreen = true;
        const SaveOutcome saved = saveWorld(world.map(), s.text, s.worldName, s.Xsize, s.PosX, s.PosY,
                                            s.inventory, s.loadMap, s.reScreen, s.worldDirectory, s.wasdmode,
                                            s.seed, s.chosenSlot, s.mineSpeed, world.biomes());
        // The save holds everything the journal held; one that failed leaves
        // the journal to bring the world back next time.
        if (saved.worldWritten)
            journal.finish();
        else
            journal.close();
        setJournalOfOpenWorld(nullptr);
        std::cout << "\ndebug1";
        world.biomeMap = {};
        std::cout << "\ndebug2";
        s.reScreen = true;
        world = World{};
        // A signal that came while the world was written is noticed here,
        // not at the next menu.
        checkForTermination();
        if (terminationRequested()) {
            if (saved.ok()) return terminationExitStatus();
            s.exitMessage = saved.failure;
            return exitStatusSaveFailed;
        }
    }
    return 0;
}

namespace {

// Works in the player's data directory from here on; shipped files are found
// by their search path. False (with the reason on standard error) when the
// directory cannot be used.
bool enterDataDirectory() {
    const std::string dataDirectory = playerDataDirectory();
    if (!makeDirectories(dataDirectory) || !enterFolder(dataDirectory)) {
        std::cerr << "vorndale: cannot use the data directory " << dataDirectory << ": "
                  << std::strerror(errno) << std::endl;
        return false;
    }
    const std::string executable = executablePath();
    setGameDataFolders(gameDataFolders(absolutePath("."), executable));
    // Without a folder to save in, every world would be lost on leaving.
    if (const std::string problem = writableFolderProblem("Saves"); !problem.empty()) {
        std::cerr << "vorndale: cannot save worlds in " << dataDirectory << "/Saves: " << problem
                  << std::endl;
        return false;
    }
    return true;
}

// Earlier versions kept worlds beside the game; they are brought over into
// the player's own directory only, not one chosen for a test or a copy of
// the game. The console is up by then, so a signal during the move is a
// termination request like any other.
void moveOldWorlds(GameState& state) {
    const char* chosen = std::getenv("VORNDALE_DATA_DIR");
    if (chosen && *chosen) return;
    const std::string executable = executablePath();
    const auto slash = executable.rfind('/');
    if (slash == std::string::npos) return;
    const std::string oldFolder = executable.substr(0, slash) + "/Saves";
    state.movedWorlds = moveWorldsFrom(oldFolder);
    if (!state.movedWorlds.empty()) state.movedFrom = oldFolder;
}

} // namespace

int runGame(int argc, const char* const* argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.request) {
    case CommandLineRequest::Refused:
        std::cerr << "vorndale: " << line.error << std::endl;
        return 2;
    case CommandLineRequest::Help:
        std::cout << helpText(playerDataDirectory());
        return 0;
    case CommandLineRequest::Version:
        std::cout << GameState{}.Version << std::endl;
        return 0;
    case CommandLineRequest::Play:
        break;
    }
    if (!enterDataDirectory()) return 1;
    // A mistyped language would otherwise start the game in English unasked.
    if (line.language &&
        fileStatus(findGameDataFile("Languages/" + *line.language + ".txt")).kind != FileKind::Regular) {
        std::cerr << "vorndale: there is no language file Languages/" << *line.language
                  << ".txt (the game comes with English, Polski and Deutsch)" << std::endl;
        return 2;
    }
    startTerminalConsole();
    GameState state;
    state.autosaveSeconds = line.autosaveSeconds;
    if (line.viewDistance) state.viewDistance = *line.viewDistance;
    state.viewDistanceFit = line.viewDistanceFit;
    if (line.language) {
        // Over English, as Settings do: a file that lacks entries, or is
        // missing, leaves the English words in their place.
        loadLanguagefile(state.text, state.language);
        state.language = *line.language;
    }
    moveOldWorlds(state);
    checkForTermination();
    const int status = terminationRequested() ? terminationExitStatus() : playGame(state);
    stopConsole();
    consoleFinished();
    // Only now, with the terminal restored, can the shell show it.
    if (!state.exitMessage.empty()) std::cerr << "vorndale: " << state.exitMessage << std::endl;
    return status;
}
