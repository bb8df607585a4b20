#include "console/loading_screen.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"

#include <iostream>

namespace {

// Revealed kinds are 0 to 3; hidden ones are the same kinds as -4, -1, -2, -3.
std::int16_t revealed(std::int16_t value) {
    return value == -4 ? 0 : static_cast<std::int16_t>(-value);
}
std::int16_t hidden(std::int16_t value) {
    return value == 0 ? -4 : static_cast<std::int16_t>(-value);
}

bool printable(std::int16_t value) {
    return value >= -4 && value <= 3;
}

// Only blanks are printed with these, so the colour seen is the background in the high four bits,
// 9 for kind 0.
std::uint16_t pictureAttribute(std::int16_t value) {
    switch (value) {
    case 0:
        return 0x96;
    case 1:
        return 0x82;
    case 2:
        return 0x64;
    case 3:
        return 0x28;
    case -4:
        return 0xF0;
    case -3:
        return 0x70;
    default:
        return 0x80; // hidden stone and dirt
    }
}

} // namespace

void loadingScreen(LoadMap& loadMap, bool& reScreen, std::string doingWhat) {
    setConsoleCursorPosition(0, 0);
    hideConsoleCursor();
    const bool firstOfTheOperation = reScreen;
    if (reScreen) {
        clearConsole();
        reScreen = false;
    }
    setConsoleAttribute(attribute::neutral);
    std::cout << std::string(12, ' ') << doingWhat << "\n\n" << std::string(12, ' ');
    narrate(doingWhat);

    if (loadMap[9][9] == 2) {
        for (auto& row : loadMap)
            for (auto& cell : row)
                if (cell >= 0 && cell <= 3) cell = hidden(cell);
    }
    bool colorNextBlock = true;
    if (loadMap[0][0] >= -4 && loadMap[0][0] <= -1) {
        loadMap[0][0] = revealed(loadMap[0][0]);
        colorNextBlock = false;
    }
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const int next = row * 10 + column + 1;
            if (colorNextBlock && loadMap[row][column] >= 0 && next < 100) {
                std::int16_t& successor = loadMap[next / 10][next % 10];
                if (successor < 0 && successor >= -4) {
                    successor = revealed(successor);
                    colorNextBlock = false;
                }
            }
            const std::int16_t value = loadMap[row][column];
            if (!printable(value)) continue;
            setConsoleAttribute(pictureAttribute(value));
            std::cout << "  ";
        }
        setConsoleAttribute(attribute::neutral);
        std::cout << '\n' << std::string(12, ' ');
    }
    // The work that calls this reads no keys, so nothing else would show it.
    if (firstOfTheOperation)
        flushConsole();
    else
        flushConsoleIfDue();
}
