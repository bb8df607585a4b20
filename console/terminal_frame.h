// What a terminal of a given size shows of the screen model: the model as it
// is when it fits; the play frame's world window at half size (two model
// rows and two characters a cell) in the small font of the screenshot view,
// cropped around the player when even that does not fit; otherwise what
// fits, with a line at the bottom that says which size the screen needs. A
// line being typed below the terminal's last row scrolls the frame up, as a
// console does, so that it stands in that row.
#pragma once

#include "console/screen_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TerminalFrame {
    int rows = 0;
    int columns = 0;
    // rows x columns cells, row by row.
    std::vector<ScreenCell> cells;
    bool halfSize = false;
    bool cursorShown = false;
    // Where the cursor stands in the frame, when shown.
    int cursorX = 0;
    int cursorY = 0;
};

void composeTerminalFrame(const ScreenModel& model, int fontSize, int rows, int columns,
                          TerminalFrame& frame);

// The character a cell shows: blank cells with a grid-line flag show the line
// at their edge (otherwise wood would look like sand).
char32_t visibleCharacter(const ScreenCell& cell);

// The escape sequences that bring a terminal showing `shown` to `frame`:
// each changed cell written where it stands, its colours by `colours` where
// they change from the cell written before. `shown` becomes the frame (a
// `shown` of another size is taken as showing nothing). Empty when nothing
// changed.
std::string frameChanges(const TerminalFrame& frame, std::vector<ScreenCell>& shown,
                         const std::function<std::string(std::uint16_t attribute)>& colours);
