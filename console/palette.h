// The console's sixteen colours, and how terminals number them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The sixteen colours as 0xRRGGBB, by the console's own index: bit 0 blue,
// bit 1 green, bit 2 red, bit 3 bright.
constexpr std::array<std::uint32_t, 16> consoleRgb = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xc0c0c0,
    0x808080, 0x0000ff, 0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00, 0xffffff,
};

// A console colour's index among a terminal's (ANSI) colours, where bit 0
// is red and bit 2 blue: the two change places, brightness stays.
constexpr int terminalColourIndex(int console) {
    return ((console & 1) << 2) | (console & 2) | ((console & 4) >> 2) | (console & 8);
}

// A console colour as the parameters of a 24-bit SGR colour: "r;g;b".
const std::string& rgbParameters(int console);

// The entry of a 256-colour terminal's palette nearest a console colour: of
// its 6x6x6 cube (16 to 231) and its grey ramp (232 to 255), whose values
// every such terminal shares, unlike those of its first sixteen.
int nearest256Colour(int console);

// "#rrggbb" of the sixteen colours in the terminal's order (black, red,
// green, yellow, blue, magenta, cyan, white, then the bright ones): the
// palette of a terminal that shows the game's own colours.
std::array<std::string, 16> terminalPalette();
