#include "core/text_table.h"

#include "platform/data_paths.h"
#include "platform/files.h"

#include <sstream>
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
    {messageEntry::nameTaken, "a saved world has this name already"},
    {messageEntry::nameRefused, "the world name cannot be used:"},
    {messageEntry::nameOpenElsewhere, "a world of this name is open in another window"},
    {messageEntry::worldOpenElsewhere, "This world is open in another window."},
    {messageEntry::autosaveFailed, "Autosave failed:"},
    {messageEntry::loadOutOfMemory, "There is not enough memory to load this world. Press any key."},
    {messageEntry::worldsMovedFrom, "These worlds were moved here from"},
    {messageEntry::pressAnyKey, "Press any key."},
    {messageEntry::terminalHas, "has"},
    {messageEntry::nameCannotBePlayed,
     "This name is too long or cannot be a file name, so it cannot be played."},
    {messageEntry::helpHint, "? help"},
    {messageEntry::helpTitle, "Vorndale: how to play"},
    {messageEntry::helpKeysOfPlay, "Keys of play"},
    {messageEntry::helpLeftRight, "left, right (by action mode)"},
    {messageEntry::helpUp, "up: jump, swim up"},
    {messageEntry::helpDown, "down: dive, drop down"},
    {messageEntry::helpModes, "next, previous action mode"},
    {messageEntry::helpInventory, "inventory"},
    {messageEntry::helpScreenshot, "screenshot view, a wider area"},
    {messageEntry::helpTeleport, "teleport: type a column and a row"},
    {messageEntry::helpGive, "99 items of a typed id"},
    {messageEntry::helpThisHelp, "this help"},
    {messageEntry::helpLeave, "save the world and leave"},
    {messageEntry::helpActionModes, "Action modes"},
    {messageEntry::helpWalking,
     "a d walk, step up one block or pass through a wall one block thick; w jumps, swims up; s dives in "
     "water"},
    {messageEntry::helpMining, "a d w s mine the block on that side; where there is none, they move"},
    {messageEntry::helpBuilding,
     "a d place the chosen block in the empty cell beside you when a solid block is behind that cell, "
     "otherwise walk; w places above you under a ceiling; s places below you"},
    {messageEntry::nameAir, "Air"},
    {messageEntry::nameWater, "Water"},
    {messageEntry::nameBedrock, "Bedrock"},
    {messageEntry::nameWorldBorder, "World border"},
    {messageEntry::nameGrassTuft, "Grass tuft"},
    {messageEntry::nameDeadGrassTuft, "Dead grass"},
    {messageEntry::nameCactusFlower, "Cactus flower"},
    {messageEntry::nameDoubleCross, "Frame cross"},
    {messageEntry::nameDoubleTeeUp, "Frame tee, up"},
    {messageEntry::nameDoubleTeeDown, "Frame tee, down"},
    {messageEntry::nameSingleCross, "Thin cross"},
    {messageEntry::helpInInventory, "Inventory (E): K L choose the slot to build from, E closes it."},
    {messageEntry::helpInScreenshot, "Screenshot view (Z): Z returns to play; other keys wait."},
    {messageEntry::helpBlocks, "Blocks"},
    {messageEntry::helpGoBack, "Press any key to go back."},
    {messageEntry::helpScroll, "W S: more"},
    {messageEntry::worldCannotBeOpened, "This world cannot be opened:"},
    {messageEntry::journalNotSaved, "The world was not saved when the game last ended."},
    {messageEntry::journalRecovered, "Keys of play recovered from the journal:"},
    {messageEntry::journalSavedWithThem, "The world is saved with them. Press any key."},
    {messageEntry::journalDamagedEnd,
     "The end of the journal was damaged; the keys before it were recovered."},
    {messageEntry::journalRestKept, "The rest of the journal could not be replayed and was kept as"},
    {messageEntry::journalSetAside,
     "This world's journal of keys does not belong to its save and was not used. It was kept as"},
    {messageEntry::journalFailed, "The journal of keys cannot be written:"},
    {messageEntry::journalReplayedTwice, "This world's journal of keys was replayed twice and neither replay "
                                         "finished, so it was not used a third "
                                         "time. It was kept as"},
    {messageEntry::journalIsFolder,
     "This world's journal of keys is a folder, not a file, and was not used. It was kept as"},
    {messageEntry::journalIsSpecialFile,
     "This world's journal of keys is a special file (a FIFO, a socket or a device), not a file, and was not "
     "used. It was kept as"},
    {messageEntry::journalIsLink, "This world's journal of keys is a link, which the game does not follow, "
                                  "and was not used. It was kept as"},
    {messageEntry::journalOpensAsSaved, "The world opens as it was last saved. Press any key."},
    {messageEntry::recordingSetAside,
     "This world's recording cannot be continued (it is damaged, or does not "
     "match the world as saved). It was kept as"},
    {messageEntry::recordingBegunAgain,
     "A new recording of the world begins here, from its last save. Press any key."},
    {messageEntry::recordingNotBegun,
     "This world's history is not recorded from here on: its save is too large to carry in a new "
     "recording. Press any key."},
    {messageEntry::recordingFailed, "The world's recording stops here:"},
};

} // namespace

bool languageNameIsAFileName(const std::string& language) {
    return !language.empty() && language.front() != '.' && language.find('/') == std::string::npos &&
           language.find('\\') == std::string::npos;
}

void loadLanguagefile(TextTable& text, std::string language) {
    // A name that is a path could reach any file on the machine; like a name
    // without a file, it leaves the texts as they are. A FIFO or device is not
    // read, and a huge file only as far as a language file could reach.
    std::optional<std::string> bytes;
    if (languageNameIsAFileName(language))
        bytes = readRegularFile(findGameDataFile("Languages/" + language + ".txt"), maxLanguageFileBytes);
    std::istringstream file(bytes.value_or(std::string()));
    if (!bytes) file.setstate(std::ios::failbit);
    for (std::string& entry : text) {
        // std::getline empties its target before it reads, but not once the
        // stream has failed: so the first read past the end of a file whose
        // last line ends with a line break yields an empty entry, and every
        // later entry (or all of them, when the file is missing) keeps what it
        // held before.
        if (!std::getline(file, entry)) continue;
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        if (entry.size() > maxLanguageLineBytes) {
            // Cut at a character's start, so that no broken letter is shown.
            std::size_t cut = maxLanguageLineBytes;
            while (cut > 0 && (static_cast<unsigned char>(entry[cut]) & 0xC0) == 0x80) --cut;
            entry.resize(cut);
        }
    }
    for (const auto& [entry, english] : englishMessages)
        if (text[static_cast<std::size_t>(entry)].empty()) text[static_cast<std::size_t>(entry)] = english;
}
