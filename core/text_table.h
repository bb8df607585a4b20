// Loading the words the game shows from Languages/<language>.txt.
#pragma once

#include "core/game_state.h"

#include <string>

// Line i+1 of the file becomes text[i]. Entries the file does not reach keep
// what they held, so a missing file leaves the previous language in place.
void loadLanguagefile(TextTable& text, std::string language);
