#include "core/game.h"

#include "console/console.h"
#include "console/terminal_backend.h"
#include "console/world_view.h"
#include "core/command_line.h"
#include "core/data_paths.h"
#include "core/text_table.h"
#include "interaction/movement.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_names.h"
#include "worldgen/terrain.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills a freshly allocated world by generation or from its save file.
bool fillWorld(GameState& s, World& world) {
    if (s.mode) {
        generateWorld(world.map(), s.text, s.seed, s.PosX, s.PosY, s.Xsize, s.inventory, s.loadMap,
                      s.reScreen, world.biomes());
        return true;
    }
    return loadWorld(world.map(), s.text, s.PosX, s.PosY, s.Xsize, s.worldDirectory, s.inventory, s.loadMap,
                     s.reScreen, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed, world.biomes());
}

void worldLoop(GameState& s, World& world) {
    while (s.running) {
        draw(world.map(), s.text, s.PosX, s.PosY, s.viewDistance, s.Xsize, s.Version, s.drawInventory,
             s.chosenSlot, s.inventory, static_cast<std::int16_t>(s.wasdmode), s.reScreen, world.biomes());
        sleepMilliseconds(s.sleepTime);
        Move(world.map(), s.text, s.PosX, s.PosY, s.running, s.mineSpeed, s.viewDistance, s.Xsize, s.Version,
             s.drawInventory, s.chosenSlot, s.inventory, s.wasdmode, s.reScreen, world.biomes());
    }
}

// Chooses the next world in the menus; false when the player exits.
bool chooseWorld(GameState& s) {
    while (s.menuRunning)
        mainMenu(s.mode, s.text, s.worldName, s.exit, s.language, s.menuRunning, s.viewDistance);
    if (s.exit) return false;
    if (s.mode) createWorldMenu(s.worldName, s.text, s.seed, s.Xsize);
    s.worldDirectory = saveFilePath(s.worldName);
    return true;
}

} // namespace

int playGame(GameState& s) {
    SetConsoleFontSize(30);
    SetConsolePosition(600, 0, 680, 1050);
    mkdir("Saves", 0755);
    relistUnlistedSaves();
    loadLanguagefile(s.text, s.language);
    setTerminalNoticeTexts(s.text[messageEntry::terminalTooSmall], s.text[messageEntry::smallerViewDistance]);

    while (s.gamerunning) {
        resetPerWorldState(s);
        try {
            if (!chooseWorld(s)) return 0;
            if (!s.mode) {
                // No grid is allocated from a width that was not read, and
                // no name that could lead out of Saves/ is loaded.
                const std::optional<int> width =
                    playableWorldName(s.worldName) ? readSaveWidth(s.worldDirectory) : std::nullopt;
                if (!width) {
                    showLoadFailure(s.text);
                    continue;
                }
                s.Xsize = *width;
            }
        } catch (const TerminationRequest& request) {
            return request.exitStatus;
        }

        std::optional<World> allocated = tryAllocateWorld(s.Xsize);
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
        if (!fillWorld(s, world)) {
            try {
                showLoadFailure(s.text);
            } catch (const TerminationRequest& request) {
                return request.exitStatus;
            }
            continue;
        }
        s.reScreen = true;
        try {
            worldLoop(s, world);
        } catch (const TerminationRequest&) {
            // Input has ended or a signal came: keep the world, then leave.
        }
        s.running = true;
        s.reScreen = true;
        const SaveOutcome saved = saveWorld(world.map(), s.text, s.worldName, s.Xsize, s.PosX, s.PosY,
                                            s.inventory, s.loadMap, s.reScreen, s.worldDirectory, s.wasdmode,
                                            s.seed, s.chosenSlot, s.mineSpeed, world.biomes());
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

std::string absolutePath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string absolute = resolved ? resolved : path;
    std::free(resolved);
    return absolute;
}

std::string executablePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string(".");
}

// Works in the player's data directory from here on; shipped files are found
// by their search path. False (with the reason on standard error) when the
// directory cannot be used.
bool enterDataDirectory() {
    char start[4096];
    const std::string startDirectory = getcwd(start, sizeof start) ? start : ".";
    const std::string dataDirectory = playerDataDirectory();
    if (!makeDirectories(dataDirectory) || chdir(dataDirectory.c_str()) != 0) {
        std::cerr << "vorndale: cannot use the data directory " << dataDirectory << ": "
                  << std::strerror(errno) << std::endl;
        return false;
    }
    const std::string executable = executablePath();
    setGameDataFolders(gameDataFolders(absolutePath("."), startDirectory, executable));
    mkdir("Saves", 0755);
    // Earlier versions kept worlds beside the game; bring them over (they
    // leave that folder, so this happens once), into the player's own
    // directory only, not one chosen for a test or a copy of the game.
    const char* chosen = std::getenv("VORNDALE_DATA_DIR");
    if (!(chosen && *chosen)) {
        const auto slash = executable.rfind('/');
        if (slash != std::string::npos) moveWorldsFrom(executable.substr(0, slash) + "/Saves");
    }
    return true;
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
    startTerminalConsole();
    GameState state;
    const int status = playGame(state);
    stopConsole();
    // Only now, with the terminal restored, can the shell show it.
    if (!state.exitMessage.empty()) std::cerr << "vorndale: " << state.exitMessage << std::endl;
    return status;
}
