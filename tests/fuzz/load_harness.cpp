#include "load_harness.h"

#include "console/virtual_console.h"
#include "persistence/load_world.h"

#include <fstream>
#include <unistd.h>

void loadSaveBytes(const std::string& bytes) {
    const std::string path = "/tmp/vorndale-load-" + std::to_string(getpid()) + ".txtsave";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    VirtualConsole console;
    const std::optional<int> width = readSaveWidth(path);
    // Wide worlds only repeat what narrow ones do, at 600 bytes a column.
    if (width && *width <= 4096) {
        World world = allocateWorld(*width);
        TextTable text{};
        InventorySlots inventory{};
        LoadMap loadMap = initialLoadMap();
        bool reScreen = true;
        int PosX = 0, PosY = 0, wasdmode = 0, chosenSlot = 0, mineSpeed = 0;
        std::uint32_t seed = 0;
        const bool loaded = loadWorld(world.map(), text, PosX, PosY, *width, path, inventory, loadMap,
                                      reScreen, wasdmode, seed, chosenSlot, mineSpeed, world.biomes());
        // A world that loads is played, and the chosen slot indexes the inventory.
        if (loaded && (chosenSlot < 0 || chosenSlot > 21)) __builtin_trap();
    }
    unlink(path.c_str());
}
