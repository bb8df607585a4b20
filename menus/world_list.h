// The list of saved worlds: pick one to load, or E to create a new one.
#pragma once

#include "core/game_state.h"

#include <string>

void playMenu(bool& mode, const TextTable& text, std::string& worldName, std::string language);

// A name framed to 34 characters between braces, after five spaces.
std::string worldDisplayLine(const std::string& name);
