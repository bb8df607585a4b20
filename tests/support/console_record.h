// What the game asked of the virtual console's backend besides text: kept
// for the tests, which check pauses and window calls without waiting for
// real time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ConsoleRecord {
    // The pauses the backend was asked to wait (none once the program is
    // ending, none of 0 ms).
    std::vector<int> sleeps;
    std::vector<int> fontSizes;
    std::vector<std::array<int, 4>> windowPositions;
    // The font and window calls as the backend received them, in order:
    // "font 30", "window 600 0 680 1050".
    std::vector<std::string> windowCalls;
    // How often the screen was cleared.
    int clears = 0;
    // When the backend was handed a changed model, by the console's clock.
    std::vector<std::int64_t> presents;
    // Where the cursor stood in each model handed over, and whether shown.
    struct Cursor {
        int x;
        int y;
        bool visible;
        bool operator==(const Cursor&) const = default;
    };
    std::vector<Cursor> cursors;
    // The answers to saves asked for (requestPageSave): empty, or why
    // the save failed.
    std::vector<std::string> saveAnswers;
    // What a screen reader was given to say, and the languages the game said
    // it speaks.
    std::vector<std::string> narrations;
    std::vector<std::string> languages;
};

// The record of the virtual console now running.
ConsoleRecord& consoleRecord();
