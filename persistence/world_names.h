// Which world names the game will make a save file path from. The same rule
// holds for a name typed in the new world dialog and a name read from the
// saves list, so that no file outside Saves/ is ever written.
#pragma once

#include <cstddef>
#include <string>

// What a name may take up on screen: the world list frames 34 columns.
constexpr int maxWorldNameColumns = 34;
// And in bytes, far below what a file name may hold (with ".txtsave.tmp").
constexpr std::size_t maxWorldNameBytes = 136;

// Valid UTF-8; not "." or ".."; no slash, backslash or control character;
// and a name the system can hold as a file (Windows refuses more).
bool worldNameStaysInSavesFolder(const std::string& name);
// At most maxWorldNameColumns columns and maxWorldNameBytes bytes.
bool worldNameFits(const std::string& name);
// Both of the above.
bool playableWorldName(const std::string& name);

std::string saveFilePath(const std::string& worldName);
