#include "interaction/placing.h"

#include "core/blocks.h"

void blockPlace(Map map, int blockX, int blockY, InventorySlots& Inventory, int chosenSlot) {
    InventorySlot& slot = Inventory[static_cast<std::size_t>(chosenSlot)];
    BlockId& cell = map[blockX][blockY];
    // A slot read from an edited save may hold the row terminator; placed, it
    // would break the row it stands in at the next save.
    if (!isPassable(cell) || slot.itemCount <= 0 || slot.itemID > 999 || slot.itemID == rowTerminatorId)
        return;
    cell = slot.itemID;
    if (--slot.itemCount == 0) slot = emptySlot();
}
