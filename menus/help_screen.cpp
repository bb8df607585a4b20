#include "menus/help_screen.h"

#include "console/attributes.h"
#include "console/block_glyphs.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/text_width.h"
#include "core/blocks.h"
#include "core/text_table.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr std::uint16_t plain = attribute::neutral;
constexpr std::uint16_t heading = 0x0E;
constexpr std::uint16_t title = attribute::cyan;
constexpr std::uint16_t keyColour = 0x0F;
// Wider lines are harder to read; a wide terminal gets the 80-column help.
constexpr int widestHelp = 80;

int columnsOf(const std::string& text) {
    return displayWidth(text).value_or(static_cast<int>(text.size()));
}

int columnsOf(const HelpLine& line) {
    int columns = 0;
    for (const HelpPiece& piece : line) columns += columnsOf(piece.text);
    return columns;
}

std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(std::max(0, count)), ' ');
}

// A label and its description, the description wrapped under itself.
void addLabelled(std::vector<HelpLine>& lines, const std::string& label, std::uint16_t labelColour,
                 int labelWidth, const std::string& description, int columns) {
    const int indent = 2 + labelWidth + 2;
    const std::vector<std::string> wrapped = wrapWords(description, std::max(10, columns - 1 - indent));
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        HelpLine line;
        if (i == 0)
            line = {{"  ", plain}, {label, labelColour}, {spaces(labelWidth - columnsOf(label) + 2), plain}};
        else
            line = {{spaces(indent), plain}};
        line.push_back({wrapped[i], plain});
        lines.push_back(std::move(line));
    }
}

// The widths of the columns when `items` stand in `across` columns, filled
// down each column first, as a reader goes through them.
std::vector<int> columnWidths(const std::vector<HelpLine>& items, int across) {
    const std::size_t down =
        (items.size() + static_cast<std::size_t>(across) - 1) / static_cast<std::size_t>(across);
    std::vector<int> widths;
    for (std::size_t i = 0; i < items.size(); i += down) {
        int widest = 0;
        for (std::size_t j = i; j < std::min(items.size(), i + down); ++j)
            widest = std::max(widest, columnsOf(items[j]));
        widths.push_back(widest);
    }
    return widths;
}

// How many columns of items fit the width (at most `most`; 1 when none do).
int columnsThatFit(const std::vector<HelpLine>& items, int columns, int most) {
    for (int across = most; across > 1; --across) {
        const std::vector<int> widths = columnWidths(items, across);
        int total = 2 + 3 * (static_cast<int>(widths.size()) - 1);
        for (const int width : widths) total += width;
        if (total < columns) return across;
    }
    return 1;
}

void addColumns(std::vector<HelpLine>& lines, const std::vector<HelpLine>& items, int across) {
    const std::vector<int> widths = columnWidths(items, across);
    const std::size_t down =
        (items.size() + static_cast<std::size_t>(across) - 1) / static_cast<std::size_t>(across);
    for (std::size_t row = 0; row < down; ++row) {
        HelpLine line{{"  ", plain}};
        for (std::size_t column = 0; column < widths.size(); ++column) {
            const std::size_t index = column * down + row;
            if (index >= items.size()) break;
            if (column > 0)
                line.push_back({spaces(widths[column - 1] - columnsOf(items[index - down]) + 3), plain});
            for (const HelpPiece& piece : items[index]) line.push_back(piece);
        }
        lines.push_back(std::move(line));
    }
}

struct KeyHelp {
    const char* keys;
    int entry;
};

const KeyHelp keysOfPlay[] = {
    {"a d", messageEntry::helpLeftRight}, {"w", messageEntry::helpUp},
    {"s", messageEntry::helpDown},        {"L K", messageEntry::helpModes},
    {"E", messageEntry::helpInventory},   {"Z", messageEntry::helpScreenshot},
    {"T", messageEntry::helpTeleport},    {"R", messageEntry::helpGive},
    {"?", messageEntry::helpThisHelp},    {"Esc", messageEntry::helpLeave},
};

// Every block a player can meet, and the text-table entry of its name: the
// ground from the top down, water and plants, the ores, what bounds the
// world, and the pieces only the give command hands out.
struct LegendBlock {
    BlockId id;
    int nameEntry;
};

const LegendBlock legend[] = {
    {0, messageEntry::nameAir},
    {3, 65},
    {2, 64},
    {1, 63},
    {6, 68},
    {waterId, messageEntry::nameWater},
    {8, 69},
    {9, 70},
    {5, 62},
    {-11, messageEntry::nameCactusFlower},
    {-7, messageEntry::nameGrassTuft},
    {-13, messageEntry::nameDeadGrassTuft},
    {10, 71},
    {11, 72},
    {12, 73},
    {13, 74},
    {14, 75},
    {bedrockId, messageEntry::nameBedrock},
    {worldBorderId, messageEntry::nameWorldBorder},
    {15, 81},
    {16, messageEntry::nameDoubleCross},
    {17, messageEntry::nameDoubleTeeUp},
    {18, messageEntry::nameDoubleTeeDown},
    {21, messageEntry::nameSingleCross},
};

void drawLine(const HelpLine& line, int row) {
    setConsoleCursorPosition(0, row);
    for (const HelpPiece& piece : line) {
        setConsoleAttribute(piece.attribute);
        std::cout << piece.text;
    }
    setConsoleAttribute(plain);
}

} // namespace

