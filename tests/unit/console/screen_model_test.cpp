// The screen model: text that never wraps, attributes in order, clearing, and
// how bytes become characters.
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

TEST(ConsoleModel, TextNeverWrapsOrScrolls) {
    VirtualConsole console;
    setConsoleCursorPosition(ScreenModel::width - 2, 0);
    // Only two columns are left, so "ab" is kept and "cd" is dropped rather than carried to row 1.
    std::cout << "abcd";
    EXPECT_EQ(console.text(ScreenModel::width - 2, 0, 2), "ab");
    EXPECT_EQ(console.row(1), "");
    setConsoleCursorPosition(0, ScreenModel::height - 1);
    std::cout << "last\nbeyond\nmore";
    EXPECT_EQ(console.row(ScreenModel::height - 1), "last");
    // Row 0 still holds only "ab" at its far right, so it begins with a blank. A scroll would have
    // brought up the empty row 1, and wrapped text would have put a letter here.
    EXPECT_EQ(console.row(0).substr(0, 1), " ");
    // A position outside the buffer is refused and the cursor stays.
    setConsoleCursorPosition(5, 5);
    // One negative coordinate refuses the whole move: y = 3 is not taken either.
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
    // No attribute is set after the line break, so "d" shows that 0x1F carries over to the next
    // row.
    std::cout << "d";
    EXPECT_EQ(console.attributeAt(0, 0), 0x96);
    EXPECT_EQ(console.attributeAt(1, 0), 0x96);
    EXPECT_EQ(console.attributeAt(2, 0), 0x1F);
    EXPECT_EQ(console.attributeAt(0, 1), 0x1F);
    EXPECT_EQ(console.row(1), "d");
}

TEST(ConsoleModel, ClearingEmptiesTheScreenAndHomesTheCursor) {
    VirtualConsole console;
    std::cout << "\n\nhello";
    // The cursor stands at (5, 2) before this, so both coordinates have to be reset.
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
    // 0xCE could open a two-byte UTF-8 character, but a second 0xCE cannot continue one, so each
    // byte is shown by itself as ╬.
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

} // namespace
