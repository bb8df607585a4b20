// The keys a console reports in two bytes, a prefix and a code, as the game
// reads them: 224 for the arrows and the editing keys, 0 for F1 to F4. Each
// backend knows its own names for them; the bytes are here alone.
#pragma once

#include <array>
#include <vector>

enum class SpecialKey { Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, F1, F2, F3, F4 };

struct SpecialKeyBytes {
    unsigned char prefix;
    unsigned char code;
};

constexpr std::array<SpecialKeyBytes, 14> specialKeyBytes = {{
    {224, 72}, // Up
    {224, 80}, // Down
    {224, 75}, // Left
    {224, 77}, // Right
    {224, 71}, // Home
    {224, 79}, // End
    {224, 73}, // Page Up
    {224, 81}, // Page Down
    {224, 82}, // Insert
    {224, 83}, // Delete
    {0, 59},   // F1
    {0, 60},   // F2
    {0, 61},   // F3
    {0, 62},   // F4
}};

// The press as the game reads it: prefix, then code.
inline std::vector<unsigned char> specialKeyPress(SpecialKey key) {
    const SpecialKeyBytes bytes = specialKeyBytes[static_cast<std::size_t>(key)];
    return {bytes.prefix, bytes.code};
}
