#include "console/palette.h"

#include <cstdio>

std::array<std::string, 16> terminalPalette() {
    std::array<std::string, 16> palette;
    for (int console = 0; console < 16; ++console) {
        char text[8];
        std::snprintf(text, sizeof text, "#%06x",
                      static_cast<unsigned>(consoleRgb[static_cast<std::size_t>(console)]));
        palette[static_cast<std::size_t>(terminalColourIndex(console))] = text;
    }
    return palette;
}
