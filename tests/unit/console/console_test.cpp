// The console layer: typed lines and their echo, the end of input and
// termination signals, the font and window calls.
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
    std::getline(std::cin, rest);
    EXPECT_EQ(rest, " rest");
    // Every line was echoed where it was typed.
    EXPECT_EQ(console.row(0), "ab cd");
    EXPECT_EQ(console.row(3), "42 rest");
}

TEST(ConsoleLines, BackspaceRemovesWholeCharacters) {
    VirtualConsole console;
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
    wide.press("abcd中\r");
    std::getline(std::cin, line);
    EXPECT_EQ(line, "abcd中");
    EXPECT_EQ(wide.row(0), "abcd");
    EXPECT_EQ(wide.row(1), "中");

    // The bottom right corner ends what a line takes; Backspace works on.
    VirtualConsole full;
    full.setTerminalSize(4, 2);
    full.press(std::string(20, 'x') + "\x08y\r");
    std::getline(std::cin, line);
    EXPECT_EQ(line, "xxxxxxy");
    EXPECT_EQ(full.row(1), "xxy");

    // A prompt below the terminal's last row (which the frame scrolls into
    // that row) takes its line on its own row, up to the edge.
    VirtualConsole below;
    below.setTerminalSize(8, 3);
    std::cout << "\n\n\n\n\nTo: ";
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
    console.press("more keys");
    EXPECT_THROW(readKey(), TerminationRequest);
    int value = 0;
    EXPECT_THROW(std::cin >> value, TerminationRequest);
}

TEST(ConsoleTermination, SignalStatusIsKeptAndSleepsNoLongerWait) {
    VirtualConsole console("abc");
    requestTermination(128 + 15);
    EXPECT_EQ(terminationExitStatus(), 143);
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
    ASSERT_EQ(console.record().windowPositions.size(), 1u);
    EXPECT_EQ(console.record().windowPositions[0], (std::array<int, 4>{600, 0, 680, 1050}));
}

} // namespace
