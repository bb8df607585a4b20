// The console on a real terminal, driven by ncurses.
#pragma once

#include "console/console.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Draws through ncurses on `out`, described by `termType` (nullptr: $TERM).
// Keys come from the terminal when `keysFromTerminal`, else byte by byte from
// standard input. Returns nullptr when the terminal cannot be set up; with
// `refusal`, also when it cannot place the cursor or shows no colours, and
// then says why there.
std::unique_ptr<ConsoleBackend> makeCursesBackend(const char* termType, std::FILE* out, std::FILE* in,
                                                  bool keysFromTerminal, std::string* refusal = nullptr);

// A console without a screen: output is dropped, keys are read byte by byte
// from standard input.
std::unique_ptr<ConsoleBackend> makeHeadlessBackend();

// An ncurses key code as the bytes a console key read delivers: a plain byte,
// or a prefix (224 or 0) and a code for special keys. Empty: not a key the
// game can see.
std::vector<unsigned char> translateCursesKey(int key);

// A Windows attribute colour (0 to 15) as a curses colour number.
int cursesColour(int windowsColour, bool sixteenColours);

// How a console attribute is drawn on a terminal: curses colour numbers and
// attributes. With 16 colours the mapping is direct. With 8, a bright text
// colour is bold (which every such terminal shows bright), and a bright
// background, which they do not all show, is another dark colour chosen so
// that every block still looks different (see curses.cpp).
struct TerminalLook {
    short foreground;
    short background;
    unsigned attributes; // curses A_* bits
    bool operator==(const TerminalLook&) const = default;
};
// `areaText`: the text colour paints part of the cell's area (the half
// blocks of the half-size screenshot view), so with 8 colours it is drawn as
// that colour is as a background, never as bold text: a colour looks the same
// in either half.
TerminalLook terminalLook(std::uint16_t attribute, bool sixteenColours, bool areaText = false);
// Whether `ch` paints part of its cell's area in the text colour.
bool paintsArea(char32_t ch);

// What the Linux console draws in place of `ch` (in a cell of `attribute`,
// text in the low four bits and background in the next): its fonts (Lat15,
// Lat2, Uni2) have no half blocks nor eighth blocks, and draw a missing
// character as a diamond. A half-size view's cell of two colours becomes a
// medium shade of them, of one colour a space in it; the thin bars of the
// grid lines, box drawing's vertical line.
char32_t linuxConsoleCharacter(char32_t ch, std::uint16_t attribute);

// A character of plain ASCII that stands for `ch` in a terminal whose set
// lacks it: a line of a frame as + | -, a shade as :, a dash as -, a letter
// without its accent; ? where nothing stands for it.
char32_t asciiStandIn(char32_t ch);
