#include "persistence/saves_list.h"

#include "console/console.h"
#include "console/screen_model.h"
#include "console/text_width.h"
#include "persistence/journal.h"
#include "persistence/load_world.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/files.h"
#include "platform/stored_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

// The list's bytes as they stand; empty when there is no list or it is not a
// regular file.
std::string readSavesListBytes(const std::string& path = savesListPath) {
    return readRegularFile(path, std::numeric_limits<std::size_t>::max()).value_or(std::string());
}

// The same where the list is about to be replaced: nothing (and the reason)
// when a list stands there that cannot be read, since replacing it would
// drop every name it holds.
std::optional<std::string> readSavesListToReplace(std::string& error) {
    if (fileStatus(savesListPath, false).kind == FileKind::Missing) return std::string();
    const int fd = openRegularFile(savesListPath);
    std::string bytes;
    long got = fd < 0 ? -1 : 0;
    char buffer[65536];
    while (fd >= 0 && (got = readFromFile(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    const int readError = errno;
    if (fd >= 0) closeFile(fd);
    if (got < 0) {
        error = "the saves list cannot be read: " + systemErrorText(readError);
        return std::nullopt;
    }
    return bytes;
}

// Whether the list holds this world (on Windows, in any letter case: they
// share a save file).
bool containsName(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& listed) { return sameFileName(listed, name); });
}

std::vector<std::string> namesIn(const std::string& bytes) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string name = bytes.substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

} // namespace

std::vector<std::string> readSavesList(const std::string& path) {
    // Another tab of the page may have listed a world since.
    refreshStoredFile(path);
    return namesIn(readSavesListBytes(path));
}

bool savesListContains(const std::string& worldName) {
    const std::vector<std::string> names = readSavesList();
    return containsName(names, worldName);
}

bool addToSavesList(const std::vector<std::string>& worldNames, std::string& error) {
    // Another copy of the game may have listed a world since this one read
    // the list: it is read again under the lock, and only what is missing is
    // added.
    SavesListLock lock;
    if (!lock.acquire(error)) return false;
    refreshStoredFile(savesListPath);
    std::optional<std::string> readable = readSavesListToReplace(error);
    if (!readable) return false;
    std::string bytes = std::move(*readable);
    std::vector<std::string> names = namesIn(bytes);
    bool added = false;
    for (const std::string& name : worldNames) {
        if (containsName(names, name)) continue;
        bytes += textLineEnding();
        bytes += name;
        names.push_back(name);
        added = true;
    }
    return !added || replaceFileAtomically(savesListPath, bytes, error);
}

