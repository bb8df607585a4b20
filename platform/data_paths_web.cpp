// In the browser the player's data directory is the folder the page keeps in
// the browser's storage (mounted by web/vorndale-page.js), and the language
// and tree files come packed with the game under /game.
#include "platform/data_paths.h"

#include <cstdlib>

std::string playerDataDirectory() {
    if (const char* chosen = std::getenv("VORNDALE_DATA_DIR"); chosen && *chosen) return chosen;
    return "/vorndale";
}

std::string executablePath() {
    return "/game/vorndale";
}
