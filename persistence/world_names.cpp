#include "persistence/world_names.h"

#include "console/text_width.h"
#include "persistence/journal.h"
#include "platform/files.h"
#include "platform/page.h"

bool worldNameStaysInSavesFolder(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Judged by character, not by byte: "À" is the bytes C3 80, and 80 alone would pass for a C1
    // control.
    const std::optional<std::u32string> characters = decodeUtf8(name);
    if (!characters) return false;
    for (const char32_t ch : *characters) {
        // C1 controls too: a terminal may act on them.
        if (ch == U'/' || ch == U'\\' || ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return false;
    }
    return fileNameAllowedHere(name);
}

bool worldNameFits(const std::string& name) {
    if (name.size() > maxWorldNameBytes) return false;
    const std::optional<int> columns = displayWidth(name);
    // A name that is not UTF-8 is measured in bytes, as it is shown byte by byte.
    return (columns ? *columns : static_cast<int>(name.size())) <= maxWorldNameColumns;
}

bool newWorldNameFits(const std::string& name) {
    return name.size() <= maxNewWorldNameBytes;
}

bool playableWorldName(const std::string& name) {
    return worldNameFits(name) && worldNameStaysInSavesFolder(name);
}

bool worldNameHasHiddenCharacters(const std::string& name) {
    const std::optional<std::u32string> characters = decodeUtf8(name);
    // False here does not mean the name is valid: worldNameStaysInSavesFolder is what refuses
    // broken UTF-8.
    if (!characters) return false;
    for (const char32_t ch : *characters)
        if ((ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
            (ch >= 0x2060 && ch <= 0x2069) || ch == 0xFEFF)
            return true;
    return false;
}

bool worldNameIsDevice(const std::string& name) {
    return windowsDeviceName(name);
}

std::string saveFilePath(const std::string& worldName) {
    // Joins the name as it stands, so it must have passed worldNameStaysInSavesFolder before.
    return "Saves/" + worldName + ".txtsave";
}

int uploadNameProblem(const std::string& name, const char* journal) {
    if (!worldNameStaysInSavesFolder(name) || worldNameHasHiddenCharacters(name)) return 1;
    if (worldNameIsDevice(name)) return 4;
    if (!newWorldNameFits(name)) return 2;
    // A world never saved yet, whose journal holds its play.
    if (journal && isJournalOfNeverSavedWorld(journal, name)) return 3;
    return 0;
}
