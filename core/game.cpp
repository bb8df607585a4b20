#include "core/game.h"

#include "console/attributes.h"
#include "console/block_glyphs.h"
#include "console/console.h"
#include "console/loading_screen.h"
#include "console/page_channel.h"
#include "console/screen_reader.h"
#include "console/text_width.h"
#include "console/world_view.h"
#include "core/command_line.h"
#include "core/narration.h"
#include "core/play_step.h"
#include "core/recording_player.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "core/world_session.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

namespace {

// The play screen's size, for a console that fits its font to it (the
// browser page); none while the view distance follows the terminal.
void tellPlayExtent(const GameState& s) {
    // And the language, which Settings may have changed.
    tellPageLanguage(s.language);
    if (s.viewDistanceFit) {
        tellPagePlayExtent(0, 0);
        return;
    }
    const FrameExtent frame = playFrameExtent(s.viewDistance);
    tellPagePlayExtent(frame.columns, frame.rows);
}

// A failed autosave, or a journal of keys that cannot be written, is said
// under the play screen until a write succeeds.
struct SavingNotice {
    std::size_t shownWidth = 0;
    int shownRow = 0;

    void show(const std::string& warning, const GameState& s) {
        ScreenModel& model = consoleModel();
        const int cursorX = model.cursorX;
        const int cursorY = model.cursorY;
        const std::uint16_t attribute = model.attribute;
        const int row = 13 + 2 * std::max(0, s.viewDistance);
        const std::string message = warning.empty() ? std::string() : "  " + warning;
        if (shownWidth > 0 && (message.empty() || row != shownRow)) {
            setConsoleCursorPosition(0, shownRow);
            std::cout << std::string(shownWidth, ' ');
            shownWidth = 0;
        }
        // Also where the row cannot be seen: the terminal's notice and the
        // page name it.
        setConsoleWarning(warning, row);
        if (!message.empty()) {
            setConsoleCursorPosition(0, row);
            setConsoleAttribute(attribute::red);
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

// Frame, key, frame, until the player leaves (or play is ended); the
// session is asked before and after each key and while one is awaited.
void worldLoop(GameState& s, World& world, WorldSession& session) {
    SavingNotice notice;
    setConsoleIdleWork(
        [&] {
            session.idle();
            // Not over the screenshot view's small font: the play frame's
            // rows are elsewhere there. The next frame shows it.
            if (consoleFontSize() == playFontSize) notice.show(session.savingWarning(), s);
        },
        1000);
    setConsoleEscapeWork([&] { session.escapeArrived(); });
    const auto stop = [] {
        setConsoleIdleWork(nullptr, 0);
        setConsoleEscapeWork(nullptr);
        setConsoleWarning({}, -1);
    };
    try {
        while (s.running) {
            session.beforeKey();
            if (s.viewDistanceFit) {
                // When the world opens and after every resize (which ends
                // the wait for a key at once).
                // (A screen reader's narration takes two rows more.)
                const int fitting =
                    fittingViewDistance(consoleRows() - (screenReaderWanted() ? 2 : 0), consoleColumns());
                if (fitting != s.viewDistance) {
                    s.viewDistance = fitting;
                    s.reScreen = true;
                }
            }
            tellPlayExtent(s);
            drawPlayFrame(s, world);
            notice.show(session.savingWarning(), s);
            // Where the player stands, what is around, and what the last
            // key did.
            narrate(playNarration(world.map(), s.text, s.PosX, s.PosY, s.Xsize, s.wasdmode, s.inventory,
                                  s.chosenSlot));
            sleepMilliseconds(s.sleepTime);
            takePlayKey(s, world);
            session.afterKey();
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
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
    setConsoleAttribute(attribute::cyan);
    std::cout << "\n  " << s.text[messageEntry::worldsMovedFrom] << ' ' << s.movedFrom << ":\n\n";
    setConsoleAttribute(attribute::darkCyan);
    for (const std::string& name : s.movedWorlds) std::cout << "     " << name << '\n';
    setConsoleAttribute(attribute::cyan);
    std::cout << "\n  " << s.text[messageEntry::pressAnyKey];
    setConsoleAttribute(attribute::neutral);
    readKey();
}

} // namespace

namespace {

// The world chosen in the menus, locked, and read or made; nothing when it
// cannot be opened (the player has been told why). A listed world that was
// never saved is made again from its journal's seed and width, and its play
// replayed. `madeAnew` tells which.
std::optional<World> openWorld(GameState& s, WorldSession& session, JournalBase& opened, bool& madeAnew) {
    // Held until the world is saved and closed: another copy of the game
    // cannot open it meanwhile, nor touch its save or its journal. The
    // dialog (which kept the lock of the name it took) and the world list
    // have asked already; this settles a race between two copies.
    // Right after a kill, the autosave the killed game forked may still be
    // finishing its file under the lock: the player sees the loading picture
    // until it is done (a copy of it, so the load's own pictures stay the
    // load's).
    bool shown = false;
    const auto waitForTheSave = [&] {
        if (!shown) {
            LoadMap picture = s.loadMap;
            loadingScreen(picture, s.reScreen, "  " + s.text[textEntry::loadingTheWorld]);
            flushConsole();
            shown = true;
        }
        sleepMilliseconds(finishingLookMs);
    };
    if (const LockAttempt locked = session.lock(s.worldName, waitForTheSave); !locked) {
        showLoadProblem((locked.state == LockAttempt::State::OpenElsewhere
                             ? s.text[messageEntry::worldOpenElsewhere]
                             : s.text[messageEntry::worldCannotBeOpened] + ' ' + locked.reason) +
                        ' ' + s.text[messageEntry::pressAnyKey]);
        return std::nullopt;
    }
    std::optional<JournalBase> neverSaved;
    if (!s.mode) {
        // As another tab of the page may have saved it last.
        if (playableWorldName(s.worldName)) refreshStoredFile(s.worldDirectory);
        // No grid is allocated from a width that was not read, and no name
        // that could lead out of Saves/ is loaded.
        const bool playable = playableWorldName(s.worldName);
        const std::optional<int> width = playable ? readSaveWidth(s.worldDirectory) : std::nullopt;
        if (width) {
            s.Xsize = *width;
        } else if (playable && (neverSaved = neverSavedWorld(s.worldName, s.Version))) {
            s.Xsize = neverSaved->width;
            s.seed = neverSaved->seed;
        } else {
            showLoadFailure(s.text);
            return std::nullopt;
        }
    }
    // Saving and loading need memory of their own beside the grid; a world
    // that leaves them none would be lost at its first save.
    std::optional<World> world = worldFitsInMemory(s.Xsize, persistenceWorkingBytes(s.Xsize))
                                     ? tryAllocateWorld(s.Xsize)
                                     : std::nullopt;
    if (!world) {
        // A saved world wider than this machine can hold; its file stays as it is.
        showWorldTooLarge(s.text);
        return std::nullopt;
    }
    s.reScreen = true;
    madeAnew = s.mode || neverSaved.has_value();
    if (madeAnew) {
        generateWorld(world->map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap,
                      s.reScreen, world->biomes());
        opened = newWorldBase(s.seed, s.Xsize);
    } else {
        SaveIdentity save;
        const LoadResult filled = loadWorldIdentified(
            world->map(), s.text, s.PosX, s.PosY, s.Xsize, s.worldDirectory, s.inventory, s.loadMap,
            s.reScreen, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed, world->biomes(), save);
        if (filled != LoadResult::Loaded) {
            if (filled == LoadResult::OutOfMemory)
                showLoadProblem(s.text[messageEntry::loadOutOfMemory]);
            else
                showLoadFailure(s.text);
            return std::nullopt;
        }
        opened = savedWorldBase(save);
    }
    s.reScreen = true;
    return world;
}

// Play until the player leaves or play is ended (closed input, a signal):
// either way the world is saved after.
void playWorld(GameState& s, World& world, WorldSession& session, const JournalBase& opened, bool madeAnew) {
    try {
        session.open(s, world, opened, madeAnew);
        worldLoop(s, world, session);
    } catch (const TerminationRequest&) {
        // Input has ended or a signal came: keep the world, then leave.
    }
}

} // namespace

int playGame(GameState& s) {
    SetConsoleFontSize(playFontSize);
    SetConsolePosition(600, 0, 680, 1050);
    makeFolder("Saves");
    // Left by copies of the game that were killed while they saved.
    removeStaleTemporaryFiles("Saves");
    relistUnlistedSaves();
    loadLanguagefile(s.text, s.language);
    setTerminalNoticeTexts(s.text[messageEntry::terminalTooSmall], s.text[messageEntry::terminalHas],
                           s.text[messageEntry::smallerViewDistance]);
    // A read in the menus or a message once input has ended or a signal
    // came: the program ends (a world in play is saved first, by playWorld).
    try {
        showMovedWorlds(s);
        while (s.gamerunning) {
            resetPerWorldState(s);
            if (!chooseWorld(s)) return 0;
            WorldSession session;
            JournalBase opened;
            bool madeAnew = false;
            std::optional<World> world = openWorld(s, session, opened, madeAnew);
            if (!world) continue;
            playWorld(s, *world, session, opened, madeAnew);
            const SaveOutcome saved = session.close();
            // Two lines the game has always printed round freeing the
            // biome map. Players see them under the save message until the
            // main menu clears the screen, and that screen stays as players
            // know it (a unit test holds it).
            std::cout << "\ndebug1";
            world->biomeMap = {};
            std::cout << "\ndebug2";
            s.reScreen = true;
            world.reset();
            // A signal that came while the world was written is noticed
            // here, not at the next menu.
            checkForTermination();
            if (terminationRequested()) {
                if (saved.ok()) return terminationExitStatus();
                s.exitMessage = saved.failure;
                return exitStatusSaveFailed;
            }
        }
    } catch (const TerminationRequest& request) {
        return request.exitStatus;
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

// What was written to standard output reached it: 0, or 1 with the reason
// on standard error (a full disk, a closed pipe), as command-line tools say.
// The first write that failed left its reason in errno (cleared before).
int standardOutputWritten() {
    std::cout.flush();
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << "vorndale: write error: " << std::strerror(error) << std::endl;
    return 1;
}

// Glyphs where the player asks for them, and where colour is missing (the
// player's NO_COLOR, a monochrome terminal), since colour alone tells most
// blocks apart. Unicode where the screen shows it.
void chooseBlockGlyphs(CommandLine::Glyphs asked) {
    useColour(colourWanted() && consoleShowsColour());
    if (asked == CommandLine::Glyphs::Colours && colourWanted()) return;
    useBlockGlyphs(asked == CommandLine::Glyphs::Ascii || !consoleShowsUnicode() ? BlockGlyphs::Ascii
                                                                                 : BlockGlyphs::Unicode);
}

// A mistyped language would otherwise start the game in English unasked.
bool languageFileFound(const std::string& language) {
    if (fileStatus(findGameDataFile("Languages/" + language + ".txt")).kind == FileKind::Regular) return true;
    std::cerr << "vorndale: there is no language file Languages/" << language
              << ".txt (the game comes with English, Polski and Deutsch)" << std::endl;
    return false;
}

} // namespace

int runGame(int argc, const char* const* argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    useTerminalPalette(line.terminalPalette);
    useArrowKeys(line.arrowKeys);
    useScreenReader(line.screenReader);
    switch (line.request) {
    case CommandLineRequest::Refused:
        std::cerr << "vorndale: " << line.error << std::endl;
        return 2;
    case CommandLineRequest::Help: {
        const std::string help = helpText(playerDataDirectory());
        errno = 0;
        std::cout << help;
        return standardOutputWritten();
    }
    case CommandLineRequest::Version:
        errno = 0;
        std::cout << GameState{}.Version << '\n';
        return standardOutputWritten();
    case CommandLineRequest::Replay: {
        // The game's files (trees, languages) as play finds them, without
        // entering or making the player's data directory: a replay writes
        // nothing there.
        setGameDataFolders(gameDataFolders(absolutePath(playerDataDirectory()), executablePath()));
        // Watched or filmed in the language asked for, as play would be.
        const std::string language = line.language.value_or("English");
        if (!languageFileFound(language)) return 2;
        const std::string refusal =
            !line.toSave.empty() ? replayRecordingToSave(line.replayFile, line.toSave)
            : !line.cast.empty()
                ? castRecording(line.replayFile, line.cast, line.castColumns, line.castRows, language)
                : watchRecording(line.replayFile, language);
        if (refusal.empty()) return 0;
        std::cerr << "vorndale: " << line.replayFile << ": " << refusal << std::endl;
        return 1;
    }
    case CommandLineRequest::Play:
        break;
    }
    if (!enterDataDirectory()) return 1;
    if (line.language && !languageFileFound(*line.language)) return 2;
    useColour(!noColourAsked());
    if (const std::string refusal = startTerminalConsole(); !refusal.empty()) {
        std::cerr << "vorndale: " << refusal << std::endl;
        return 1;
    }
    chooseBlockGlyphs(line.glyphs);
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