std::vector<HelpLine> helpLines(const TextTable& text, int columns) {
    columns = std::min(columns, widestHelp);
    const auto entry = [&text](int i) -> const std::string& { return text[static_cast<std::size_t>(i)]; };
    std::vector<HelpLine> lines;
    lines.push_back({{" " + entry(messageEntry::helpTitle), title}});
    lines.push_back({});
    // Headings in their own colour stand for the blank lines between parts,
    // so that the whole help fits a terminal of 80 by 30.

    lines.push_back({{" " + entry(messageEntry::helpKeysOfPlay), heading}});
    int keyWidth = 0;
    for (const KeyHelp& key : keysOfPlay) keyWidth = std::max(keyWidth, columnsOf(key.keys));
    std::vector<HelpLine> keyItems;
    for (const KeyHelp& key : keysOfPlay)
        keyItems.push_back({{key.keys, keyColour},
                            {spaces(keyWidth - columnsOf(key.keys) + 2), plain},
                            {entry(key.entry), plain}});
    if (const int across = columnsThatFit(keyItems, columns, 2); across > 1) {
        addColumns(lines, keyItems, across);
    } else {
        for (const KeyHelp& key : keysOfPlay)
            addLabelled(lines, key.keys, keyColour, keyWidth, entry(key.entry), columns);
    }

    lines.push_back({{" " + entry(messageEntry::helpActionModes), heading}});
    int modeWidth = 0;
    for (const int mode : {15, 16, 17}) modeWidth = std::max(modeWidth, columnsOf(entry(mode)));
    addLabelled(lines, entry(15), keyColour, modeWidth, entry(messageEntry::helpWalking), columns);
    addLabelled(lines, entry(16), keyColour, modeWidth, entry(messageEntry::helpMining), columns);
    addLabelled(lines, entry(17), keyColour, modeWidth, entry(messageEntry::helpBuilding), columns);
    for (const int more :
         {messageEntry::helpInInventory, messageEntry::helpInScreenshot, messageEntry::helpOptions})
        for (const std::string& line : wrapWords(entry(more), columns - 2))
            lines.push_back({{" " + line, plain}});

    lines.push_back({{" " + entry(messageEntry::helpBlocks), heading}});
    std::vector<HelpLine> blocks;
    for (const LegendBlock& block : legend) {
        // In the looks in force, glyphs or colours.
        const BlockLook look = blockLook(block.id);
        blocks.push_back(
            {{look.glyph ? look.glyph : "  ", look.attribute}, {" " + entry(block.nameEntry), plain}});
    }
    addColumns(lines, blocks, columnsThatFit(blocks, columns, 4));
    return lines;
}

void helpScreen(const TextTable& text) {
    std::size_t first = 0;
    for (;;) {
        // Laid out anew for the terminal's size every time: after a resize
        // nothing of the old layout stays.
        clearConsole();
        hideConsoleCursor();
        const int rows = consoleRows();
        const int columns = consoleColumns();
        const std::vector<HelpLine> lines = helpLines(text, columns);
        // The bottom row says how to go back; the rest shows the help, a
        // part at a time when it does not fit.
        auto shown = static_cast<std::size_t>(std::max(1, rows - 2));
        const bool scrolling = lines.size() > shown;
        const auto scrollHint = [&] {
            return " " + text[messageEntry::helpScroll] + ' ' + std::to_string(first + 1) + '-' +
                   std::to_string(first + shown) + '/' + std::to_string(lines.size());
        };
        const std::string goBack = " " + text[messageEntry::helpGoBack];
        // Where the two do not fit one row (a narrow window, a phone), each
        // takes rows of its own, its words wrapped to the width.
        const auto footer = [&] {
            std::vector<HelpLine> rowsOfFooter;
            if (scrolling && columnsOf(scrollHint() + goBack) <= columns) {
                rowsOfFooter.push_back({{scrollHint(), heading}, {goBack, title}});
                return rowsOfFooter;
            }
            if (scrolling)
                for (const std::string& line : wrapWords(scrollHint(), columns - 1))
                    rowsOfFooter.push_back({{" " + line, heading}});
            for (const std::string& line : wrapWords(goBack, columns - 1))
                rowsOfFooter.push_back({{" " + line, title}});
            return rowsOfFooter;
        };
        std::size_t footerRows = footer().size();
        if (scrolling && footerRows > 1) {
            shown = static_cast<std::size_t>(std::max(1, rows - 1 - static_cast<int>(footerRows)));
            footerRows = footer().size();
        }
        const std::size_t last = scrolling ? lines.size() - shown : 0;
        first = std::min(first, last);
        for (std::size_t i = 0; i < (scrolling ? shown : lines.size()); ++i)
            drawLine(lines[first + i], static_cast<int>(i));
        const int footerTop =
            scrolling ? rows - static_cast<int>(footerRows) : static_cast<int>(lines.size()) + 1;
        int row = footerTop;
        for (const HelpLine& line : footer()) drawLine(line, row++);
        // The help's title, the lines in sight when it pages, and the way back.
        narrate(text[messageEntry::helpTitle] + ". " +
                (scrolling ? text[messageEntry::helpScroll] + ' ' + std::to_string(first + 1) + '-' +
                                 std::to_string(first + shown) + '/' + std::to_string(lines.size()) + ". "
                           : std::string()) +
                text[messageEntry::helpGoBack]);
        setScreenFocus(1, 0);
        const int key = readKeyOrResize();
        if (key == resizeKey) continue;
        // A page at a time, keeping one line of the last page in sight.
        const std::size_t page = std::max<std::size_t>(1, shown - 1);
        if (scrolling && (key == 'S' || key == 's')) {
            first = std::min(first + page, last);
            continue;
        }
        if (scrolling && (key == 'W' || key == 'w')) {
            first = first > page ? first - page : 0;
            continue;
        }
        clearConsole();
        return;
    }
}
