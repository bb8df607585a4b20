// The ncurses backend: keys as a console delivers them, the colours on 16- and
// 8-colour terminals, and what it writes to a real terminal.
#include "console/backends/curses.h"
#include "console/console.h"
#include "console/terminal_frame.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "play_fixture.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <curses.h>
#include <iostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace {

TEST(ConsoleColours, WindowsColoursBecomeCursesColours) {
    // blue 1, green 2, red 4 on the console; red 1, green 2, blue 4 in curses.
    const int expected8[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(cursesColour(c, true), expected8[c & 7] + ((c & 8) ? 8 : 0)) << c;
        EXPECT_EQ(cursesColour(c, false), expected8[c & 7]) << c;
    }
}

TEST(ConsoleKeys, CursesKeysBecomeConsoleKeyBytes) {
    const std::vector<std::pair<int, std::vector<unsigned char>>> cases = {
        {KEY_UP, {224, 72}},
        {KEY_DOWN, {224, 80}},
        {KEY_LEFT, {224, 75}},
        {KEY_RIGHT, {224, 77}},
        {KEY_HOME, {224, 71}},
        {KEY_END, {224, 79}},
        {KEY_PPAGE, {224, 73}},
        {KEY_NPAGE, {224, 81}},
        {KEY_IC, {224, 82}},
        {KEY_DC, {224, 83}},
        {KEY_F(1), {0, 59}},
        {KEY_F(4), {0, 62}},
        {27, {27}},
        {'\r', {13}},
        {'\n', {13}},
        {KEY_ENTER, {13}},
        {'a', {'a'}},
        {'Z', {'Z'}},
        {200, {200}},
        {KEY_BACKSPACE, {8}},
        {KEY_MOUSE, {}},
        {KEY_F(12), {}},
    };
    for (const auto& [key, bytes] : cases) EXPECT_EQ(translateCursesKey(key), bytes) << key;
}

TEST(ConsoleKeys, SpecialKeysArriveAsPrefixAndCode) {
    VirtualConsole console;
    console.pressSpecial(224, 75);
    console.press("x");
    EXPECT_EQ(readKey(), 224);
    EXPECT_EQ(readKey(), 75);
    EXPECT_EQ(readKey(), 'x');
}

// With arrow keys asked for, each arrow is the letter it stands for in key
// reads (play, the menus), and still types nothing in a typed line.
TEST(ConsoleKeys, ArrowKeysOnRequestAreTheLettersOfPlay) {
    const struct {
        unsigned char code;
        int letter;
    } arrows[] = {{75, 'a'}, {77, 'd'}, {72, 'w'}, {80, 's'}};
    useArrowKeys(true);
    {
        VirtualConsole console;
        for (const auto& arrow : arrows) {
            console.pressSpecial(224, arrow.code);
            EXPECT_EQ(readKey(), arrow.letter) << static_cast<int>(arrow.code);
        }
        // Home and F1 stay what they are.
        console.pressSpecial(224, 71);
        console.pressSpecial(0, 59);
        EXPECT_EQ(readKey(), 224);
        EXPECT_EQ(readKey(), 71);
        EXPECT_EQ(readKey(), 0);
        EXPECT_EQ(readKey(), 59);
        console.press("n");
        console.pressSpecial(224, 77);
        console.press("o\r");
        std::string line;
        std::getline(std::cin, line);
        EXPECT_EQ(line, "no");
    }
    useArrowKeys(false);
    VirtualConsole console;
    console.pressSpecial(224, 77);
    EXPECT_EQ(readKey(), 224) << "off again: the arrow is its two bytes";
    EXPECT_EQ(readKey(), 77);
}

// ncurses writes to the descriptor behind the FILE, so a temporary file
// counts its bytes.
std::size_t bytesWritten(FILE* file) {
    std::fflush(file);
    struct stat status {};
    fstat(fileno(file), &status);
    return static_cast<std::size_t>(status.st_size);
}

TEST(CursesBackend, SecondFlushOfAnUnchangedModelWritesNoCells) {
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    ASSERT_NE(out, nullptr);
    setenv("LINES", "40", 1);
    setenv("COLUMNS", "120", 1);
    // Drawn through ncurses, whatever terminal the tests run from.
    unsetenv("COLORTERM");
    auto backend = makeCursesBackend("xterm-256color", out, in, false);
    ASSERT_NE(backend, nullptr);
    ScreenModel model;
    for (int x = 0; x < 60; ++x) model.at(x, 5) = ScreenCell{U'#', static_cast<std::uint16_t>(x % 16 << 4)};
    model.usedWidth = 60;
    model.usedHeight = 6;
    model.cursorVisible = false;
    backend->present(model, 30);
    const std::size_t first = bytesWritten(out);
    backend->present(model, 30);
    const std::size_t second = bytesWritten(out) - first;
    model.at(3, 5).ch = U'x';
    backend->present(model, 30);
    const std::size_t third = bytesWritten(out) - first - second;
    backend.reset();
    std::fclose(out);
    std::fclose(in);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    EXPECT_GT(first, 300u);
    EXPECT_EQ(second, 0u);
    EXPECT_GT(third, 0u);
    EXPECT_LT(third, 64u);
}

// How an eight-colour terminal draws a look: the colour of the background
// and of the text, and whether an underline shows.
struct Drawn {
    short background;
    short text;
    bool underline;
};
enum class EightColourTerminal { XTerm, XtermJs, LinuxConsole };

