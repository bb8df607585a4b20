#include "console/palette.h"

#include <cstdio>

const std::string& rgbParameters(int console) {
    static const std::array<std::string, 16> parameters = [] {
        std::array<std::string, 16> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::to_string(consoleRgb[i] >> 16) + ';' + std::to_string((consoleRgb[i] >> 8) & 0xFF) +
                     ';' + std::to_string(consoleRgb[i] & 0xFF);
        return out;
    }();
    return parameters[static_cast<std::size_t>(console & 15)];
}

int nearest256Colour(int console) {
    const std::uint32_t rgb = consoleRgb[static_cast<std::size_t>(console & 15)];
    const int r = static_cast<int>(rgb >> 16);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    const auto distance = [&](int er, int eg, int eb) {
        return (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb);
    };
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 216; ++i) {
        const int d = distance(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
        if (d < bestDistance) {
            best = 16 + i;
            bestDistance = d;
        }
    }
    for (int i = 0; i < 24; ++i) {
        const int grey = 8 + 10 * i;
        const int d = distance(grey, grey, grey);
        if (d < bestDistance) {
            best = 232 + i;
            bestDistance = d;
        }
    }
    return best;
}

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
