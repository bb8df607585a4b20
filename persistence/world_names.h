// Which world names the game will make a save file path from. The same rule
// holds for a name typed in the new world dialog and a name read from the
// saves list, so that no file outside Saves/ is ever written.
#pragma once

#include <cstddef>
#include <string>

// A new world's name: 1 to 34 bytes.
constexpr std::size_t maxNewWorldNameBytes = 34;
// What a listed world's name may take (names saved before new names were
// counted in bytes stay playable): 34 columns, as the world list frames
// them, and in bytes far below what a file name may hold (with
// ".txtsave.tmp").
constexpr int maxWorldNameColumns = 34;
constexpr std::size_t maxWorldNameBytes = 136;

// Valid UTF-8; not "." or ".."; no slash, backslash or control character;
// and a name the system can hold as a file (Windows refuses more).
bool worldNameStaysInSavesFolder(const std::string& name);
// At most maxWorldNameColumns columns and maxWorldNameBytes bytes.
bool worldNameFits(const std::string& name);
// At most maxNewWorldNameBytes bytes (the new world dialog, an upload).
bool newWorldNameFits(const std::string& name);
// Both of the above.
bool playableWorldName(const std::string& name);

// What a new world's name may not be beyond that, on every platform (worlds
// already saved under such a name stay playable):
// - characters that take no room or turn text around (zero-width spaces and
//   joiners, bidirectional marks and overrides, the byte order mark), with
//   which two names look alike or a name shows other than it is;
bool worldNameHasHiddenCharacters(const std::string& name);
// - the names Windows keeps for devices (CON, PRN, AUX, NUL, COM1 to COM9 and
//   LPT1 to LPT9, also with the superscript digits, in any case and with any
//   extension), under which the world could not be saved there: saves move
//   between platforms.
bool worldNameIsDevice(const std::string& name);

std::string saveFilePath(const std::string& worldName);
