#include "menus/new_world.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/text_width.h"
#include "core/random.h"
#include "core/text_table.h"
#include "persistence/journal.h"
#include "persistence/load_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/files.h"
#include "platform/stored_files.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

const std::string blankLine(46, ' ');

// The row-3 message for a refused probe: the original wording for a name
// that cannot be a file name, the player's language for the rest.
std::string probeMessage(const NameProbe& probe, const TextTable& text) {
    switch (probe.outcome) {
    case NameProbe::Outcome::Taken:
        return text[messageEntry::nameTaken];
    case NameProbe::Outcome::OpenElsewhere:
        return text[messageEntry::nameOpenElsewhere];
    case NameProbe::Outcome::Refused:
        return text[messageEntry::nameRefused] + ' ' + probe.reason;
    case NameProbe::Outcome::InvalidCharacters:
    case NameProbe::Outcome::Accepted:
        break;
    }
    return "the world name has invalid characters";
}

// The columns a message takes (bytes where it is not UTF-8).
std::size_t messageColumns(const std::string& message) {
    return static_cast<std::size_t>(displayWidth(message).value_or(static_cast<int>(message.size())));
}

void askForName(std::string& worldName, const TextTable& text) {
    bool validName = false;
    // How far the last message on row 3 reached, so that erasing it leaves
    // no tail of a long one.
    std::size_t messageWidth = blankLine.size();
    while (!validName) {
        setConsoleCursorPosition(0, 0);
        setConsoleAttribute(attribute::cyan);
        std::cout << '\n' << text[textEntry::namePrompt] << '\n';
        narrate(text[textEntry::namePrompt]);
        setConsoleAttribute(attribute::darkCyan);
        std::cin >> std::ws;
        std::getline(std::cin, worldName);
        // A name wider than the terminal wrapped onto the rows below, where
        // the messages go: those rows are blanked here, and row 2, if the
        // name is refused, across the terminal's width.
        const int echoEnd = std::max(3, consoleModel().cursorY);
        const auto columns = static_cast<std::size_t>(consoleColumns());
        const std::size_t echoWidth = echoEnd > 3 || messageColumns(worldName) > blankLine.size()
                                          ? std::max(blankLine.size(), columns)
                                          : blankLine.size();
        for (int row = 3; row < echoEnd; ++row) {
            setConsoleCursorPosition(0, row);
            std::cout << std::string(columns, ' ');
        }
        setConsoleCursorPosition(0, 3);
        std::cout << std::string(messageWidth, ' ') << '\n' << blankLine;
        setConsoleCursorPosition(0, 3);
        messageWidth = blankLine.size();
        // A name too long for a new world is given no file and no lock: only
        // its characters are looked at.
        const bool tooLong = !newWorldNameFits(worldName);
        const NameProbe probe = tooLong ? checkWorldNameCharacters(worldName) : probeWorldName(worldName);
        const bool probeOk = probe.outcome == NameProbe::Outcome::Accepted;
        const std::string nameRowBlank(echoWidth, ' ');
        if (!probeOk) {
            setConsoleCursorPosition(0, 2);
            std::cout << nameRowBlank;
            setConsoleCursorPosition(0, 3);
            setConsoleAttribute(attribute::cyan);
            const std::string message = probeMessage(probe, text);
            std::cout << message;
            narrate(message + ' ' + text[textEntry::namePrompt]);
            messageWidth = std::max(messageWidth, messageColumns(message));
            setConsoleCursorPosition(0, 3);
        }
        if (tooLong) {
            setConsoleCursorPosition(0, 2);
            std::cout << nameRowBlank;
            setConsoleCursorPosition(0, 4);
            setConsoleAttribute(attribute::cyan);
            std::cout << "the world name is too long";
            narrate("the world name is too long. " + text[textEntry::namePrompt]);
        } else if (probeOk) {
            validName = true;
            setConsoleCursorPosition(0, 4);
        }
    }
}

void askForSeed(std::uint32_t& actualseed, const TextTable& text, std::time_t currentTime, pid_t processId) {
    setConsoleAttribute(attribute::cyan);
    sleepMilliseconds(200);
    std::cout << text[textEntry::seedPrompt] << '\n';
    narrate(text[textEntry::seedPrompt]);
    setConsoleAttribute(attribute::darkCyan);
    std::string seedText;
    std::cin >> std::ws;
    std::getline(std::cin, seedText);
    if (seedText == "r" || seedText == "R") {
        game::srand(static_cast<std::uint32_t>(std::time(nullptr)));
        const auto rng = static_cast<std::uint32_t>(game::rand() + 1);
        actualseed = static_cast<std::uint32_t>(currentTime) * static_cast<std::uint32_t>(processId) * rng;
        setConsoleCursorPosition(0, 5);
        std::cout << actualseed << '\n';
    } else {
        actualseed = seedFromText(seedText);
    }
}

