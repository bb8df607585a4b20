#include "persistence/save_world.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/loading_screen.h"
#include "console/screen_reader.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "persistence/content_hash.h"
#include "persistence/grid_encoder.h"
#include "persistence/row_blocks.h"
#include "persistence/saves_list.h"
#include "persistence/world_names.h"
#include "platform/file_room.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include <iostream>
#include <vector>

namespace {

void appendSlot(std::string& out, const InventorySlot& slot) {
    // A token cannot be blank, so the blank glyph has a stand-in.
    const std::string& glyph = slot.displayStruct == "  " ? std::string("JB") : slot.displayStruct;
    out += std::to_string(slot.itemID) + ' ' + std::to_string(slot.itemCount) + ' ' +
           (slot.stackable ? '1' : '0') + ' ' + std::to_string(slot.displayColor) + ' ' + glyph;
    out += textLineEnding();
    out += textLineEnding();
}

// Rows are written out whenever this much has been formatted.
constexpr std::size_t flushBytes = saveFlushBytes;
// Room asked for in the file, so that it rarely grows in steps where that
// costs (the browser's files in memory): a generated world's save takes some
// 71 bytes a column.
constexpr std::size_t expectedSaveBytesPerColumn = 72;

// `shown` (if any) is called once the player can read it.
void showSaveProblem(const std::string& firstLine, const std::string& secondLine,
                     const std::function<void()>& shown = {}) {
    clearConsole();
    setConsoleAttribute(attribute::red);
    std::cout << std::string(10, ' ') << firstLine << '\n' << std::string(10, ' ') << secondLine;
    setConsoleAttribute(attribute::cyan);
    flushConsole();
    if (shown) shown();
    if (terminationRequested()) return;
    try {
        readKey();
    } catch (const TerminationRequest&) {
        // The program is ending; the caller sees the request.
    }
}

// Writes the save file; on failure the reason is in file.error. `progress`
// (if any) is called for the first row and every third row after it. What
// is written goes into `written` too, which names the save.
bool writeSaveFile(AtomicFile& file, ContentHash& written, Map map, int Xsize, int PosX, int PosY,
                   const InventorySlots& Inventory, int wasdmode, std::uint32_t seed, int chosenSlot,
                   int mineSpeed, const std::int16_t* biomeMap, const std::function<void()>& progress) {
    const auto write = [&](std::string_view bytes) {
        written.update(bytes);
        return writeAtomicFile(file, bytes);
    };
    std::string out;
    out.reserve(2 * flushBytes);
    // Lines end as the system's text files do; readers take either ending.
    const std::string_view lineEnd = textLineEnding();
    out += std::to_string(Xsize);
    out += lineEnd;
    bool flushed = false;
    const auto flush = [&] {
        if (!write(out)) return false;
        out.clear();
        if (!flushed) reserveFileRoom(file.fd, expectedSaveBytesPerColumn * static_cast<std::size_t>(Xsize));
        flushed = true;
        return true;
    };
    int shownProgress = -1;
    const std::function<void(int)> rowDone = [&](int y) {
        const int shown = y / 3;
        if (shown != shownProgress) {
            if (progress) progress();
            shownProgress = shown;
        }
    };
    const bool gridWritten =
        encodeGrid(map, Xsize, lineEnd, gridEncoderThreads(), true, [&](int y, std::string_view text) {
            out += text;
            if (out.size() >= flushBytes && !flush()) return false;
            rowDone(y);
            return true;
        });
    if (!gridWritten) return false;
    out += lineEnd;
    out += std::to_string(PosX) + ' ' + std::to_string(PosY);
    out += lineEnd;
    out += lineEnd;
    for (const InventorySlot& slot : Inventory) appendSlot(out, slot);
    for (const long long setting : {static_cast<long long>(seed), static_cast<long long>(wasdmode),
                                    static_cast<long long>(chosenSlot), static_cast<long long>(mineSpeed)}) {
        out += std::to_string(setting);
        out += lineEnd;
    }
    out += lineEnd;
    for (int x = 1; x <= Xsize - 2;) {
        const std::int16_t id = biomeMap[x];
        int runLength = 1;
        while (x + runLength <= Xsize - 1 && biomeMap[x + runLength] == id) ++runLength;
        appendToken(out, id);
        appendToken(out, runLength);
        x += runLength;
        if (out.size() >= flushBytes && !flush()) return false;
    }
    return write(out) && commitAtomicFile(file);
}

// The save file, written whole or not at all. Lack of memory is a failed
// save like a full disk: the old file stays and the temporary one goes.
bool writeWorldFile(AtomicFile& file, const std::string& worldDirectory, Map map, int Xsize, int PosX,
                    int PosY, const InventorySlots& Inventory, int wasdmode, std::uint32_t seed,
                    int chosenSlot, int mineSpeed, const std::int16_t* biomeMap,
                    const std::function<void()>& progress, const BeforeReplace& beforeReplace) {
    // The open world's journal of keys learns which save it continues before
    // the save is in place, so no moment leaves the two apart.
    ContentHash hash;
    if (beforeReplace)
        file.beforeReplace = [&beforeReplace, &hash] { return beforeReplace(hash.identity()); };
    bool written = false;
    try {
        written = beginAtomicFile(file, worldDirectory) &&
                  writeSaveFile(file, hash, map, Xsize, PosX, PosY, Inventory, wasdmode, seed, chosenSlot,
                                mineSpeed, biomeMap, progress);
    } catch (const std::bad_alloc&) {
        file.error = std::strerror(ENOMEM);
    }
    if (!written) abandonAtomicFile(file);
    return written;
}

} // namespace

