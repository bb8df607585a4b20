#include "core/text_table.h"

#include "core/data_paths.h"

#include <fstream>
#include <utility>

namespace {

const std::pair<int, const char*> englishMessages[] = {
    {messageEntry::widthRefused, "the world width must be a number from 3 to 1000000"},
    {messageEntry::loadFailed, "This world could not be loaded. Press any key."},
    {messageEntry::saveFailed, "The world could not be saved:"},
    {messageEntry::previousSaveKept, "The previous save is unchanged. Press any key."},
    {messageEntry::inventoryFull, "inventory full"},
    {messageEntry::listNotWritten, "The world was saved, but the saves list could not be written:"},
    {messageEntry::listedAtNextStart, "The world will be listed again at the next start. Press any key."},
    {messageEntry::nameNotAFile, "its name cannot be used for a file"},
    {messageEntry::nothingWritten, "No file was written. Press any key."},
    {messageEntry::terminalTooSmall, "Terminal too small, needs"},
    {messageEntry::smallerViewDistance, "or a smaller view distance"},
    {messageEntry::widthTooLarge, "a world this wide does not fit in this computer's memory"},
    {messageEntry::worldTooLarge, "This world is too large for this computer's memory. Press any key."},
};

} // namespace

void loadLanguagefile(TextTable& text, std::string language) {
    std::ifstream file(findGameDataFile("Languages/" + language + ".txt"));
    for (std::string& entry : text) {
        // std::getline empties its target before it reads, but not once the
        // stream has failed: so the first read past the end of a file whose
        // last line ends with a line break yields an empty entry, and every
        // later entry (or all of them, when the file is missing) keeps what it
        // held before.
        if (!std::getline(file, entry)) continue;
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    }
    for (const auto& [entry, english] : englishMessages)
        if (text[static_cast<std::size_t>(entry)].empty()) text[static_cast<std::size_t>(entry)] = english;
}
