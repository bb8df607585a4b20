/*
 * Works out where the player's data lives and where shipped files are found, and makes missing
 * folders. The search list is one static vector: setGameDataFolders replaces it and
 * findGameDataFile walks it in order. Until it is set, a lookup gives back the relative path it
 * was handed.
 */
#include "core/data_paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Configuration made once at start-up, like the seed of the random generator.
std::vector<std::string>& searchFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A bare name gives "." and "/usr" gives "/", so the result is not empty.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

} // namespace

std::string playerDataDirectory() {
    if (const char* chosen = std::getenv("VORNDALE_DATA_DIR"); chosen && *chosen) return chosen;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/vorndale";
    return homeDirectory() + "/.local/share/vorndale";
}

// The order decides: a file in the data directory hides a shipped one. /usr/bin/vorndale adds
// /usr/bin, then /usr/share/vorndale.
std::vector<std::string> gameDataFolders(const std::string& dataDirectory, const std::string& executable) {
    std::vector<std::string> folders{dataDirectory};
    const std::string binFolder = parentOf(executable);
    folders.push_back(binFolder);
    folders.push_back(parentOf(binFolder) + "/share/vorndale");
    return folders;
}

void setGameDataFolders(std::vector<std::string> folders) {
    searchFolders() = std::move(folders);
}

std::string findGameDataFile(const std::string& relativePath) {
    for (const std::string& folder : searchFolders()) {
        const std::string path = folder + "/" + relativePath;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return relativePath;
}

bool makeDirectories(const std::string& path) {
    if (path.empty() || isDirectory(path)) return !path.empty();
    const std::string parent = parentOf(path);
    // Parents first, by recursion, since mkdir makes one level only.
    if (parent != path && !isDirectory(parent) && !makeDirectories(parent)) return false;
    // EEXIST counts as made: for "a/b/" the recursion has already created a/b.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}
