// The new world dialog: a name, a seed (typed, or random on "r") and a width.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

void createWorldMenu(std::string& worldName, const TextTable& text, std::uint32_t& actualseed, int& Xsize);

// What the name probe found.
struct NameProbe {
    enum class Outcome {
        Accepted,          // a save file can be made for it
        InvalidCharacters, // the name could lead out of Saves/ (or is not text)
        Taken,             // a saved world has this name
        OpenElsewhere,     // another copy of the game has a world of this name open
        Refused,           // the system refused the file; `reason` says why
    };
    Outcome outcome = Outcome::Accepted;
    // The save file did not exist and was made by the probe (empty).
    bool created = false;
    std::string reason;
};

// Whether a save file for this name can be made directly in Saves/: it
// creates the file if missing and never opens an existing one. A name in the
// saves list, or whose save file holds anything, belongs to a saved world;
// the empty file an earlier probe made does not. The world's lock is taken
// first and every check is made under it; an accepted name keeps its lock
// (reserveWorldName) until the world is opened, so another copy of the game
// cannot take it meanwhile.
NameProbe probeWorldName(const std::string& worldName);
// Only the characters of the name, with nothing made: InvalidCharacters or
// Accepted.
NameProbe checkWorldNameCharacters(const std::string& worldName);

// The seed a typed text stands for: its leading number, 0 without one.
std::uint32_t seedFromText(const std::string& seedText);
