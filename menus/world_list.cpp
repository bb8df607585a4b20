#include "menus/world_list.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/text_width.h"
#include "core/text_table.h"
#include "menus/help_screen.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"

#include <algorithm>
#include <iostream>
#include <utility>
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

void coverRow(int row, std::size_t width) {
    setConsoleCursorPosition(0, row);
    setConsoleAttribute(attribute::darkBlue);
    std::cout << std::string(width, ' ');
    setConsoleCursorPosition(0, row);
}

// "↑ 3": three names lie above the window (nothing when none does).
void showMoreSign(int row, const char* arrow, std::size_t hidden) {
    coverRow(row, 24);
    if (hidden == 0) return;
    setConsoleAttribute(attribute::cyan);
    std::cout << "     " << arrow << ' ' << hidden;
}

void drawHeadings(const TextTable& text, const HeadingIndents& indents) {
    hideConsoleCursor();
    setConsoleAttribute(attribute::cyan);
    // The hint row names the help where the terminal has room for it.
    std::string hint = text[textEntry::worldListHint];
    const std::string withHelp = hint + ", " + text[messageEntry::helpHint];
    if (indents.subtitle + displayWidth(withHelp).value_or(static_cast<int>(withHelp.size())) <=
        consoleColumns())
        hint = withHelp;
    std::cout << std::string(static_cast<std::size_t>(indents.title), ' ') << text[textEntry::worldListTitle]
              << '\n'
              << std::string(static_cast<std::size_t>(indents.subtitle), ' ') << hint << "\n\n";
    setConsoleAttribute(attribute::darkBlue);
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
    std::vector<std::string> worldNameList = readSavesList();
    if (worldNameList.empty()) {
        mode = true;
        return;
    }
    std::vector<std::string> displayWorldName;
    std::size_t widestLine = 0;
    const auto makeDisplayLines = [&] {
        displayWorldName.clear();
        widestLine = 0;
        for (const std::string& name : worldNameList) {
            displayWorldName.push_back(worldDisplayLine(name));
            const std::string& line = displayWorldName.back();
            widestLine = std::max(widestLine, static_cast<std::size_t>(displayWidth(line).value_or(
                                                  static_cast<int>(line.size()))));
        }
    };
    makeDisplayLines();

    std::size_t chosenSlot = 0;
    std::size_t firstShown = 0;
    std::string shownMessage;
    // Said as the list is laid out: its title and hint; then the world chosen.
    std::string heading;
    bool layoutDue = true;
    bool firstLayout = true;
    for (;;) {
        if (layoutDue) {
            // The headings, and the list below them laid out for the size
            // the terminal has now: after a resize or the help, nothing of
            // the last layout stays.
            if (!std::exchange(firstLayout, false)) {
                clearConsole();
                // Another copy of the game (another tab of the page) may
                // have saved a world meanwhile; the highlight stays on its name.
                std::vector<std::string> names = readSavesList();
                if (!names.empty() && names != worldNameList) {
                    const std::string chosen = worldNameList[chosenSlot];
                    worldNameList = std::move(names);
                    const auto at = std::find(worldNameList.begin(), worldNameList.end(), chosen);
                    chosenSlot =
                        at == worldNameList.end() ? 0 : static_cast<std::size_t>(at - worldNameList.begin());
                    makeDisplayLines();
                }
            }
            layoutDue = false;
            drawHeadings(text, indents);
            heading = text[textEntry::worldListTitle] + ". " + text[textEntry::worldListHint] + ". ";
        }
        const std::size_t amountOfWorlds = worldNameList.size();
        // Names stand on rows 3, 5, 7 and so on. A list longer than the
        // terminal shows a window of names that holds the highlighted one,
        // with a sign above and below where more names lie.
        const int rows = consoleRows();
        const auto fitting = static_cast<std::size_t>(std::max(1, (rows - 2) / 2));
        const bool scrolling = amountOfWorlds > fitting;
        const std::size_t shown =
            scrolling ? static_cast<std::size_t>(std::max(1, (rows - 3) / 2)) : amountOfWorlds;
        if (chosenSlot < firstShown) firstShown = chosenSlot;
        if (chosenSlot >= firstShown + shown) firstShown = chosenSlot + 1 - shown;
        firstShown = std::min(firstShown, amountOfWorlds - shown);
        if (scrolling) showMoreSign(2, "↑", firstShown);
        setConsoleCursorPosition(0, 3);
        for (std::size_t i = firstShown; i < firstShown + shown; ++i) {
            // Rows are reused by other names as the window moves.
            if (scrolling) coverRow(3 + 2 * static_cast<int>(i - firstShown), widestLine);
            setConsoleAttribute(i == chosenSlot ? attribute::darkCyan : attribute::darkBlue);
            std::cout << displayWorldName[i] << "\n\n";
        }
        if (scrolling)
            showMoreSign(3 + 2 * static_cast<int>(shown) - 1, "↓", amountOfWorlds - firstShown - shown);
        // Under the list (and its sign), the answer to the last Enter.
        const int messageRow = 3 + 2 * static_cast<int>(shown) + (scrolling ? 1 : 0);
        if (!shownMessage.empty()) {
            setConsoleCursorPosition(0, messageRow);
            setConsoleAttribute(attribute::red);
            std::cout << "     " << shownMessage;
        }
        setScreenFocus(5, 3 + 2 * static_cast<int>(chosenSlot - firstShown));
        narrate(std::exchange(heading, {}) + (shownMessage.empty() ? "" : shownMessage + ' ') +
                worldNameList[chosenSlot] + ", " + std::to_string(chosenSlot + 1) + ' ' +
                text[messageEntry::readerOf] + ' ' + std::to_string(amountOfWorlds) + '.');
        const int key = readKeyOrResize();
        if (key == resizeKey || key == '?') {
            if (key == '?') helpScreen(text);
            layoutDue = true;
            continue;
        }
        if (!shownMessage.empty()) {
            coverRow(messageRow,
                     5 + static_cast<std::size_t>(
                             displayWidth(shownMessage).value_or(static_cast<int>(shownMessage.size()))));
            shownMessage.clear();
        }
        if (key == 13 && !playableWorldName(worldNameList[chosenSlot])) {
            // Only an edited list holds such a name; it is never made into
            // a path, and the player is told why nothing happens.
            shownMessage = text[messageEntry::nameCannotBePlayed];
            continue;
        }
        if (key == 13) {
            // Two copies playing one world would overwrite each other's
            // progress; a lock that cannot be had at all leaves the same risk.
            const LockAttempt lock = tryWorldLock(worldNameList[chosenSlot]);
            // A lock left finishing by a game that has ended is waited
            // for as the world opens.
            if (lock.state == LockAttempt::State::OpenElsewhere) {
                shownMessage = text[messageEntry::worldOpenElsewhere];
                continue;
            }
            if (lock.state == LockAttempt::State::Unusable) {
                shownMessage = text[messageEntry::worldCannotBeOpened] + ' ' + lock.reason;
                continue;
            }
        }
        if (key == 'S' || key == 's') {
            chosenSlot = chosenSlot + 1 == amountOfWorlds ? 0 : chosenSlot + 1;
        } else if (key == 'W' || key == 'w') {
            chosenSlot = chosenSlot == 0 ? amountOfWorlds - 1 : chosenSlot - 1;
        } else if (key == 'E' || key == 'e') {
            mode = true;
            return;
        } else if (key == 13) {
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
