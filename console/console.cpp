#include "console/console.h"

#include "console/attributes.h"
#include "console/screen_reader.h"
#include "console/special_keys.h"
#include "console/text_width.h"
#include "console/typed_line.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>

namespace {

struct ConsoleState {
    ScreenModel model;
    std::unique_ptr<ConsoleBackend> backend;
    // The second byte of a special key, handed out by the next read, and
    // keys typed ahead by the program itself.
    std::deque<unsigned char> pendingBytes;
    int fontSize = playFontSize;
    bool terminating = false;
    int exitStatus = 0;
    bool terminalHungUp = false;
    // What the backend was last shown, to skip flushes with nothing new.
    std::uint64_t presentedChanges = ~std::uint64_t{0};
    bool presentedCursorVisible = false;
    int presentedFontSize = 0;
    std::int64_t lastFlush = 0;
    std::function<void()> idleWork;
    std::function<void()> escapeWork;
    int idleInterval = 0;
    bool inIdleWork = false;
    InputRecorder* recorder = nullptr;
};

ConsoleState& state() {
    static ConsoleState consoleState;
    return consoleState;
}

std::vector<unsigned char> nextKeyPress(bool wakeOnResize = false);

// Typed lines: echoed into the screen, Backspace edits, Enter ends.
std::string readTypedLine() {
    TypedLineEcho echo(state().model);
    for (;;) {
        const std::vector<unsigned char> press = nextKeyPress();
        if (press.size() != 1) continue; // arrows and function keys type nothing
        const unsigned char key = press[0];
        if (key == 13 || key == 10) return echo.finish();
        if (key == 8 || key == 127) {
            echo.eraseLast();
            continue;
        }
        if (key < 0x20) continue;
        echo.type(key);
    }
}

class ModelOutputBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char byte = traits_type::to_char_type(ch);
        writeBytes(state().model, &byte, 1);
        return ch;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        writeBytes(state().model, text, static_cast<std::size_t>(count));
        return count;
    }
    // Text is in the model as soon as it is written; the terminal is brought
    // up to date before every read and sleep, not at every std::endl.
    int sync() override { return 0; }
};

class KeyboardInputBuffer : public std::streambuf {
  public:
    // Forget the rest of a typed line, so a new console starts with nothing.
    void discard() {
        line_.clear();
        setg(nullptr, nullptr, nullptr);
    }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // A backend that hands whole lines (a replay) gives them here.
        std::optional<std::string> given;
        if (state().backend) given = state().backend->readLine();
        if (given) {
            line_ = std::move(*given);
        } else {
            // Shown from its first flush on, in the terminal's last row if
            // it starts below it.
            ScreenModel& model = state().model;
            settlePendingBytes(model);
            model.typingRow = model.cursorY;
            ++model.changes;
            try {
                flushConsole();
                line_ = readTypedLine();
            } catch (...) {
                model.typingRow = -1;
                ++model.changes;
                throw;
            }
            model.typingRow = -1;
            ++model.changes;
            // Only play sets a recorder, and only its prompts read lines then.
            if (state().recorder) state().recorder->recordLine(line_);
        }
        line_ += '\n';
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

  private:
    std::string line_;
};

ModelOutputBuffer outputBuffer;
KeyboardInputBuffer inputBuffer;
std::streambuf* savedCout = nullptr;
std::streambuf* savedCin = nullptr;

// The next key press; no bytes for a resize when `wakeOnResize` asks for
// it (otherwise the screen is shown again at the new size, and the wait goes on).
std::vector<unsigned char> nextKeyPress(bool wakeOnResize) {
    ConsoleState& console = state();
    if (console.terminating) throw TerminationRequest{console.exitStatus};
    if (!console.pendingBytes.empty()) {
        const unsigned char byte = console.pendingBytes.front();
        console.pendingBytes.pop_front();
        return {byte};
    }
    for (;;) {
        flushConsole();
        std::vector<unsigned char> press;
        if (!console.backend || !console.backend->readKey(press)) {
            requestTermination(0);
            throw TerminationRequest{console.exitStatus};
        }
        if (!press.empty() || wakeOnResize) return press;
        console.presentedChanges = ~std::uint64_t{0};
    }
}

// A key press's next byte; resizeKey for a resize when `wakeOnResize` asks
// for it.
bool arrowKeysChosen = false;

// With arrow keys on, an arrow is the letter it stands for: a, d, w, s in
// play, and w, s in the menus, which take either case. (Typed lines read
// their presses apart, and an arrow types nothing there.)
std::vector<unsigned char> asArrowLetter(std::vector<unsigned char> press) {
    if (!arrowKeysChosen || press.size() != 2) return press;
    const std::pair<SpecialKey, unsigned char> letters[] = {
        {SpecialKey::Left, 'a'}, {SpecialKey::Right, 'd'}, {SpecialKey::Up, 'w'}, {SpecialKey::Down, 's'}};
    for (const auto& [key, letter] : letters) {
        const SpecialKeyBytes bytes = specialKeyBytes[static_cast<std::size_t>(key)];
        if (press[0] == bytes.prefix && press[1] == bytes.code) return {letter};
    }
    return press;
}

