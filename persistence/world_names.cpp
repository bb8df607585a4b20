#include "persistence/world_names.h"

bool worldNameStaysInSavesFolder(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool playableWorldName(const std::string& name) {
    return name.size() <= maxWorldNameBytes && worldNameStaysInSavesFolder(name);
}

std::string saveFilePath(const std::string& worldName) {
    return "Saves/" + worldName + ".txtsave";
}
