// In the browser the player's data directory is the folder the page keeps in
// the browser's storage (mounted by web/vorndale-page.js), and the language
// and tree files come packed with the game under /game.
#include "core/data_paths.h"

#include <cstdlib>
#include <unistd.h>

std::string playerDataDirectory() {
    if (const char* chosen = std::getenv("VORNDALE_DATA_DIR"); chosen && *chosen) return chosen;
    return "/vorndale";
}

bool enterFolder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

std::string absolutePath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string absolute = resolved ? resolved : path;
    std::free(resolved);
    return absolute;
}

std::string executablePath() {
    return "/game/vorndale";
}
