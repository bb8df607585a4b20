// Loading the words the game shows from Languages/<language>.txt.
#pragma once

#include "core/game_state.h"

#include <string>

// Line i+1 of the file becomes text[i]. Entries the file does not reach keep
// what they held, so a missing file leaves the previous language in place.
// The game's own messages (below) that are still empty afterwards get their
// English wording, so no message is ever an empty line.
void loadLanguagefile(TextTable& text, std::string language);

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
} // namespace messageEntry
