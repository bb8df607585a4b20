#include "console/terminal_frame.h"

#include "console/attributes.h"
#include "console/text_width.h"

#include <algorithm>
#include <string>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

namespace {

constexpr std::uint16_t noticeAttribute = 0x70;

void putText(TerminalFrame& frame, int row, int column, const std::string& text, std::uint16_t attribute) {
    if (row < 0 || row >= frame.rows) return;
    ScreenModel line;
    line.attribute = attribute;
    writeBytes(line, text.data(), text.size());
    settlePendingBytes(line);
    for (int x = 0; x < line.usedWidth && column < frame.columns; ++x, ++column)
        if (column >= 0) frame.cells[static_cast<std::size_t>(row) * frame.columns + column] = line.at(x, 0);
}

// Model row `modelRow` as it stands, into terminal row `row`.
void copyRow(const ScreenModel& model, int modelRow, TerminalFrame& frame, int row) {
    if (modelRow < 0 || modelRow >= ScreenModel::height || row < 0 || row >= frame.rows) return;
    const int width = std::min(frame.columns, static_cast<int>(ScreenModel::width));
    for (int x = 0; x < width; ++x) {
        const ScreenCell& cell = model.at(x, modelRow);
        ScreenCell shown{visibleCharacter(cell), cell.attribute};
        // A wide character whose right half is cut off would wrap.
        if (x + 1 == width && x + 1 < ScreenModel::width && model.at(x + 1, modelRow).ch == wideCharacterTail)
            shown.ch = U' ';
        frame.cells[static_cast<std::size_t>(row) * frame.columns + x] = shown;
    }
}

// The colour a two-character cell of the world window shows at half size,
// and whether it has a glyph of its own.
struct HalfCell {
    ScreenCell glyph;
    bool hasGlyph;
    int colour;
    // The cell's background, whether or not a glyph stands on it.
    int background;
};

HalfCell halfCell(const ScreenModel& model, int x, int y) {
    if (x < 0 || y < 0 || x + 1 >= ScreenModel::width || y >= ScreenModel::height) return {{}, false, 0, 0};
    const int background = (model.at(x, y).attribute >> 4) & 0x0F;
    for (const int dx : {0, 1}) {
        const ScreenCell& cell = model.at(x + dx, y);
        const char32_t shown = visibleCharacter(cell);
        if (shown != U' ')
            return {ScreenCell{shown, cell.attribute}, true, cell.attribute & 0x0F, background};
    }
    return {{}, false, background, background};
}

void composeHalfSize(const ScreenModel& model, const WorldWindow& window, TerminalFrame& frame) {
    const int headerRows = window.top;
    const int footerTop = window.top + window.rows;
    const int footerRows = std::max(0, model.usedHeight - footerTop);
    const int pairs = (window.rows + 1) / 2;
    const int cellsAcross = (window.columns + 1) / 2;
    const int worldColumn = window.left / 2;
    // The world gets what the text rows leave, at least one row; the player
    // stays in the middle of what is shown.
    const int shownPairs = std::clamp(frame.rows - headerRows - footerRows, 1, std::max(1, pairs));
    const int shownCells = std::clamp(frame.columns - worldColumn, 0, cellsAcross);
    const int playerPair = (window.playerY - window.top) / 2;
    const int playerCell = (window.playerX - window.left) / 2;
    const int firstPair = std::clamp(playerPair - shownPairs / 2, 0, std::max(0, pairs - shownPairs));
    const int firstCell = std::clamp(playerCell - shownCells / 2, 0, std::max(0, cellsAcross - shownCells));

    for (int y = 0; y < headerRows; ++y) copyRow(model, y, frame, y);
    for (int p = 0; p < shownPairs && headerRows + p < frame.rows; ++p) {
        const int row = headerRows + p;
        const int upperY = window.top + 2 * (firstPair + p);
        const int lowerY = upperY + 1;
        for (int c = 0; c < shownCells; ++c) {
            const int x = window.left + 2 * (firstCell + c);
            const HalfCell upper = halfCell(model, x, upperY);
            const bool lowerInside = lowerY < footerTop;
            const HalfCell lower = lowerInside ? halfCell(model, x, lowerY) : HalfCell{{}, false, 0, 0};
            ScreenCell shown{U'▀', static_cast<std::uint16_t>(lower.colour << 4 | upper.colour)};
            const bool playerUpper = x == window.playerX && upperY == window.playerY;
            const bool playerLower = x == window.playerX && lowerY == window.playerY;
            if (playerUpper || playerLower) {
                // Whatever the player stands in, the player is seen.
                const int behind = playerUpper ? lower.colour : upper.colour;
                shown = ScreenCell{U'&',
                                   static_cast<std::uint16_t>(behind << 4 | (behind == 0x0F ? 0x00 : 0x0F))};
            } else if (upper.hasGlyph && !lowerInside) {
                // The world's last row alone in a terminal row (an odd number
                // of rows): a glyph, drawn in its colours, would paint the half
                // below the world too. Its background stands for it.
                shown.attribute = static_cast<std::uint16_t>(upper.background);
            } else if (upper.hasGlyph || lower.hasGlyph) {
                shown = upper.hasGlyph ? upper.glyph : lower.glyph;
            }
            frame.cells[static_cast<std::size_t>(row) * frame.columns + worldColumn + c] = shown;
        }
    }
    for (int y = 0; y < footerRows; ++y) copyRow(model, footerTop + y, frame, headerRows + shownPairs + y);
}

struct Extent {
    int width;
    int height;
};

// The part of the model that shows something: blanks on black, which lines
// are covered with before new text, need no room.
Extent visibleExtent(const ScreenModel& model) {
    Extent extent{0, 0};
    for (int y = 0; y < std::min(model.usedHeight, static_cast<int>(ScreenModel::height)); ++y) {
        for (int x = 0; x < std::min(model.usedWidth, static_cast<int>(ScreenModel::width)); ++x) {
            const ScreenCell& cell = model.at(x, y);
            if (visibleCharacter(cell) == U' ' && (cell.attribute & 0xF0) == 0) continue;
            extent.width = std::max(extent.width, x + 1);
            extent.height = std::max(extent.height, y + 1);
        }
    }
    return extent;
}

bool fitsIn(const ScreenModel& model, int rows, int columns, Extent& needed) {
    needed = Extent{model.usedWidth, model.usedHeight};
    if (needed.width <= columns && needed.height <= rows) return true;
    needed = visibleExtent(model);
    return needed.width <= columns && needed.height <= rows;
}

void composeFullSize(const ScreenModel& model, const Extent& needed, bool fits, TerminalFrame& frame) {
    // A line typed below the last row: the rows above it scroll up, as in a
    // console, so the prompt and what is typed stand in the last row. The
    // notice waits until the line is read.
    const int scrolled = model.typingRow >= frame.rows ? model.typingRow - frame.rows + 1 : 0;
    for (int y = 0; y < frame.rows; ++y) copyRow(model, y + scrolled, frame, y);
    frame.cursorX = model.cursorX;
    frame.cursorY = model.cursorY - scrolled;
    if (fits || scrolled > 0) {
        frame.cursorShown = model.cursorVisible && frame.cursorX < frame.columns && frame.cursorY >= 0 &&
                            frame.cursorY < frame.rows;
        return;
    }
    // Never clip in silence: say what the screen needs and what the terminal
    // has, in the bottom row. In a narrow terminal the notice loses whole
    // parts from its end, never part of a number.
    const std::string needs = std::to_string(needed.width) + "x" + std::to_string(needed.height);
    const std::string has = std::to_string(frame.columns) + "x" + std::to_string(frame.rows);
    std::vector<std::string> notices;
    const std::string full =
        ' ' + model.tooSmallText + ' ' + needs + ", " + model.terminalHasText + ' ' + has;
    if (model.worldWindow.rows > 0) notices.push_back(full + ", " + model.smallerViewText + ' ');
    notices.push_back(full + ' ');
    notices.push_back(' ' + model.tooSmallText + ' ' + needs + ' ');
    notices.push_back(' ' + needs + ' ');
    // A warning about saving whose row the terminal cannot show comes
    // first: it matters more than the size, and is cut rather than left out.
    std::string notice;
    if (!model.warningText.empty() && model.warningRow >= frame.rows - 1) {
        const std::string warning = ' ' + model.warningText;
        for (std::string& candidate : notices) candidate = warning + " \u00B7" + candidate;
        notice = warning + ' ';
    }
    for (const std::string& candidate : notices) {
        const int columns = displayWidth(candidate).value_or(static_cast<int>(candidate.size()));
        // The closing blank may fall off the edge.
        if (columns - 1 <= frame.columns) {
            notice = candidate;
            break;
        }
    }
    const int row = frame.rows - 1;
    for (int x = 0; x < frame.columns; ++x)
        frame.cells[static_cast<std::size_t>(row) * frame.columns + x] = ScreenCell{U' ', noticeAttribute};
    putText(frame, row, 0, notice, noticeAttribute);
}

} // namespace

