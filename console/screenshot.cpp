#include "console/screenshot.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/world_view.h"
#include "core/text_table.h"

void screenShot(Map map, const TextTable& text, int PosX, int PosY, int, int Xsize, std::string Version,
                bool& drawInventory, int chosenSlot, const InventorySlots& Inventory, std::int16_t wasdmode,
                bool& reScreen, const std::int16_t* biomeMap) {
    constexpr int screenshotViewDistance = 29;
    clearConsole();
    SetConsoleFontSize(screenshotFontSize);
    SetConsolePosition(600, 0, 680, 1050);
    draw(map, text, PosX, PosY, screenshotViewDistance, Xsize, Version, drawInventory, chosenSlot, Inventory,
         wasdmode, reScreen, biomeMap);
    narrate(text[messageEntry::helpInScreenshot]);
    try {
        for (;;) {
            const int key = readKey();
            if (key == 'z' || key == 'Z') {
                recordKeyOfPlay(key);
                break;
            }
        }
    } catch (...) {
        // The save that follows (or play after a replay that ended here)
        // must be shown at the normal size.
        SetConsoleFontSize(playFontSize);
        throw;
    }
    SetConsoleFontSize(playFontSize);
    SetConsolePosition(600, 0, 680, 1050);
    clearConsole();
    reScreen = true;
}
