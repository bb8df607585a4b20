#include "persistence/saves_list.h"

#include "persistence/atomic_file.h"
#include "persistence/load_world.h"
#include "persistence/world_names.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace {

// The list's bytes as they stand; empty when there is no list or it is not a
// regular file.
std::string readSavesListBytes() {
    std::string bytes;
    const int fd = openRegularFile(savesListPath);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    return bytes;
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

std::vector<std::string> readSavesList() {
    return namesIn(readSavesListBytes());
}

bool savesListContains(const std::string& worldName) {
    const std::vector<std::string> names = readSavesList();
    return std::find(names.begin(), names.end(), worldName) != names.end();
}

bool addToSavesList(const std::vector<std::string>& worldNames, std::string& error) {
    std::string bytes = readSavesListBytes();
    for (const std::string& name : worldNames) bytes += '\n' + name;
    return replaceFileAtomically(savesListPath, bytes, error);
}

std::vector<std::string> relistUnlistedSaves() {
    const std::string extension = ".txtsave";
    const std::vector<std::string> listed = readSavesList();
    std::vector<std::string> unlisted;
    DIR* folder = opendir("Saves");
    if (!folder) return unlisted;
    while (const dirent* entry = readdir(folder)) {
        const std::string file = entry->d_name;
        if (file.size() <= extension.size() || !file.ends_with(extension)) continue;
        const std::string name = file.substr(0, file.size() - extension.size());
        if (!playableWorldName(name) || std::find(listed.begin(), listed.end(), name) != listed.end())
            continue;
        // The new world dialog leaves an empty file until the first save;
        // only a file that starts like a save holds a world.
        if (readSaveWidth(saveFilePath(name))) unlisted.push_back(name);
    }
    closedir(folder);
    std::sort(unlisted.begin(), unlisted.end());
    std::string error;
    if (unlisted.empty() || !addToSavesList(unlisted, error)) return {};
    return unlisted;
}
