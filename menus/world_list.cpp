#include "menus/world_list.h"

#include "console/console.h"
#include "console/text_width.h"
#include "persistence/saves_list.h"
#include "persistence/world_names.h"

#include <iostream>
#include <vector>

namespace {

struct HeadingIndents {
    int title;
    int subtitle;
};

HeadingIndents headingIndents(const std::string& language) {
    if (language == "English") return {16, 8};
    if (language == "Polski") return {16, 9};
    if (language == "Deutsch") return {15, 3};
    return {0, 0};
}

} // namespace

std::string worldDisplayLine(const std::string& name) {
    // The frame counts what the name takes on screen, not its bytes; a name
    // that is not UTF-8 is shown byte by byte.
    const std::optional<int> columns = displayWidth(name);
    const int n = columns ? *columns : static_cast<int>(name.size());
    int amountOfMinuses1 = 0;
    int amountOfMinuses2 = 0;
    if (n <= 34) {
        amountOfMinuses1 = (34 - n) / 2;
        amountOfMinuses2 = n + 2 * amountOfMinuses1 == 33 ? amountOfMinuses1 + 1 : amountOfMinuses1;
    }
    return "     {" + std::string(static_cast<std::size_t>(amountOfMinuses1), '-') + name +
           std::string(static_cast<std::size_t>(amountOfMinuses2), '-') + "}";
}

void playMenu(bool& mode, const TextTable& text, std::string& worldName, std::string language) {
    clearConsole();
    const HeadingIndents indents = headingIndents(language);
    const std::vector<std::string> worldNameList = readSavesList();
    if (worldNameList.empty()) {
        mode = true;
        return;
    }
    std::vector<std::string> displayWorldName;
    displayWorldName.reserve(worldNameList.size());
    for (const std::string& name : worldNameList) displayWorldName.push_back(worldDisplayLine(name));

    hideConsoleCursor();
    setConsoleAttribute(0x0B);
    std::cout << std::string(static_cast<std::size_t>(indents.title), ' ') << text[4] << '\n'
              << std::string(static_cast<std::size_t>(indents.subtitle), ' ') << text[5] << "\n\n";
    setConsoleAttribute(0x01);
    const std::size_t amountOfWorlds = worldNameList.size();
    std::size_t chosenSlot = 0;
    for (;;) {
        setConsoleCursorPosition(0, 3);
        for (std::size_t i = 0; i < amountOfWorlds; ++i) {
            setConsoleAttribute(i == chosenSlot ? 0x03 : 0x01);
            std::cout << displayWorldName[i] << "\n\n";
        }
        const int key = readKey();
        if (key == 'S' || key == 's') {
            chosenSlot = chosenSlot + 1 == amountOfWorlds ? 0 : chosenSlot + 1;
        } else if (key == 'W' || key == 'w') {
            chosenSlot = chosenSlot == 0 ? amountOfWorlds - 1 : chosenSlot - 1;
        } else if (key == 'E' || key == 'e') {
            mode = true;
            return;
        } else if (key == 13 && playableWorldName(worldNameList[chosenSlot])) {
            // Only an edited list holds a name that fails the rule; it is
            // shown, but never made into a path.
            mode = false;
            worldName = worldNameList[chosenSlot];
            clearConsole();
            std::cout << "\nPreparing to load world...";
            // Making room for a wide world takes a while before loading starts.
            flushConsole();
            return;
        }
    }
}
