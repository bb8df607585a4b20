#include "core/game.h"

#include "console/console.h"
#include "console/terminal_backend.h"
#include "console/world_view.h"
#include "core/text_table.h"
#include "interaction/movement.h"
#include "menus/main_menu.h"
#include "menus/new_world.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_names.h"
#include "worldgen/terrain.h"

#include <iostream>
#include <sys/stat.h>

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

int runGame() {
    startTerminalConsole();
    GameState state;
    const int status = playGame(state);
    stopConsole();
    // Only now, with the terminal restored, can the shell show it.
    if (!state.exitMessage.empty()) std::cerr << "vorndale: " << state.exitMessage << std::endl;
    return status;
}
