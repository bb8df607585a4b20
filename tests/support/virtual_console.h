// A console without a terminal, for tests: scripted key presses and typed
// text go in; the screen model, the recorded sleeps and window calls come out.
// When the script runs out, the next read ends like closed input does, with a
// TerminationRequest, so a test can never hang on a missing key.
#pragma once

#include "console/console.h"
#include "console_record.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class VirtualConsole {
  public:
    explicit VirtualConsole(std::string_view keys = {});
    ~VirtualConsole();
    VirtualConsole(const VirtualConsole&) = delete;
    VirtualConsole& operator=(const VirtualConsole&) = delete;

    // Each byte is one key press; typed lines are their bytes and "\r".
    void press(std::string_view keys);
    // A special key: the prefix (224 or 0) and its code in one press.
    void pressSpecial(unsigned char prefix, unsigned char code);

    // The console's clock stands still except in sleeps; with this, every look
    // at it also moves it on, as work between looks would.
    void passTimeOnEveryLook(int milliseconds);

    // The rows the game believes the terminal shows (the model's height unless set).
    void setTerminalRows(int rows);
    void setTerminalSize(int columns, int rows);
    // In the script, after the presses so far: the terminal takes this size.
    void resize(int columns, int rows);

    // For crash tests in a forked process: the process ends at once, the way
    // a kill ends it (no save, no destructor, nothing flushed), when the
    // script has run out, or in the `occurrence`th sleep of `milliseconds`
    // from now on (a fall and a mining bar sleep as they go).
    void endProcessWhenScriptEnds();
    void endProcessAtSleep(int milliseconds, int occurrence);

    std::string row(int y) const;
    // The text of `length` characters from column x of row y.
    std::string text(int x, int y, int length) const;
    std::uint16_t attributeAt(int x, int y) const;
    const ScreenModel& model() const;
    const ConsoleRecord& record() const;
    int sleepTotal() const;
    std::size_t keysLeft() const;
};