Drawn drawnOn(EightColourTerminal terminal, const TerminalLook& look) {
    const bool bold = look.attributes & A_BOLD;
    const bool reverse = look.attributes & A_REVERSE;
    short text = look.foreground;
    short background = look.background;
    switch (terminal) {
    case EightColourTerminal::XTerm:
        // Bold brightens the text colour, then reverse video swaps the two.
        if (bold) text = static_cast<short>(text + 8);
        if (reverse) std::swap(text, background);
        break;
    case EightColourTerminal::XtermJs:
    case EightColourTerminal::LinuxConsole:
        // Reverse video first; bold brightens whatever is the text then.
        if (reverse) std::swap(text, background);
        if (bold) text = static_cast<short>(text + 8);
        break;
    }
    // The Linux console's terminfo forbids underlining coloured text.
    const bool underline = (look.attributes & A_UNDERLINE) && terminal != EightColourTerminal::LinuxConsole;
    return {background, text, underline};
}

// The sixteen colours of each terminal's own palette, by curses number
// (bold text takes the bright eight): XTerm's defaults, xterm.js's and the
// Linux console's.
const std::array<std::uint32_t, 16>& paletteOf(EightColourTerminal terminal) {
    static const std::array<std::uint32_t, 16> xterm = {
        0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
        0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
    static const std::array<std::uint32_t, 16> xtermJs = {
        0x2e3436, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b, 0x06989a, 0xd3d7cf,
        0x555753, 0xef2929, 0x8ae234, 0xfce94f, 0x729fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec};
    static const std::array<std::uint32_t, 16> linux = {
        0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa,
        0x555555, 0xff5555, 0x55ff55, 0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};
    return terminal == EightColourTerminal::XTerm     ? xterm
           : terminal == EightColourTerminal::XtermJs ? xtermJs
                                                      : linux;
}

// The contrast of two colours as WCAG reckons it (1 to 21).
double contrast(std::uint32_t a, std::uint32_t b) {
    const auto luminance = [](std::uint32_t rgb) {
        const auto channel = [](std::uint32_t value) {
            const double c = static_cast<double>(value) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel((rgb >> 8) & 0xFF) +
               0.0722 * channel(rgb & 0xFF);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(TerminalLook, SixteenColoursAreKeptAndEightTellEveryLookApartOnEveryTerminal) {
    EXPECT_EQ(terminalLook(0x96, true), (TerminalLook{COLOR_YELLOW, COLOR_BLUE + 8, A_NORMAL}));
    // Every look the catalogue and the player have: glyph and attribute.
    std::set<std::pair<std::string, std::uint16_t>> looks = {{"&&", 0x9F}, {"&&", 0x1F}, {"  ", 0x07}};
    for (int id = -16; id <= 1000; ++id) {
        const BlockInfo& info = blockInfo(id);
        if (info.glyph) looks.insert({info.glyph, info.attribute});
    }
    for (const EightColourTerminal terminal :
         {EightColourTerminal::XTerm, EightColourTerminal::XtermJs, EightColourTerminal::LinuxConsole}) {
        SCOPED_TRACE(static_cast<int>(terminal));
        // What a player sees of a look: the background, and the text colour
        // only where there is text (the grid-line flags are drawn as text).
        std::set<std::tuple<std::string, short, short, bool>> seen;
        for (const auto& [glyph, attribute] : looks) {
            const Drawn drawn = drawnOn(terminal, terminalLook(attribute, false));
            const bool blank = glyph == "  " && (attribute & 0x1800) == 0;
            EXPECT_TRUE(blank || drawn.text % 8 != drawn.background || drawn.text >= 8)
                << glyph << " " << std::hex << attribute << ": text in its background's colour";
            // A glyph stands out from its own ground by more than hue: the
            // ores on XTerm's light grey were 1.0 to 1.3.
            const std::array<std::uint32_t, 16>& palette = paletteOf(terminal);
            const bool spaces = glyph.find_first_not_of(' ') == std::string::npos;
            const double apart = spaces ? 21.0
                                        : contrast(palette[static_cast<std::size_t>(drawn.text)],
                                                   palette[static_cast<std::size_t>(drawn.background)]);
            EXPECT_GE(apart, 1.5) << glyph << " " << std::hex << attribute
                                  << ": hard to tell from its ground";
            EXPECT_TRUE(seen.insert({glyph + std::to_string(attribute & 0x1800), drawn.background,
                                     blank ? short{-1} : drawn.text, drawn.underline})
                            .second)
                << glyph << " " << std::hex << attribute << " looks like another block on 8 colours";
        }
    }
}

// The half-size screenshot view draws two world cells in one, the upper in
// the half block's text colour and the lower in its background: each colour
// looks the same in either half at every colour depth, or the view shows
// stripes.
TEST(TerminalLook, AColourIsTheSameInTheUpperAndTheLowerHalf) {
    EXPECT_TRUE(paintsArea(U'▀'));
    EXPECT_FALSE(paintsArea(U'#'));
    for (const bool sixteen : {true, false}) {
        for (const EightColourTerminal terminal :
             {EightColourTerminal::XTerm, EightColourTerminal::XtermJs, EightColourTerminal::LinuxConsole}) {
            for (int upper = 0; upper < 16; ++upper) {
                for (int lower = 0; lower < 16; ++lower) {
                    const auto cell = static_cast<std::uint16_t>(lower << 4 | upper);
                    const auto flipped = static_cast<std::uint16_t>(upper << 4 | lower);
                    const Drawn drawn = drawnOn(terminal, terminalLook(cell, sixteen, true));
                    const Drawn other = drawnOn(terminal, terminalLook(flipped, sixteen, true));
                    EXPECT_EQ(drawn.text, other.background)
                        << "upper " << upper << " lower " << lower << (sixteen ? " in 16" : " in 8");
                }
            }
        }
    }
}

} // namespace
