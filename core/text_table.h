// Loading the words the game shows from Languages/<language>.txt.
#pragma once

#include "core/game_state.h"

#include <cstddef>
#include <string>

// Line i+1 of the file becomes text[i]. Entries the file does not reach keep
// what they held, so a missing file leaves the previous language in place.
// The game's own messages (below) that are still empty afterwards get their
// English wording, so no message is ever an empty line.
void loadLanguagefile(TextTable& text, std::string language);

// Whether a typed language name may name a file in Languages/: not a path
// (no slash or backslash) and not hidden or "..".
bool languageNameIsAFileName(const std::string& language);

// A language file is read only this far, and each entry only this long.
constexpr std::size_t maxLanguageFileBytes = std::size_t{1} << 20;
constexpr std::size_t maxLanguageLineBytes = 4096;

// The entries of the original design, by what they are for.
namespace textEntry {
constexpr int mainTitle = 0;
constexpr int mainPlay = 1;
constexpr int mainMultiplayer = 2;
constexpr int mainExit = 3;
constexpr int worldListTitle = 4;
constexpr int worldListHint = 5;
constexpr int namePrompt = 6;
constexpr int seedPrompt = 7;
constexpr int widthPrompt = 8;
constexpr int creatingWorld = 9;
constexpr int shapingTheLand = 10;
constexpr int growingPlants = 11;
constexpr int worldReady = 12;
constexpr int savingTheWorld = 13;
constexpr int worldSaved = 14;
// Followed by the action mode's two: walking, mining, building.
constexpr int walkingMode = 15;
constexpr int miningLabel = 18; // followed by a space, the block's name and ": "
constexpr int mainSettings = 19;
constexpr int loadingTheWorld = 27;
constexpr int worldLoaded = 28;
} // namespace textEntry

// The game's own messages, in entries the original table leaves unused.
namespace messageEntry {
constexpr int widthRefused = 20;
constexpr int loadFailed = 21;
constexpr int saveFailed = 22; // followed by a space and the reason
constexpr int previousSaveKept = 23;
constexpr int inventoryFull = 24;
constexpr int listNotWritten = 25; // followed by a space and the reason
constexpr int listedAtNextStart = 26;
constexpr int nameNotAFile = 29; // the reason a save of such a name fails
constexpr int nothingWritten = 30;
constexpr int terminalTooSmall = 31; // followed by the size the screen needs
constexpr int smallerViewDistance = 32;
constexpr int widthTooLarge = 33;
constexpr int worldTooLarge = 34;
constexpr int nameTaken = 35;
constexpr int nameRefused = 36; // followed by a space and the system's reason
constexpr int nameOpenElsewhere = 37;
constexpr int worldOpenElsewhere = 38;
constexpr int autosaveFailed = 39; // followed by a space and the reason
constexpr int loadOutOfMemory = 40;
constexpr int worldsMovedFrom = 41; // followed by a space and the folder
constexpr int pressAnyKey = 42;
constexpr int nameCannotBePlayed = 43;
constexpr int terminalHas = 44; // followed by the size the terminal has
// The help screen, and where it is named.
constexpr int helpHint = 45; // after the world list's hint row
constexpr int helpTitle = 46;
constexpr int helpKeysOfPlay = 47;
constexpr int helpLeftRight = 48;
constexpr int helpUp = 49;
constexpr int helpModes = 51;
constexpr int helpInventory = 52;
constexpr int helpScreenshot = 53;
constexpr int helpTeleport = 54;
constexpr int helpGive = 55;
constexpr int helpThisHelp = 56;
constexpr int helpLeave = 57;
constexpr int helpActionModes = 58;
constexpr int helpWalking = 59;
constexpr int helpMining = 60;
constexpr int helpBuilding = 61;
// Names of the blocks that have none among the item names.
constexpr int nameAir = 82;
constexpr int nameWater = 83;
constexpr int nameBedrock = 84;
constexpr int nameWorldBorder = 85;
constexpr int nameGrassTuft = 86;
constexpr int nameDeadGrassTuft = 87;
constexpr int nameCactusFlower = 88;
constexpr int nameDoubleCross = 89;
constexpr int nameDoubleTeeUp = 90;
constexpr int nameDoubleTeeDown = 91;
constexpr int nameSingleCross = 92;
constexpr int helpInInventory = 93;
constexpr int helpInScreenshot = 94;
constexpr int helpBlocks = 95;
constexpr int helpGoBack = 96;
constexpr int helpScroll = 97; // followed by the lines shown
// Not 50: a language file of 50 lines leaves that entry empty, as it says.
constexpr int helpDown = 98;
// The world's lock cannot be had for another reason than another copy.
constexpr int worldCannotBeOpened = 99; // followed by a space and the reason
// Opening a world whose journal of keys holds play its save does not.
constexpr int journalNotSaved = 100;
constexpr int journalRecovered = 101; // followed by a space and how many keys
constexpr int journalSavedWithThem = 102;
constexpr int journalDamagedEnd = 76;
constexpr int journalRestKept = 77;  // followed by a space and the file
constexpr int journalFailed = 78;    // followed by a space and the reason
constexpr int journalSetAside = 103; // followed by a space and the file
// A journal set aside for what it is rather than what it holds; each is
// followed by a space and the file it was kept as.
constexpr int journalReplayedTwice = 66;
constexpr int journalIsFolder = 67;
constexpr int journalIsSpecialFile = 79;
constexpr int journalIsLink = 80;
constexpr int journalOpensAsSaved = 104;
// A world's recording that cannot be gone on with (damaged, or not of this
// world as saved): kept aside, and a new one begun from the save.
constexpr int recordingSetAside = 105; // followed by a space and the file
constexpr int recordingBegunAgain = 106;
// Instead: the save is too large for a recording to carry.
constexpr int recordingNotBegun = 107;
// Under the play screen: the recording stopped (a write failed).
constexpr int recordingFailed = 108; // followed by a space and the reason
} // namespace messageEntry
