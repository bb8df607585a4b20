/*
 * Checks the console layer from both ends: what std::cout, std::cin and the console calls do to a
 * screen model, and what the curses backend writes for such a model. Most tests create a
 * VirtualConsole, queue keys on it, use the ordinary streams and then compare rows, attributes,
 * cursor or recorded calls. Input that runs out raises TerminationRequest instead of blocking, so
 * a test must queue Enter for a line it expects to get back. The backend test needs no virtual
 * console and measures bytes in a temporary file.
 */
#include "console/backends/curses.h"
#include "console/console.h"
#include "virtual_console.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>

namespace {

TEST(ConsoleColours, WindowsColoursBecomeCursesColours) {
    // blue 1, green 2, red 4 on the console; red 1, green 2, blue 4 in curses.
    const int expected8[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    for (int c = 0; c < 16; ++c) {
        // The low three bits choose the colour and bit 8 adds brightness: 9 is bright blue, so it
        // gives 4 + 8 = 12 with bright colours and plain 4 without.
        EXPECT_EQ(cursesColour(c, true), expected8[c & 7] + ((c & 8) ? 8 : 0)) << c;
        EXPECT_EQ(cursesColour(c, false), expected8[c & 7]) << c;
    }
}

TEST(ConsoleModel, TextNeverWrapsOrScrolls) {
    VirtualConsole console;
    setConsoleCursorPosition(ScreenModel::width - 2, 0);
    // Two cells are left in the row: "ab" fills them, and "cd" is dropped rather than carried to
    // row 1.
    std::cout << "abcd";
    EXPECT_EQ(console.text(ScreenModel::width - 2, 0, 2), "ab");
    EXPECT_EQ(console.row(1), "");
    setConsoleCursorPosition(0, ScreenModel::height - 1);
    std::cout << "last\nbeyond\nmore";
    EXPECT_EQ(console.row(ScreenModel::height - 1), "last");
    // Row 0 still ends in "ab", so its first cell is a blank. Had the screen scrolled, the row
    // would be empty and this would compare an empty string.
    EXPECT_EQ(console.row(0).substr(0, 1), " ");
    // A position outside the buffer is refused and the cursor stays.
    setConsoleCursorPosition(5, 5);
    setConsoleCursorPosition(-1, 3);
    EXPECT_EQ(console.model().cursorX, 5);
    EXPECT_EQ(console.model().cursorY, 5);
}

TEST(ConsoleModel, AttributesFollowTheTextInOrder) {
    VirtualConsole console;
    setConsoleAttribute(0x96);
    std::cout << "ab";
    setConsoleAttribute(0x1F);
    std::cout << "c\n";
    std::cout << "d";
    EXPECT_EQ(console.attributeAt(0, 0), 0x96);
    EXPECT_EQ(console.attributeAt(1, 0), 0x96);
    EXPECT_EQ(console.attributeAt(2, 0), 0x1F);
    // A line break does not reset the attribute.
    EXPECT_EQ(console.attributeAt(0, 1), 0x1F);
    EXPECT_EQ(console.row(1), "d");
}

TEST(ConsoleModel, ClearingEmptiesTheScreenAndHomesTheCursor) {
    VirtualConsole console;
    std::cout << "\n\nhello";
    clearConsole();
    EXPECT_EQ(console.row(2), "");
    EXPECT_EQ(console.model().cursorX, 0);
    EXPECT_EQ(console.model().cursorY, 0);
    EXPECT_EQ(console.record().clears, 1);
}

TEST(ConsoleModel, Utf8PassesAndOtherBytesShowInCodePage437) {
    VirtualConsole console;
    std::cout << "Wyjdź Größe";
    setConsoleAttribute(0x87);
    // CE, CA, CB and C5 would each begin a two-byte UTF-8 character, but no continuation byte
    // follows, so each shows as its own code page sign. FF never occurs in UTF-8.
    std::cout << "\xCE\xCE";
    setConsoleAttribute(0x87);
    std::cout << "\xCA\xCA"
              << "\xCB\xCB";
    setConsoleAttribute(0x96);
    std::cout << "\xC5\xC5";
    setConsoleAttribute(7);
    std::cout << "\xFF!";
    EXPECT_EQ(console.row(0), "Wyjdź Größe╬╬╩╩╦╦┼┼\u00A0!");
}

TEST(ConsoleKeys, CursesKeysBecomeConsoleKeyBytes) {
    // Cursor and editing keys give 224 and a code, function keys 0 and a code counted from 59, so
    // F4 gives 59 + 3 = 62. Keys without a translation give no bytes at all.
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

TEST(ConsoleLines, FormattedExtractionReadsWordByWord) {
    VirtualConsole console("ab cd\r\r  \r42 rest\r");
    showConsoleCursor();
    std::string first;
    std::string second;
    int number = 0;
    std::cin >> first;
    EXPECT_EQ(first, "ab");
    std::cin >> second;
    EXPECT_EQ(second, "cd");
    // Empty and blank lines are skipped; the rest of a line stays for later.
    std::cin >> number;
    EXPECT_EQ(number, 42);
    std::string rest;
    // Takes what the extraction left of the same line, with its leading space, and needs no
    // further Enter.
    std::getline(std::cin, rest);
    EXPECT_EQ(rest, " rest");
    // Every line was echoed where it was typed.
    EXPECT_EQ(console.row(0), "ab cd");
    // The fourth line typed, after "ab cd", an empty line and one of two spaces, hence row 3.
    EXPECT_EQ(console.row(3), "42 rest");
}

TEST(ConsoleLines, BackspaceRemovesWholeCharacters) {
    VirtualConsole console;
    // Two Backspaces empty the line, then 7F takes both bytes of "ł" at once; removing one byte
    // would leave a broken character before the "y".
    console.press("ab\x08\x08xł\x7Fy\r");
    console.pressSpecial(224, 72);
    std::string line;
    std::getline(std::cin, line);
    EXPECT_EQ(line, "xy");
    EXPECT_EQ(console.row(0), "xy");
}

TEST(ConsoleLines, TheEchoWrapsAtTheTerminalsEdgeAndStopsAtItsEnd) {
    VirtualConsole console;
    console.setTerminalSize(10, 4);
    std::cout << "ab";
    // 8 letters fill row 0; "kl" go on at the start of row 1, and Backspace
    // goes back over the row's start.
    console.press("cdefghij");
    // The three Backspaces remove "l", "k" and, back on row 0, "j"; "m" then takes the last cell
    // of that row.
    console.press("kl\x08\x08\x08m");
    console.press("\r");
    std::string line;
    std::getline(std::cin, line);
    EXPECT_EQ(line, "cdefghim");
    EXPECT_EQ(console.row(0), "abcdefghim");
    EXPECT_EQ(console.row(1), "");

    // A wide letter that does not fit at the end of a row starts the next.
    VirtualConsole wide;
    wide.setTerminalSize(5, 3);
    // Four letters leave one of five columns, and the wide letter needs two.
    wide.press("abcd中\r");
    std::getline(std::cin, line);
    EXPECT_EQ(line, "abcd中");
    EXPECT_EQ(wide.row(0), "abcd");
    EXPECT_EQ(wide.row(1), "中");

    // The bottom right corner ends what a line takes; Backspace works on.
    VirtualConsole full;
    full.setTerminalSize(4, 2);
    // Of 4 x 2 = 8 cells a line fills 7, so 7 of the 20 letters are taken; Backspace leaves 6 and
    // "y" makes 7 again.
    full.press(std::string(20, 'x') + "\x08y\r");
    std::getline(std::cin, line);
    EXPECT_EQ(line, "xxxxxxy");
    EXPECT_EQ(full.row(1), "xxy");

    // A prompt below the terminal's last row (which the frame scrolls into
    // that row) takes its line on its own row, up to the edge.
    VirtualConsole below;
    below.setTerminalSize(8, 3);
    std::cout << "\n\n\n\n\nTo: ";
    // The prompt uses 4 of 8 columns and the last cell stays free, which leaves room for "1", "2"
    // and the space.
    below.press("12 345678\r");
    std::getline(std::cin, line);
    EXPECT_EQ(line, "12 ");
    EXPECT_EQ(below.row(5), "To: 12");
    EXPECT_EQ(below.row(6), "");
    EXPECT_EQ(below.model().typingRow, -1) << "only while the line is read";
}

TEST(ConsoleLines, TheCursorStaysWhereTypingGoesOn) {
    VirtualConsole console;
    console.setTerminalSize(6, 5);
    // Six letters fill the row of six, so the cursor waits at the start of row 1. Without an Enter
    // the read ends in a TerminationRequest, with the cursor still there to be checked.
    console.press("abcdef");
    showConsoleCursor();
    std::string line;
    EXPECT_THROW(std::getline(std::cin, line), TerminationRequest);
    EXPECT_EQ(console.model().cursorX, 0);
    EXPECT_EQ(console.model().cursorY, 1);
}

TEST(ConsoleTermination, ClosedInputEndsEveryLaterRead) {
    VirtualConsole console("a");
    EXPECT_EQ(readKey(), 'a');
    EXPECT_FALSE(terminationRequested());
    try {
        readKey();
        FAIL() << "a read past the end of input returned";
    } catch (const TerminationRequest& request) {
        EXPECT_EQ(request.exitStatus, 0);
    }
    EXPECT_TRUE(terminationRequested());
    // Keys queued after the end are not delivered: once made, the request holds.
    console.press("more keys");
    EXPECT_THROW(readKey(), TerminationRequest);
    int value = 0;
    // A stream swallows an exception from its buffer unless its exception mask includes badbit, so
    // this also checks that the request gets out through the extraction.
    EXPECT_THROW(std::cin >> value, TerminationRequest);
}

TEST(ConsoleTermination, SignalStatusIsKeptAndSleepsNoLongerWait) {
    VirtualConsole console("abc");
    requestTermination(128 + 15);
    EXPECT_EQ(terminationExitStatus(), 143);
    // The request goes before the keys still queued.
    EXPECT_THROW(readKey(), TerminationRequest);
    sleepMilliseconds(1000);
    EXPECT_TRUE(console.record().sleeps.empty()) << "the pause is not waited";
}

TEST(ConsoleWindow, FontAndWindowCallsAreRecorded) {
    VirtualConsole console;
    SetConsoleFontSize(10);
    SetConsolePosition(600, 0, 680, 1050);
    EXPECT_EQ(consoleFontSize(), 10);
    EXPECT_EQ(console.record().fontSizes, std::vector<int>{10});
    // Stops the test here if nothing was recorded, since the next line reads the first element.
    ASSERT_EQ(console.record().windowPositions.size(), 1u);
    EXPECT_EQ(console.record().windowPositions[0], (std::array<int, 4>{600, 0, 680, 1050}));
}

// ncurses writes to the descriptor behind the FILE, so a temporary file
// counts its bytes.
std::size_t bytesWritten(FILE* file) {
    // Bytes still in the FILE's buffer would be missing from the size fstat reports.
    std::fflush(file);
    struct stat status {};
    fstat(fileno(file), &status);
    return static_cast<std::size_t>(status.st_size);
}

TEST(CursesBackend, SecondFlushOfAnUnchangedModelWritesNoCells) {
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    ASSERT_NE(out, nullptr);
    // A temporary file has no terminal size to ask for, so curses takes it from these variables;
    // they are unset at the end so that later tests do not inherit them.
    setenv("LINES", "40", 1);
    setenv("COLUMNS", "120", 1);
    auto backend = makeCursesBackend("xterm-256color", out, in, false);
    ASSERT_NE(backend, nullptr);
    ScreenModel model;
    // Neighbouring cells differ in the attribute's upper four bits (x = 17 gives 0x10), so the
    // first drawing has to change colours all along the row.
    for (int x = 0; x < 60; ++x) model.at(x, 5) = ScreenCell{U'#', static_cast<std::uint16_t>(x % 16 << 4)};
    model.usedWidth = 60;
    model.usedHeight = 6;
    model.cursorVisible = false;
    backend->present(model, 30);
    const std::size_t first = bytesWritten(out);
    backend->present(model, 30);
    // The file only grows, so each count subtracts what the earlier drawings wrote.
    const std::size_t second = bytesWritten(out) - first;
    model.at(3, 5).ch = U'x';
    backend->present(model, 30);
    const std::size_t third = bytesWritten(out) - first - second;
    // The backend goes before the files it was given are closed, and after the last count, so what
    // it writes on ending is not measured.
    backend.reset();
    std::fclose(out);
    std::fclose(in);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    EXPECT_GT(first, 300u);
    EXPECT_EQ(second, 0u);
    EXPECT_GT(third, 0u);
    // Room for a cursor move, colours and one character, but far below the more than 300 bytes of
    // the full drawing.
    EXPECT_LT(third, 64u);
}

} // namespace
