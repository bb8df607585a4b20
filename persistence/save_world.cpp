#include "persistence/save_world.h"

#include "console/console.h"
#include "console/loading_screen.h"
#include "core/blocks.h"
#include "persistence/row_blocks.h"
#include "persistence/saves_list.h"

#include <algorithm>
#include <charconv>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

void appendNumber(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
    out += ' ';
}

void appendGridRow(std::string& out, const BlockId* row, int Xsize) {
    for (int x = 0; x < Xsize;) {
        const BlockId id = row[x];
        appendNumber(out, id);
        if (id == worldBorderId || id == bedrockId) {
            ++x;
            continue;
        }
        int blockCount = 1;
        while (x + blockCount < Xsize && row[x + blockCount] == id) ++blockCount;
        appendNumber(out, blockCount);
        x += blockCount;
    }
    out += "-1000\n";
}

void appendSlot(std::string& out, const InventorySlot& slot) {
    // A token cannot be blank, so the blank glyph has a stand-in.
    const std::string& glyph = slot.displayStruct == "  " ? std::string("JB") : slot.displayStruct;
    out += std::to_string(slot.itemID) + ' ' + std::to_string(slot.itemCount) + ' ' +
           (slot.stackable ? '1' : '0') + ' ' + std::to_string(slot.displayColor) + ' ' + glyph + "\n\n";
}

void appendBiomeRuns(std::string& out, const std::int16_t* biomeMap, int Xsize) {
    for (int x = 1; x <= Xsize - 2;) {
        const std::int16_t id = biomeMap[x];
        int count = 1;
        while (x + count <= Xsize - 1 && biomeMap[x + count] == id) ++count;
        appendNumber(out, id);
        appendNumber(out, count);
        x += count;
    }
}

bool writeAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void showSaveFailure(const std::string& error) {
    clearConsole();
    setConsoleAttribute(0x0C);
    std::cout << "          The world could not be saved: " << error << '\n'
              << "          The previous save is unchanged. Press any key.";
    setConsoleAttribute(0x0B);
    if (terminationRequested()) return;
    try {
        readKey();
    } catch (const TerminationRequest&) {
        // The program is ending; the caller sees the request.
    }
}

} // namespace

bool replaceFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, contents) && fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool saveWorld(Map map, const TextTable& text, std::string worldName, int Xsize, int PosX, int PosY,
               InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::string worldDirectory,
               int wasdmode, std::uint32_t seed, int chosenSlot, int mineSpeed,
               const std::int16_t* biomeMap) {
    setConsoleAttribute(0x0B);
    std::string contents = std::to_string(Xsize) + '\n';
    contents.reserve(static_cast<std::size_t>(Xsize) * 16 + 4096);
    int shownProgress = -1;
    std::vector<BlockId> rows;
    for (int top = 0; top < Ysize; top += rowBlockHeight) {
        const int count = std::min(rowBlockHeight, Ysize - top);
        copyRowsOut(map, Xsize, top, count, rows);
        for (int r = 0; r < count; ++r) {
            appendGridRow(contents, rows.data() + static_cast<std::size_t>(r) * Xsize, Xsize);
            const int progress = (top + r) / 3;
            if (progress != shownProgress) {
                loadingScreen(loadMap, reScreen, "  " + text[13]);
                shownProgress = progress;
            }
        }
    }
    contents += '\n';
    contents += std::to_string(PosX) + ' ' + std::to_string(PosY) + "\n\n";
    for (const InventorySlot& slot : Inventory) appendSlot(contents, slot);
    contents += std::to_string(seed) + '\n' + std::to_string(wasdmode) + '\n' + std::to_string(chosenSlot) +
                '\n' + std::to_string(mineSpeed) + "\n\n";
    appendBiomeRuns(contents, biomeMap, Xsize);

    std::string error;
    if (!replaceFileAtomically(worldDirectory, contents, error)) {
        showSaveFailure(error);
        return false;
    }
    // Listed only once its file exists, so the list never offers a world
    // that cannot be loaded.
    if (!savesListContains(worldName) && !appendToSavesList(worldName)) {
        showSaveFailure("the saves list could not be written");
        return false;
    }
    clearConsole();
    std::cout << std::string(10, ' ') << text[14];
    sleepMilliseconds(1000);
    return true;
}
