#include "interaction/inventory_menu.h"

#include "console/console.h"
#include "console/screen_reader.h"
#include "console/world_view.h"
#include "core/narration.h"
#include "core/text_table.h"

#include <utility>

void InventoryMenu(const TextTable& text, bool& drawInventory, int& chosenSlot,
                   const InventorySlots& Inventory, Map map, int& PosX, int& PosY, int Xsize,
                   std::string Version, int& wasdmode, int viewDistance, bool& reScreen,
                   const std::int16_t* biomeMap) {
    const auto empty = [&] { return Inventory[static_cast<std::size_t>(chosenSlot)].itemID == 0; };
    const auto back = [&] { chosenSlot = chosenSlot == 0 ? inventorySize - 1 : chosenSlot - 1; };
    const auto forward = [&] { chosenSlot = chosenSlot == inventorySize - 1 ? 0 : chosenSlot + 1; };
    drawInventory = true;
    // Said as it opens: how it is used; then the slot chosen.
    std::string heading = text[messageEntry::helpInInventory] + ' ';
    for (;;) {
        draw(map, text, PosX, PosY, viewDistance, Xsize, Version, drawInventory, chosenSlot, Inventory,
             static_cast<std::int16_t>(wasdmode), reScreen, biomeMap);
        narrate(std::exchange(heading, {}) + slotNarration(text, Inventory, chosenSlot));
        const int input = readKey();
        if (input == 'K' || input == 'k' || input == 'L' || input == 'l' || input == 'E' || input == 'e')
            recordKeyOfPlay(input);
        int i = 0;
        if (input == 'K' || input == 'k') {
            back();
            while (empty() && i <= 20) {
                back();
                ++i;
            }
        } else if (input == 'L' || input == 'l') {
            forward();
            while (empty() && i < 20) {
                forward();
                ++i;
            }
        } else if (input == 'E' || input == 'e') {
            drawInventory = false;
            reScreen = true;
            return;
        }
    }
}