int nextByte(bool wakeOnResize) {
    ConsoleState& console = state();
    if (console.terminating) throw TerminationRequest{console.exitStatus};
    if (console.pendingBytes.empty()) {
        const std::vector<unsigned char> press = asArrowLetter(nextKeyPress(wakeOnResize));
        if (press.empty()) return resizeKey;
        console.pendingBytes.assign(press.begin(), press.end());
    }
    const unsigned char byte = console.pendingBytes.front();
    console.pendingBytes.pop_front();
    return byte;
}

} // namespace

std::int64_t ConsoleBackend::milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ScreenModel& consoleModel() {
    return state().model;
}

namespace {
bool terminalPaletteChosen = false;
bool colourChosen = true;
} // namespace

void useColour(bool colour) {
    colourChosen = colour;
}

bool colourWanted() {
    return colourChosen;
}

bool noColourAsked() {
    const char* noColour = std::getenv("NO_COLOR");
    return noColour && *noColour;
}

bool consoleShowsColour() {
    return !state().backend || state().backend->showsColour();
}

bool consoleShowsUnicode() {
    return !state().backend || state().backend->showsUnicode();
}

void useArrowKeys(bool arrowKeys) {
    arrowKeysChosen = arrowKeys;
}

void useTerminalPalette(bool terminalPalette) {
    terminalPaletteChosen = terminalPalette;
}

bool terminalPaletteWanted() {
    return terminalPaletteChosen;
}

void startConsole(std::unique_ptr<ConsoleBackend> backend) {
    stopConsole();
    ConsoleState& console = state();
    console.model = ScreenModel{};
    console.pendingBytes.clear();
    console.fontSize = playFontSize;
    console.terminating = false;
    console.exitStatus = 0;
    console.terminalHungUp = false;
    console.presentedChanges = ~std::uint64_t{0};
    console.idleWork = nullptr;
    console.idleInterval = 0;
    console.escapeWork = nullptr;
    console.backend = std::move(backend);
    forgetNarration();
    console.lastFlush = console.backend ? console.backend->milliseconds() : 0;
    std::cout.flush();
    savedCout = std::cout.rdbuf(&outputBuffer);
    savedCin = std::cin.rdbuf(&inputBuffer);
    std::cin.clear();
    // A read that is cut off by a termination request must leave the stream
    // with the request, not end as a quiet failed extraction.
    std::cin.exceptions(std::ios::badbit);
    inputBuffer.discard();
}

void forgetConsoleBackend() {
    ConsoleState& console = state();
    [[maybe_unused]] ConsoleBackend* dropped = console.backend.release();
    console.idleWork = nullptr;
    console.idleInterval = 0;
    console.escapeWork = nullptr;
}

std::int64_t consoleMilliseconds() {
    ConsoleState& console = state();
    return console.backend ? console.backend->milliseconds() : 0;
}

void setConsoleIdleWork(std::function<void()> work, int intervalMs) {
    ConsoleState& console = state();
    console.idleWork = std::move(work);
    console.idleInterval = console.idleWork ? std::max(0, intervalMs) : 0;
}

int consoleIdleInterval() {
    return state().idleInterval;
}

void runConsoleIdleWork() {
    ConsoleState& console = state();
    if (!console.idleWork || console.inIdleWork || console.terminating) return;
    console.inIdleWork = true;
    try {
        console.idleWork();
    } catch (...) {
        console.inIdleWork = false;
        throw;
    }
    console.inIdleWork = false;
    flushConsole();
}

void setConsoleEscapeWork(std::function<void()> work) {
    state().escapeWork = std::move(work);
}

void runConsoleEscapeWork() {
    ConsoleState& console = state();
    if (console.escapeWork && !console.terminating) console.escapeWork();
}

void setConsoleWarning(const std::string& text, int row) {
    ScreenModel& model = state().model;
    if (model.warningText == text && model.warningRow == row) return;
    model.warningText = text;
    model.warningRow = text.empty() ? -1 : row;
    ++model.changes;
}

void stopConsole() {
    ConsoleState& console = state();
    if (savedCout) std::cout.rdbuf(savedCout);
    if (savedCin) std::cin.rdbuf(savedCin);
    savedCout = nullptr;
    savedCin = nullptr;
    std::cin.exceptions(std::ios::goodbit);
    std::cin.clear();
    if (console.backend) console.backend->restoreTerminal();
    console.backend.reset();
}

void setConsoleAttribute(std::uint16_t attribute) {
    // Without colour everything is plain text; the glyphs tell blocks apart.
    setModelAttribute(state().model, colourChosen ? attribute : attribute::neutral);
}

void setConsoleCursorPosition(int x, int y) {
    setModelCursor(state().model, x, y);
}

