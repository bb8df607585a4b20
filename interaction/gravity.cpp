#include "interaction/gravity.h"

#include "console/console.h"
#include "console/screen_reader.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "interaction/cells.h"

void gravity(Map map, const TextTable& text, int& PosX, int& PosY, int viewDistance, int Xsize,
             std::string Version, bool drawInventory, int chosenSlot, const InventorySlots& Inventory,
             std::int16_t wasdmode, bool& reScreen, const std::int16_t* biomeMap) {
    int blocksFallen = 0;
    int delay = 10;
    const auto cell = [&](int dy) { return cellAt(map, Xsize, PosX, static_cast<long long>(PosY) + dy); };
    // A fall of more than the one row of a step down is told where it ends.
    const auto landed = [&](int rows) {
        if (rows > 1) addNarrationNote(text[messageEntry::readerLanded] + ' ' + std::to_string(rows));
    };
    while (isPassable(cell(1)) && cell(0) != waterId) {
        if (cell(1) == waterId || isSolid(cell(2))) {
            ++PosY;
            landed(blocksFallen + 1);
            return;
        }
        ++PosY;
        ++blocksFallen;
        if (blocksFallen == 3) delay = 4;
        if (blocksFallen == 20) delay = 2;
        if (blocksFallen == 50) delay = 0;
        draw(map, text, PosX, PosY, viewDistance, Xsize, Version, drawInventory, chosenSlot, Inventory,
             wasdmode, reScreen, biomeMap);
        sleepMilliseconds(delay);
    }
    landed(blocksFallen);
}