char32_t visibleCharacter(const ScreenCell& cell) {
    if (cell.ch != U' ') return cell.ch;
    if (cell.attribute & 0x0800) return U'▏';
    if (cell.attribute & 0x1000) return U'▕';
    return U' ';
}

void composeTerminalFrame(const ScreenModel& model, int fontSize, int rows, int columns,
                          TerminalFrame& frame) {
    frame.rows = std::max(0, rows);
    frame.columns = std::max(0, columns);
    frame.cells.assign(static_cast<std::size_t>(frame.rows) * frame.columns,
                       ScreenCell{U' ', attribute::neutral});
    frame.cursorShown = false;
    Extent needed{};
    const bool fits = fitsIn(model, frame.rows, frame.columns, needed);
    // The small font of the screenshot view cannot be set on a terminal;
    // half-size rendering stands in for it when the frame does not fit.
    frame.halfSize = fontSize < playFontSize && !fits;
    if (frame.rows == 0 || frame.columns == 0) return;
    if (!frame.halfSize) {
        composeFullSize(model, needed, fits, frame);
        return;
    }
    const WorldWindow window = model.worldWindow.rows > 0 && model.worldWindow.columns > 0
                                   ? model.worldWindow
                                   : WorldWindow{0, model.usedHeight, 0, model.usedWidth, -1, -1};
    composeHalfSize(model, window, frame);
}

std::string frameChanges(const TerminalFrame& frame, std::vector<ScreenCell>& shown,
                         const std::function<std::string(std::uint16_t attribute)>& colours) {
    // A cell no frame holds: every cell is written once.
    if (shown.size() != frame.cells.size()) shown.assign(frame.cells.size(), ScreenCell{U'\0', 0xFFFF});
    std::string out;
    int attribute = -1;
    int cursorRow = -1;
    int cursorColumn = -1;
    for (int y = 0; y < frame.rows; ++y) {
        for (int x = 0; x < frame.columns; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.columns) +
                                      static_cast<std::size_t>(x);
            const ScreenCell& cell = frame.cells[index];
            if (cell == shown[index]) continue;
            shown[index] = cell;
            // The character to its left already covers this cell.
            if (cell.ch == wideCharacterTail) continue;
            if (y != cursorRow || x != cursorColumn)
                out += "\x1b[" + std::to_string(y + 1) + ';' + std::to_string(x + 1) + 'H';
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                out += colours(cell.attribute);
            }
            out += encodeUtf8(cell.ch);
            cursorRow = y;
            cursorColumn = x + 1;
        }
    }
    return out;
}
