#include "platform/stored_files.h"

std::string storeReplacement(const std::string&, const std::string&) {
    // The synced temporary file is on the disk already; the rename that
    // follows is what puts it in place.
    return {};
}

void refreshStoredFile(const std::string&) {
    // Every copy of the game reads the same disk.
}