void clearConsole() {
    clearModel(state().model);
    forgetScreenFocus();
}

void hideConsoleCursor() {
    state().model.cursorVisible = false;
}
void showConsoleCursor() {
    state().model.cursorVisible = true;
}

void setTerminalNoticeTexts(const std::string& tooSmall, const std::string& has,
                            const std::string& smallerViewDistance) {
    state().model.terminalHasText = has;
    state().model.tooSmallText = tooSmall;
    state().model.smallerViewText = smallerViewDistance;
}

void SetConsoleFontSize(int size) {
    ConsoleState& console = state();
    console.fontSize = size;
    // Now, not at the next flush: the window calls that follow are made at
    // this font (a console keeps its rows and columns when the font changes,
    // so the window would be placed first and then resized).
    if (console.backend) console.backend->setFontSize(size);
}

void SetConsolePosition(int x, int y, int width, int height) {
    if (state().backend) state().backend->placeWindow(x, y, width, height);
}

int consoleRows() {
    ConsoleState& console = state();
    const int rows = console.backend ? console.backend->terminalRows() : ScreenModel::height;
    return std::clamp(rows, 1, static_cast<int>(ScreenModel::height));
}

int consoleColumns() {
    ConsoleState& console = state();
    const int columns = console.backend ? console.backend->terminalColumns() : ScreenModel::width;
    return std::clamp(columns, 1, static_cast<int>(ScreenModel::width));
}

int consoleFontSize() {
    return state().fontSize;
}

int readKey() {
    return nextByte(false);
}

int readKeyOrResize() {
    return nextByte(true);
}

void sleepMilliseconds(int milliseconds) {
    ConsoleState& console = state();
    flushConsole();
    // Once the program is ending, pauses only delay the save.
    if (console.terminating || !console.backend || milliseconds <= 0) return;
    console.backend->sleep(milliseconds);
}

void checkForTermination() {
    ConsoleState& console = state();
    if (console.backend && !console.terminating) console.backend->pollSignals();
}

void flushConsole() {
    ConsoleState& console = state();
    checkForTermination();
    if (!console.backend) return;
    console.lastFlush = console.backend->milliseconds();
    if (console.terminalHungUp) return;
    // For a screen reader: the narration, and the cursor at the focus, for
    // as long as the terminal shows this flush.
    std::optional<NarrationShown> narration;
    if (screenReaderWanted())
        narration.emplace(console.model, consoleRows(), consoleColumns(), console.model.typingRow >= 0);
    else
        takeNarrationAway(console.model, consoleColumns());
    const ScreenModel& model = console.model;
    if (model.changes == console.presentedChanges && model.cursorVisible == console.presentedCursorVisible &&
        console.fontSize == console.presentedFontSize)
        return;
    console.presentedChanges = model.changes;
    console.presentedCursorVisible = model.cursorVisible;
    console.presentedFontSize = console.fontSize;
    console.backend->present(model, console.fontSize);
}

void flushConsoleIfDue() {
    ConsoleState& console = state();
    if (!console.backend) return;
    if (console.backend->milliseconds() - console.lastFlush >= consoleFlushInterval) flushConsole();
}

bool terminationRequested() {
    return state().terminating;
}

void requestTermination(int exitStatus) {
    ConsoleState& console = state();
    if (console.terminating) return;
    console.terminating = true;
    console.exitStatus = exitStatus;
    // After a hang-up the terminal is gone; writing to it could only fail.
    if (exitStatus == 128 + 1) console.terminalHungUp = true;
}

bool terminalWritable() {
    return !state().terminalHungUp;
}

int terminationExitStatus() {
    return state().exitStatus;
}

void consoleTypeAhead(std::string_view keys) {
    for (const char key : keys) state().pendingBytes.push_back(static_cast<unsigned char>(key));
}

void discardKeysTypedAhead() {
    ConsoleState& console = state();
    if (console.backend && !console.terminating) console.backend->discardTypeAhead();
}

void setInputRecorder(InputRecorder* recorder) {
    state().recorder = recorder;
}

void recordKeyOfPlay(int key) {
    ConsoleState& console = state();
    if (console.recorder) console.recorder->recordKey(static_cast<unsigned char>(key));
}

std::unique_ptr<ConsoleBackend> swapConsoleBackend(std::unique_ptr<ConsoleBackend> backend) {
    ConsoleState& console = state();
    // Nothing read before may answer a read after: keys typed ahead and a
    // line half read (a replay that ended inside a prompt) are dropped.
    console.pendingBytes.clear();
    inputBuffer.discard();
    std::cin.clear();
    console.presentedChanges = ~std::uint64_t{0};
    std::swap(console.backend, backend);
    return backend;
}

void discardTypedLine() {
    std::cin.clear();
    // Only what is already typed: the line's end is always in the buffer
    // after a read of a word or number, and a read that took the whole line
    // must not wait for another.
    while (std::cin.rdbuf()->in_avail() > 0)
        if (std::cin.get() == '\n') break;
}
