/*
 * Works out the data directory from the environment, then from the user's home, and finds the
 * executable through the /proc link. A variable that is set but empty counts as unset.
 */
#include "platform/data_paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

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

std::string executablePath() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string(".");
}