SaveOutcome saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
                      InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
                      int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed,
                      const std::int16_t* biomeMap) {
    return saveWorld(map, text, std::move(worldName), Xsize, PosX, PosY, Inventory, loadMap, reScreen,
                     std::move(worldDirectory), wasdmode, seed, chosenSlot, mineSpeed, biomeMap, {});
}

SaveOutcome saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
                      InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
                      int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed,
                      const std::int16_t* biomeMap, const BeforeReplace& beforeReplace) {
    setConsoleAttribute(attribute::cyan);
    SaveOutcome outcome;
    // The path is made from the name; a name that could lead out of Saves/
    // (only an edited saves list holds one) is never written.
    if (!playableWorldName(worldName) || worldDirectory != saveFilePath(worldName)) {
        outcome.failure = "the world name \"" + worldName + "\" cannot be used for a save file";
        showSaveProblem(text[messageEntry::saveFailed] + ' ' + text[messageEntry::nameNotAFile],
                        text[messageEntry::nothingWritten]);
        return outcome;
    }
    AtomicFile file;
    // The old save's space is freed once the player has been told.
    file.keepReplaced = true;
    if (!writeWorldFile(
            file, worldDirectory, map, Xsize, PosX, PosY, Inventory, wasdmode, seed, chosenSlot, mineSpeed,
            biomeMap, [&] { loadingScreen(loadMap, reScreen, "  " + text[textEntry::savingTheWorld]); },
            beforeReplace)) {
        outcome.failure = "the world \"" + worldName + "\" could not be saved to " + worldDirectory + ": " +
                          file.error + "; the previous save is unchanged";
        showSaveProblem(text[messageEntry::saveFailed] + ' ' + file.error,
                        text[messageEntry::previousSaveKept]);
        return outcome;
    }
    return announceSaved(text, worldName, worldDirectory, [&file] { releaseReplacedFile(file); });
}

SaveOutcome announceSaved(const TextTable& text, const std::string& worldName,
                          const std::string& worldDirectory, const std::function<void()>& shown) {
    SaveOutcome outcome;
    outcome.worldWritten = true;
    // Listed only once its file exists, so the list never offers a world
    // that cannot be loaded.
    std::string error;
    if (!savesListContains(worldName) && !addToSavesList({worldName}, error)) {
        outcome.failure = "the world \"" + worldName + "\" was saved to " + worldDirectory +
                          ", but the saves list could not be written: " + error +
                          "; the world will be listed again at the next start";
        showSaveProblem(text[messageEntry::listNotWritten] + ' ' + error,
                        text[messageEntry::listedAtNextStart], shown);
        return outcome;
    }
    outcome.listed = true;
    clearConsole();
    std::cout << std::string(10, ' ') << text[textEntry::worldSaved];
    narrate(text[textEntry::worldSaved]);
    flushConsole();
    if (shown) shown();
    sleepMilliseconds(1000);
    return outcome;
}

std::string saveWorldQuietly(Map map, const std::string& worldName, int Xsize, int PosX, int PosY,
                             const InventorySlots& Inventory, const std::string& worldDirectory, int wasdmode,
                             std::uint32_t seed, int chosenSlot, int mineSpeed, const std::int16_t* biomeMap,
                             const BeforeReplace& beforeReplace, const std::function<void()>& progress,
                             std::string* replaced) {
    if (!playableWorldName(worldName) || worldDirectory != saveFilePath(worldName))
        return "\"" + worldName + "\": " + std::strerror(EINVAL);
    AtomicFile file;
    file.keepReplaced = replaced != nullptr;
    if (!writeWorldFile(file, worldDirectory, map, Xsize, PosX, PosY, Inventory, wasdmode, seed, chosenSlot,
                        mineSpeed, biomeMap, progress, beforeReplace))
        return file.error;
    if (replaced) *replaced = file.replaced;
    std::string error;
    try {
        if (!addToSavesList({worldName}, error)) return error;
    } catch (const std::bad_alloc&) {
        return std::strerror(ENOMEM);
    }
    return {};
}

std::string saveWorldTo(const std::string& path, Map map, int Xsize, int PosX, int PosY,
                        const InventorySlots& Inventory, int wasdmode, std::uint32_t seed, int chosenSlot,
                        int mineSpeed, const std::int16_t* biomeMap, SaveIdentity& written) {
    AtomicFile file;
    const BeforeReplace note = [&written](const SaveIdentity& identity) {
        written = identity;
        return std::string();
    };
    if (!writeWorldFile(file, path, map, Xsize, PosX, PosY, Inventory, wasdmode, seed, chosenSlot, mineSpeed,
                        biomeMap, {}, note))
        return file.error;
    return {};
}
