// A small hand-made world with everything Move needs, driven key by key
// through the virtual console.
#pragma once

#include "interaction/movement.h"
#include "test_support.h"
#include "virtual_console.h"

#include <string>

struct PlayFixture {
    explicit PlayFixture(int width = 20, int groundRow = 200) : world(makeWorld(width, groundRow)) {
        inventory.fill(emptySlot());
    }

    World world;
    TextTable text = englishText();
    InventorySlots inventory{};
    int PosX = 10;
    int PosY = 199;
    bool running = true;
    int mineSpeed = 5000;
    int viewDistance = 6;
    bool drawInventory = false;
    int chosenSlot = 0;
    int wasdmode = 0;
    bool reScreen = false;

    BlockId& cell(int x, int y) { return world.map()[x][y]; }

    // One call of Move; the console must hold the key.
    void move() {
        Move(world.map(), text, PosX, PosY, running, mineSpeed, viewDistance, world.width,
             "Vorndale Beta 1.2.2", drawInventory, chosenSlot, inventory, wasdmode, reScreen, world.biomes());
    }

    // Presses each key and lets Move handle it, one call per key.
    void keys(VirtualConsole& console, const std::string& pressed) {
        for (const char key : pressed) {
            console.press(std::string(1, key));
            move();
        }
    }
};