namespace {

// Save files directly in `folder` whose names the game can play, sorted.
std::vector<std::string> worldsIn(const std::string& folder) {
    const std::string extension = ".txtsave";
    std::vector<std::string> names;
    for (const std::string& file : folderEntries(folder)) {
        if (file.size() <= extension.size() || !file.ends_with(extension)) continue;
        const std::string name = file.substr(0, file.size() - extension.size());
        if (playableWorldName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file that holds a world, by the rule the start-up recovery uses; a
// link (dangling or not), a folder or an empty file is not one.
bool holdsWorld(const std::string& path) {
    return fileStatus(path, false).kind == FileKind::Regular && readSaveWidth(path).has_value();
}

bool sameBytes(const std::string& a, const std::string& b) {
    const int first = openRegularFile(a);
    const int second = openRegularFile(b);
    bool same = first >= 0 && second >= 0;
    std::vector<char> left(65536);
    std::vector<char> right(65536);
    while (same) {
        const long got = readFromFile(first, left.data(), left.size());
        if (got < 0) {
            same = false;
            break;
        }
        long have = 0;
        while (have < got) {
            const long more = readFromFile(second, right.data() + have, static_cast<std::size_t>(got - have));
            if (more <= 0) break;
            have += more;
        }
        same = have == got && std::equal(left.begin(), left.begin() + got, right.begin());
        if (got == 0) {
            char extra = 0;
            same = same && readFromFile(second, &extra, 1) == 0;
            break;
        }
    }
    if (first >= 0) closeFile(first);
    if (second >= 0) closeFile(second);
    return same;
}

// Whether the bytes of `path` stand in Saves/ already: a copy an earlier
// start made and could not remove the source of.
bool alreadyInSaves(const std::string& path) {
    const FileStatus source = fileStatus(path);
    if (source.kind != FileKind::Regular) return false;
    for (const std::string& file : folderEntries("Saves")) {
        if (!file.ends_with(".txtsave")) continue;
        const std::string candidate = "Saves/" + file;
        const FileStatus here = fileStatus(candidate);
        if (here.kind == FileKind::Regular && here.size == source.size && sameBytes(path, candidate))
            return true;
    }
    return false;
}

// The name shortened, a whole character at a time, to `columns` columns.
std::string shortenedName(const std::string& name, int columns) {
    const std::optional<std::u32string> characters = decodeUtf8(name);
    if (!characters) return name.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
    std::string shortened;
    int used = 0;
    for (const char32_t ch : *characters) {
        used += characterWidth(ch);
        if (used > columns) break;
        shortened += encodeUtf8(ch);
    }
    return shortened;
}

// "name (2)", "name (3)" and so on, the name shortened so that the whole
// still fits the world list's frame.
std::string numberedName(const std::string& name, int number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    return shortenedName(name, maxWorldNameColumns - static_cast<int>(suffix.size())) + suffix;
}

// The file copied whole (an atomic new file), then the source removed if it
// can be; false leaves the target as it was. A termination request stops
// the copy and removes what was written of it.
bool moveFile(const std::string& from, const std::string& to) {
    if (renameFile(from, to)) return true;
    // Another file system, or a folder the game may not change: a copy.
    const int fd = openRegularFile(from);
    if (fd < 0) return false;
    AtomicFile copy;
    bool ok = beginAtomicFile(copy, to);
    char buffer[65536];
    for (long got = 0; ok && (got = readFromFile(fd, buffer, sizeof buffer)) != 0;) {
        checkForTermination();
        ok = got > 0 && !terminationRequested() &&
             writeAtomicFile(copy, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    closeFile(fd);
    ok = ok && commitAtomicFile(copy);
    if (!ok) {
        abandonAtomicFile(copy);
        return false;
    }
    // A source that cannot be removed stays; its bytes are found here at the
    // next start, and it is not copied again.
    removeFile(from);
    return true;
}

} // namespace

std::vector<std::string> relistUnlistedSaves() {
    // Names that cannot be read are not missing: a list that cannot be read
    // is left as it is.
    std::string error;
    const std::optional<std::string> bytes = readSavesListToReplace(error);
    if (!bytes) return {};
    const std::vector<std::string> listed = namesIn(*bytes);
    std::vector<std::string> unlisted;
    for (const std::string& name : worldsIn("Saves")) {
        if (containsName(listed, name)) continue;
        // The new world dialog leaves an empty file until the first save;
        // only a file that starts like a save holds a world.
        if (readSaveWidth(saveFilePath(name))) unlisted.push_back(name);
    }
    // A world killed before its first save is in its journal only.
    std::vector<std::string> neverSaved;
    for (const std::string& file : storedJournalNames()) {
        const std::string name = file.substr(0, file.size() - std::string_view(".journal").size());
        if (!playableWorldName(name) || containsName(listed, name) || containsName(unlisted, name)) continue;
        if (journalOfNeverSavedWorld(name)) neverSaved.push_back(name);
    }
    std::sort(neverSaved.begin(), neverSaved.end());
    unlisted.insert(unlisted.end(), neverSaved.begin(), neverSaved.end());
    if (unlisted.empty() || !addToSavesList(unlisted, error)) return {};
    return unlisted;
}

std::vector<std::string> moveWorldsFrom(const std::string& oldFolder) {
    std::vector<std::string> moved;
    if (sameFolder(oldFolder, "Saves")) return moved;
    const std::string oldList = oldFolder + "/saveslist";
    std::vector<std::string> files;
    for (const std::string& name : worldsIn(oldFolder))
        if (holdsWorld(oldFolder + "/" + name + ".txtsave")) files.push_back(name);
    if (files.empty()) return moved;
    // The old list's order first, then worlds it did not name.
    std::vector<std::string> order;
    for (const std::string& name : readSavesList(oldList))
        if (std::find(files.begin(), files.end(), name) != files.end() &&
            std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    for (const std::string& name : files)
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);

    std::vector<std::string> taken = readSavesList();
    std::vector<std::string> movedFrom;
    for (const std::string& name : order) {
        // A termination request is taken between worlds: each world is
        // either here or there, never in both places.
        checkForTermination();
        if (terminationRequested()) break;
        const std::string source = oldFolder + "/" + name + ".txtsave";
        if (alreadyInSaves(source)) {
            removeFile(source);
            movedFrom.push_back(name);
            continue;
        }
        std::string target = name;
        for (int n = 2;
             fileStatus(saveFilePath(target), false).kind != FileKind::Missing || containsName(taken, target);
             ++n)
            target = numberedName(name, n);
        if (!playableWorldName(target) || !moveFile(source, saveFilePath(target))) continue;
        taken.push_back(target);
        moved.push_back(target);
        movedFrom.push_back(name);
    }
    std::string error;
    addToSavesList(moved, error);
    // What stays behind is still listed there; what moved is not.
    std::string rest;
    for (const std::string& name : readSavesList(oldList))
        if (std::find(movedFrom.begin(), movedFrom.end(), name) == movedFrom.end()) {
            rest += textLineEnding();
            rest += name;
        }
    if (rest.empty()) {
        removeFile(oldList);
        removeFolder(oldFolder);
    } else {
        replaceFileAtomically(oldList, rest, error);
    }
    return moved;
}
