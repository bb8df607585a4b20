#include "interaction/debug_commands.h"

#include "console/console.h"
#include "core/blocks.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

void teleportCommand(int& PosX, int& PosY, int Xsize, bool& reScreen) {
    showConsoleCursor();
    std::cout << "\nTeleport to: ";
    long long column = 0;
    long long row = 0;
    // The two numbers may stand on one line or two; what follows the second
    // is dropped.
    const bool read = static_cast<bool>(std::cin >> column >> row);
    discardTypedLine();
    if (read) {
        // Every rule looks at most two cells around the player; inside this
        // range those cells are all in the grid.
        PosX = static_cast<int>(std::clamp<long long>(column, 1, std::max(1, Xsize - 2)));
        PosY = static_cast<int>(std::clamp<long long>(row, 1, Ysize - 2));
    }
    reScreen = true;
}

void giveItemCommand(InventorySlots& Inventory, int chosenSlot, bool& reScreen) {
    showConsoleCursor();
    std::cout << "\nGive yourself item ID: ";
    long long id = 0;
    const bool read = static_cast<bool>(std::cin >> id);
    discardTypedLine();
    // Ids beyond 16 bits, and the save file's row terminator, which a cell
    // must never hold, are refused.
    if (read && storableBlockId(id)) {
        InventorySlot& slot = Inventory[static_cast<std::size_t>(chosenSlot)];
        slot.itemCount = 99;
        slot.itemID = static_cast<std::int16_t>(id);
    }
    reScreen = true;
}
