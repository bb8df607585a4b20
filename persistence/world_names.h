// Which world names the game will make a save file path from. The same rule
// holds for a name typed in the new world dialog and a name read from the
// saves list, so that no file outside Saves/ is ever written.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t maxWorldNameBytes = 34;

// No "." or "..", no slash, backslash or control character.
bool worldNameStaysInSavesFolder(const std::string& name);
// Stays in the folder and is not longer than a typed name may be.
bool playableWorldName(const std::string& name);

std::string saveFilePath(const std::string& worldName);
