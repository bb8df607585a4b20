#include "menus/main_menu.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "core/text_table.h"
#include "menus/settings.h"
#include "menus/world_list.h"

#include <iostream>
#include <utility>

void mainMenu(bool& mode, TextTable& text, std::string& worldName, bool& exit, std::string& language,
              bool& menuRunning, int& viewDistance) {
    hideConsoleCursor();
    clearConsole();
    const std::size_t labels[4] = {textEntry::mainPlay, textEntry::mainMultiplayer, textEntry::mainSettings,
                                   textEntry::mainExit};
    int chosenSlot = 1;
    // Said as the menu opens: its title and the choice; then the choice.
    std::string heading = text[textEntry::mainTitle] + ". ";
    for (;;) {
        setConsoleCursorPosition(0, 0);
        setConsoleAttribute(attribute::cyan);
        std::cout << std::string(19, ' ') << text[textEntry::mainTitle] << "\n\n";
        for (int choice = 1; choice <= 4; ++choice) {
            const std::string& label = text[labels[choice - 1]];
            if (choice == chosenSlot) {
                setConsoleAttribute(attribute::darkCyan);
                std::cout << std::string(9, ' ') << "> " << label << " <\n\n";
            } else {
                setConsoleAttribute(attribute::darkBlue);
                std::cout << std::string(11, ' ') << label << "  \n\n";
            }
        }
        setScreenFocus(11, 2 * chosenSlot);
        narrate(std::exchange(heading, {}) + text[labels[chosenSlot - 1]] + ", " +
                std::to_string(chosenSlot) + ' ' + text[messageEntry::readerOf] + " 4.");
        const int key = readKey();
        if (key == 'S' || key == 's')
            chosenSlot = chosenSlot == 4 ? 1 : chosenSlot + 1;
        else if (key == 'W' || key == 'w')
            chosenSlot = chosenSlot == 1 ? 4 : chosenSlot - 1;
        else if (key == 13)
            break;
    }
    switch (chosenSlot) {
    case 1:
        menuRunning = false;
        playMenu(mode, text, worldName, language);
        break;
    case 2:
        // One character, when a line has been typed; the rest of the line
        // is not for the prompts that come later.
        if (std::cin.get() != '\n') discardTypedLine();
        break;
    case 3:
        settings(viewDistance, text, language);
        break;
    default:
        menuRunning = false;
        exit = true;
        break;
    }
}
