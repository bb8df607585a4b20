// The echo of a typed line, as a console shows it: characters wrap to the
// next row at the terminal's right edge, and the cursor always stands where
// typing goes on. A line that has reached the bottom right corner takes no
// more characters, so typing never writes past the terminal. A line that
// starts below the terminal's last row (the frame scrolls it into that row)
// keeps to its row. The edges are the terminal's as it is at each character.
#pragma once

#include "console/screen_model.h"

#include <cstddef>
#include <string>
#include <vector>

class TypedLineEcho {
  public:
    // Typing starts at the model's cursor.
    explicit TypedLineEcho(ScreenModel& model);

    // One byte as typed; whole characters are echoed once complete.
    void type(unsigned char byte);
    // Backspace: the last character (or a half-typed one) goes.
    void eraseLast();
    // Enter: the line as typed, and the cursor on the next row.
    std::string finish();

  private:
    struct Character {
        int x;
        int y;
        std::size_t bytes;
        int columns;
    };

    void commit();
    void place(const std::string& character, int width);

    ScreenModel& model_;
    int startRow_;
    std::string line_;
    std::string pending_;
    std::vector<Character> echoed_;
};
