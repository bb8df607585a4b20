// Loading the words the game shows from Languages/<language>.txt and the
// game's own messages from Languages/<language>.game.txt.
#pragma once

#include "core/game_state.h"

#include <cstddef>
#include <string>

// Line i+1 of Languages/<language>.txt becomes text[i], for the first
// languageFileLines entries. Entries the file does not reach keep what they
// held, so a missing file leaves the previous language in place. The game's
// own messages (messageEntry) come from Languages/<language>.game.txt, read
// by the same rules, and where it gives a message no words (a line missing
// or empty, or no file) from Languages/English.game.txt; so a language file
// made for any other copy of the game, whatever its unused lines hold, shows
// only what it names.
void loadLanguagefile(TextTable& text, std::string language);

// Whether a typed language name may name a file in Languages/: not a path
// (no slash or backslash) and not hidden or "..".
bool languageNameIsAFileName(const std::string& language);

// A language file is read only this far, and each entry only this long.
constexpr std::size_t maxLanguageFileBytes = std::size_t{1} << 20;
constexpr std::size_t maxLanguageLineBytes = 4096;

// The language file's entries the game uses, by what they are for.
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

// The game's own messages, after the language file's entries: line i+1 of
// Languages/<language>.game.txt is entry languageFileLines + i.
namespace messageEntry {
constexpr int widthRefused = 105;
constexpr int loadFailed = 106;
constexpr int saveFailed = 107; // followed by a space and the reason
constexpr int previousSaveKept = 108;
constexpr int inventoryFull = 109;
constexpr int listNotWritten = 110; // followed by a space and the reason
constexpr int listedAtNextStart = 111;
constexpr int nameNotAFile = 112; // the reason a save of such a name fails
constexpr int nothingWritten = 113;
constexpr int terminalTooSmall = 114; // followed by the size the screen needs
constexpr int smallerViewDistance = 115;
constexpr int widthTooLarge = 116;
constexpr int worldTooLarge = 117;
constexpr int nameTaken = 118;
constexpr int nameRefused = 119; // followed by a space and the system's reason
constexpr int nameOpenElsewhere = 120;
constexpr int worldOpenElsewhere = 121;
constexpr int autosaveFailed = 122; // followed by a space and the reason
constexpr int loadOutOfMemory = 123;
constexpr int worldsMovedFrom = 124; // followed by a space and the folder
constexpr int pressAnyKey = 125;
constexpr int nameCannotBePlayed = 126;
constexpr int terminalHas = 127; // followed by the size the terminal has
// The help screen, and where it is named.
constexpr int helpHint = 128; // after the world list's hint row
constexpr int helpTitle = 129;
constexpr int helpKeysOfPlay = 130;
constexpr int helpLeftRight = 131;
constexpr int helpUp = 132;
constexpr int helpModes = 133;
constexpr int helpInventory = 134;
constexpr int helpScreenshot = 135;
constexpr int helpTeleport = 136;
constexpr int helpGive = 137;
constexpr int helpThisHelp = 138;
constexpr int helpLeave = 139;
constexpr int helpActionModes = 140;
constexpr int helpWalking = 141;
constexpr int helpMining = 142;
constexpr int helpBuilding = 143;
// Names of the blocks that have none among the item names.
constexpr int nameAir = 144;
constexpr int nameWater = 145;
constexpr int nameBedrock = 146;
constexpr int nameWorldBorder = 147;
constexpr int nameGrassTuft = 148;
constexpr int nameDeadGrassTuft = 149;
constexpr int nameCactusFlower = 150;
constexpr int nameDoubleCross = 151;
constexpr int nameDoubleTeeUp = 152;
constexpr int nameDoubleTeeDown = 153;
constexpr int nameSingleCross = 154;
constexpr int helpInInventory = 155;
constexpr int helpInScreenshot = 156;
constexpr int helpBlocks = 157;
constexpr int helpGoBack = 158;
constexpr int helpScroll = 159; // followed by the lines shown
constexpr int helpDown = 160;
// The world's lock cannot be had for another reason than another copy.
constexpr int worldCannotBeOpened = 161; // followed by a space and the reason
// Opening a world whose journal of keys holds play its save does not.
constexpr int journalNotSaved = 162;
constexpr int journalRecovered = 163; // followed by a space and how many keys
constexpr int journalSavedWithThem = 164;
constexpr int journalDamagedEnd = 165;
constexpr int journalRestKept = 166; // followed by a space and the file
constexpr int journalFailed = 167;   // followed by a space and the reason
constexpr int journalSetAside = 168; // followed by a space and the file
// A journal set aside for what it is rather than what it holds; each is
// followed by a space and the file it was kept as.
constexpr int journalReplayedTwice = 169;
constexpr int journalIsFolder = 170;
constexpr int journalIsSpecialFile = 171;
constexpr int journalIsLink = 172;
constexpr int journalOpensAsSaved = 173;
// A world's recording that cannot be gone on with (damaged, or not of this
// world as saved): kept aside, and a new one begun from the save.
constexpr int recordingSetAside = 174; // followed by a space and the file
constexpr int recordingBegunAgain = 175;
// Instead: the save is too large for a recording to carry.
constexpr int recordingNotBegun = 176;
// Under the play screen: the recording stopped (a write failed).
constexpr int recordingFailed = 177; // followed by a space and the reason
// The help's line on the options for players who cannot see colour or the
// screen, or who reach for the arrows.
constexpr int helpOptions = 178;
// What a screen reader hears: "2 of 4", a slot of the inventory, a landing
// (followed by a space and the rows fallen).
constexpr int readerOf = 179;
constexpr int readerSlot = 180;
constexpr int readerLanded = 181;
} // namespace messageEntry