void askForWidth(int& Xsize, const TextTable& text) {
    sleepMilliseconds(200);
    setConsoleAttribute(attribute::cyan);
    std::cout << '\n' << text[textEntry::widthPrompt] << '\n';
    narrate(text[textEntry::widthPrompt]);
    const int typingRow = consoleModel().cursorY;
    const std::size_t refusalWidth =
        std::max(text[messageEntry::widthRefused].size(), text[messageEntry::widthTooLarge].size());
    for (;;) {
        setConsoleAttribute(attribute::darkCyan);
        long long width = 0;
        const bool read = static_cast<bool>(std::cin >> width);
        discardTypedLine();
        const bool inRange = read && width >= minWorldWidth && width <= maxWorldWidth;
        // A width the grid of which cannot be had, with what saving and
        // loading it takes, is refused here, not handed on to fail when the
        // world is made or saved.
        if (inRange &&
            worldFitsInMemory(static_cast<int>(width), persistenceWorkingBytes(static_cast<int>(width)))) {
            Xsize = static_cast<int>(width);
            break;
        }
        setConsoleCursorPosition(0, typingRow);
        std::cout << blankLine << '\n' << std::string(refusalWidth, ' ');
        setConsoleCursorPosition(0, typingRow + 1);
        setConsoleAttribute(attribute::cyan);
        std::cout << text[inRange ? messageEntry::widthTooLarge : messageEntry::widthRefused];
        narrate(text[inRange ? messageEntry::widthTooLarge : messageEntry::widthRefused] + ' ' +
                text[textEntry::widthPrompt]);
        setConsoleCursorPosition(0, typingRow);
    }
    setConsoleCursorPosition(0, typingRow + 1);
    std::cout << std::string(refusalWidth, ' ');
    setConsoleCursorPosition(0, typingRow + 1);
    std::cout << '\n' << text[textEntry::creatingWorld];
    narrate(text[textEntry::creatingWorld]);
    // Making room for a wide world takes a while before generation starts.
    flushConsole();
}

} // namespace

NameProbe checkWorldNameCharacters(const std::string& worldName) {
    NameProbe probe;
    // A name probed before holds nothing once another is typed.
    releaseReservedWorldName();
    // A new name also may not hide characters or be a device's on Windows.
    if (!worldNameStaysInSavesFolder(worldName) || worldNameHasHiddenCharacters(worldName) ||
        worldNameIsDevice(worldName))
        probe.outcome = NameProbe::Outcome::InvalidCharacters;
    return probe;
}

NameProbe probeWorldName(const std::string& worldName) {
    NameProbe probe = checkWorldNameCharacters(worldName);
    if (probe.outcome != NameProbe::Outcome::Accepted) return probe;
    const auto refuse = [&](std::string reason) {
        probe.outcome = NameProbe::Outcome::Refused;
        probe.reason = std::move(reason);
        return probe;
    };
    // The lock first: two copies that both find the name free must not both
    // take it, so the checks below are made under it and it is kept.
    WorldLock lock;
    // (A name whose lock a killed game's autosave still holds is a world
    // being saved: waited for, it is then a saved world's name.)
    const LockAttempt locked =
        lockWorldOnceFinished(worldName, lock, [] { sleepMilliseconds(finishingLookMs); });
    if (locked.state == LockAttempt::State::OpenElsewhere) {
        probe.outcome = NameProbe::Outcome::OpenElsewhere;
        return probe;
    }
    if (!locked) return refuse(locked.reason);
    const std::string path = saveFilePath(worldName);
    // Another tab of the page may have saved a world of this name since.
    refreshStoredFile(path);
    // An existing save is never opened here (a FIFO would block an open), and
    // never replaced: a new world of a saved world's name would overwrite it.
    const FileStatus existing = fileStatus(path);
    if (existing.error != 0) return refuse(systemErrorText(existing.error));
    if (existing.kind == FileKind::Folder) return refuse(systemErrorText(EISDIR));
    if (existing.kind != FileKind::Missing && existing.kind != FileKind::Regular)
        return refuse(systemErrorText(EEXIST));
    // A listed world whose file has gone is still the player's world, and so
    // is one never saved whose journal holds its play.
    if ((existing.kind == FileKind::Regular && existing.size > 0) || savesListContains(worldName) ||
        journalOfNeverSavedWorld(worldName)) {
        probe.outcome = NameProbe::Outcome::Taken;
        return probe;
    }
    if (existing.kind == FileKind::Missing) {
        if (const int error = createNewFile(path); error != 0) return refuse(systemErrorText(error));
        probe.created = true;
    }
    reserveWorldName(worldName, std::move(lock));
    return probe;
}

std::uint32_t seedFromText(const std::string& seedText) {
    std::istringstream in(seedText);
    // A failed extraction leaves 0; a number too large gives the largest seed.
    unsigned int value = 0;
    in >> value;
    return value;
}

void createWorldMenu(std::string& worldName, const TextTable& text, std::uint32_t& actualseed, int& Xsize) {
    clearConsole();
    showConsoleCursor();
    const std::time_t currentTime = std::time(nullptr);
    const pid_t processId = getpid();
    askForName(worldName, text);
    askForSeed(actualseed, text, currentTime, processId);
    askForWidth(Xsize, text);
}
