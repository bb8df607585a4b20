// The console on Windows, the one the game was designed for: a screen
// buffer of the game's own (the player's buffer and scroll-back come back
// untouched on exit), changed rows presented with WriteConsoleOutputW in the
// console's own attributes, keys from ReadConsoleInputW delivered as the
// byte codes _getch gives (224 or 0 before the code of a special key), and
// Ctrl-C, Ctrl-Break, closing the window, logoff and shutdown turned into
// termination requests.
#include "console/backends/windows_console.h"
#include "console/attributes.h"
#include "console/backends/windows_console_records.h"
#include "console/console.h"
#include "console/special_keys.h"
#include "console/terminal_frame.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <exception>
#include <windows.h>

namespace {

// The termination request from the control handler's thread: the exit status
// minus 128, like a signal number.
std::atomic<int> caughtEvent{0};
HANDLE wakeEvent = nullptr;
// Set once the game has saved and restored the console; a close, logoff or
// shutdown handler waits for it, since Windows ends the process as soon as
// such a handler returns.
HANDLE doneEvent = nullptr;

bool noteEvent() {
    const int event = caughtEvent.load();
    if (event == 0) return false;
    requestTermination(128 + event);
    return true;
}

// A pause that a control event cuts short.
void sleepUnlessWoken(int milliseconds) {
    if (wakeEvent)
        WaitForSingleObject(wakeEvent, static_cast<DWORD>(milliseconds));
    else
        Sleep(static_cast<DWORD>(milliseconds));
    noteEvent();
}

// Keys of a console without a screen (a pipe or file as input), byte by
// byte; a line feed counts as Enter.
bool readByteFrom(HANDLE input, std::vector<unsigned char>& bytes) {
    for (;;) {
        if (noteEvent()) throw TerminationRequest{terminationExitStatus()};
        unsigned char byte = 0;
        DWORD got = 0;
        if (!ReadFile(input, &byte, 1, &got, nullptr) || got == 0) return false;
        if (byte == '\r') continue;
        bytes.push_back(byte == '\n' ? 13 : byte);
        return true;
    }
}

class PipeBackend : public ConsoleBackend {
  public:
    void present(const ScreenModel&, int) override {}
    bool readKey(std::vector<unsigned char>& bytes) override {
        return readByteFrom(GetStdHandle(STD_INPUT_HANDLE), bytes);
    }
    void sleep(int milliseconds) override { sleepUnlessWoken(milliseconds); }
    void pollSignals() override { noteEvent(); }
};

// Whether this is Wine, whose console differs from Windows' where noted.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowsConsoleBackend : public ConsoleBackend {
  public:
    WindowsConsoleBackend(HANDLE input, HANDLE original) : input_(input), original_(original) {
        GetConsoleMode(input_, &inputMode_);
        // The player's cursor, as it comes back on exit.
        if (!GetConsoleCursorInfo(original_, &originalCursor_))
            originalCursor_ = CONSOLE_CURSOR_INFO{25, TRUE};
        // Keys one at a time without echo; Ctrl-C still reaches the handler;
        // size changes arrive as events.
        SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
        // The player's caret goes before the game's screen comes, and the
        // game's screen comes with its cursor hidden, at the size it has.
        // Wine's console takes a caret off the screen only when the cursor
        // hides in an update of its own: one that also brings another screen
        // (or a font, or a size) leaves the caret blinking where it stood. So
        // under Wine the player's cursor is given the time to hide first.
        CONSOLE_CURSOR_INFO cursor{originalCursor_.dwSize, FALSE};
        SetConsoleCursorInfo(original_, &cursor);
        if (underWine()) Sleep(100);
        if (screen_ != INVALID_HANDLE_VALUE) {
            if (GetConsoleCursorInfo(screen_, &cursor)) cursorSize_ = cursor.dwSize;
            setCursor(CONSOLE_CURSOR_INFO{cursorSize_, FALSE});
            SetConsoleActiveScreenBuffer(screen_);
        } else {
            screen_ = original_;
            cursorSize_ = originalCursor_.dwSize;
        }
        fitBufferToWindow();
    }
    ~WindowsConsoleBackend() override { restore(); }

    void present(const ScreenModel& model, int fontSize) override {
        lastModel_ = &model;
        lastFontSize_ = fontSize;
        keepWindowPlaced();
        const COORD size = windowSize();
        if (size.X != frame_.columns || size.Y != frame_.rows) {
            fitBufferToWindow();
            shadow_.clear();
        }
        composeTerminalFrame(model, fontSize, size.Y, size.X, frame_);
        const std::size_t cellCount = frame_.cells.size();
        if (shadow_.size() != cellCount) shadow_.assign(cellCount, CHAR_INFO{});
        std::vector<CHAR_INFO> row(static_cast<std::size_t>(frame_.columns));
        for (int y = 0; y < frame_.rows; ++y) {
            bool changed = false;
            for (int x = 0; x < frame_.columns; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * frame_.columns + x;
                CHAR_INFO cell = consoleCell(frame_.cells[index]);
                row[static_cast<std::size_t>(x)] = cell;
                if (cell.Char.UnicodeChar != shadow_[index].Char.UnicodeChar ||
                    cell.Attributes != shadow_[index].Attributes)
                    changed = true;
                shadow_[index] = cell;
            }
            if (!changed) continue;
            // One call per changed row; a call per cell takes a second a frame.
            SMALL_RECT target{0, static_cast<SHORT>(y), static_cast<SHORT>(frame_.columns - 1),
                              static_cast<SHORT>(y)};
            WriteConsoleOutputW(screen_, row.data(), COORD{static_cast<SHORT>(frame_.columns), 1},
                                COORD{0, 0}, &target);
        }
        // As the game's hideConsoleCursor and showConsoleCursor have it:
        // hidden (at the size it has), or a line of 15 % shown.
        setCursor(gameCursor(frame_.cursorShown, cursorSize_));
        if (frame_.cursorShown)
            SetConsoleCursorPosition(
                screen_, COORD{static_cast<SHORT>(frame_.cursorX), static_cast<SHORT>(frame_.cursorY)});
    }

    bool readKey(std::vector<unsigned char>& bytes) override {
        for (;;) {
            if (noteEvent()) throw TerminationRequest{terminationExitStatus()};
            // The game draws its screen again at once, laid out for the new
            // size, before the keys that came with the resize.
            if (resized_) {
                resized_ = false;
                return true;
            }
            if (!pending_.empty()) {
                bytes.push_back(pending_.front());
                pending_.pop_front();
                return true;
            }
            HANDLE waits[2] = {input_, wakeEvent};
            const int idle = consoleIdleInterval();
            const DWORD woke = WaitForMultipleObjects(wakeEvent ? 2 : 1, waits, FALSE,
                                                      idle > 0 ? static_cast<DWORD>(idle) : INFINITE);
            if (woke == WAIT_TIMEOUT) {
                runConsoleIdleWork();
                continue;
            }
            if (woke != WAIT_OBJECT_0) continue; // the wake event: the check above decides
            INPUT_RECORD records[16];
            DWORD count = 0;
            if (!ReadConsoleInputW(input_, records, 16, &count)) return false;
            for (DWORD i = 0; i < count; ++i) takeRecord(records[i]);
        }
    }

    void sleep(int milliseconds) override { sleepUnlessWoken(milliseconds); }

    void restoreTerminal() override { restore(); }
    void discardTypeAhead() override {
        FlushConsoleInputBuffer(input_);
        pending_.clear();
    }
    void pollSignals() override { noteEvent(); }
    int terminalRows() override { return windowSize().Y; }
    int terminalColumns() override { return windowSize().X; }

    void setFontSize(int size) override {
        applyFont(size);
        // Wine's console draws its caret anew for a new font whatever the
        // cursor's state; setting the state again, through its opposite,
        // puts it right.
        const CONSOLE_CURSOR_INFO wanted = gameCursor(frame_.cursorShown, cursorSize_);
        const CONSOLE_CURSOR_INFO opposite{wanted.dwSize, !wanted.bVisible};
        SetConsoleCursorInfo(screen_, &opposite);
        setCursor(wanted);
        // The console kept its rows and columns and sized the window to them:
        // the buffer follows what the window shows.
        fitBufferToWindow();
        shadow_.clear();
    }

    void placeWindow(int x, int y, int width, int height) override {
        placement_ = RECT{x, y, x + width, y + height};
        placedAt_ = GetTickCount64();
        // No window without a desktop (Wine without a display, a service).
        HWND window = GetConsoleWindow();
        if (!window) return;
        // A console window shows whole cells of its font and never more than
        // its buffer holds, and a buffer larger than the window brings scroll
        // bars. So the buffer is made the cells the placed window will show
        // (its outer size less the frame, at the font in force) before the
        // window is moved; then fitted again to what the console chose.
        CONSOLE_FONT_INFOEX font{};
        font.cbSize = sizeof font;
        RECT frame{0, 0, 0, 0};
        const LONG style = GetWindowLongW(window, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL);
        if (GetCurrentConsoleFontEx(screen_, FALSE, &font) && font.dwFontSize.X > 0 &&
            font.dwFontSize.Y > 0 &&
            AdjustWindowRectEx(&frame, static_cast<DWORD>(style), FALSE,
                               static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)))) {
            const int columns = (width - (frame.right - frame.left)) / font.dwFontSize.X;
            const int rows = (height - (frame.bottom - frame.top)) / font.dwFontSize.Y;
            if (columns > 0 && rows > 0)
                resizeBuffer(COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
        }
        MoveWindow(window, x, y, width, height, TRUE);
        fitBufferToWindow();
        shadow_.clear();
    }

  private:
    static CHAR_INFO consoleCell(const ScreenCell& cell) {
        CHAR_INFO info{};
        char32_t ch = cell.ch;
        // The grid lines are the console's own; the terminal's stand-ins go.
        if ((ch == U'▏' && (cell.attribute & 0x0800)) || (ch == U'▕' && (cell.attribute & 0x1000))) ch = U' ';
        if (ch == wideCharacterTail || ch > 0xFFFF) ch = U' ';
        info.Char.UnicodeChar = static_cast<WCHAR>(ch);
        info.Attributes = cell.attribute;
        return info;
    }

    // A key press as the bytes _getch would give, queued one byte a read.
    void takeRecord(const INPUT_RECORD& record) {
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            // The whole screen is drawn again: what a resize left in the
            // buffer is not known.
            shadow_.clear();
            resized_ = true;
            return;
        }
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        for (WORD repeat = 0; repeat < std::max<WORD>(1, key.wRepeatCount); ++repeat) {
            const WCHAR ch = key.uChar.UnicodeChar;
            if (ch == 0) {
                takeSpecialKey(key.wVirtualKeyCode);
                continue;
            }
            if (ch >= 0xD800 && ch <= 0xDBFF) {
                highSurrogate_ = ch;
                continue;
            }
            char32_t code = ch;
            if (ch >= 0xDC00 && ch <= 0xDFFF && highSurrogate_) {
                code = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (ch - 0xDC00);
                highSurrogate_ = 0;
            }
            const std::string utf8 = encodeUtf8(code);
            for (const char byte : utf8) pending_.push_back(static_cast<unsigned char>(byte));
        }
    }

    void takeSpecialKey(WORD virtualKey) {
        // Keys with a byte of their own that a console may still report
        // without a character (Wine's does for Escape).
        switch (virtualKey) {
        case VK_ESCAPE:
            pending_.push_back(27);
            return;
        case VK_RETURN:
            pending_.push_back(13);
            return;
        case VK_BACK:
            pending_.push_back(8);
            return;
        default:
            break;
        }
        struct Special {
            WORD key;
            SpecialKey is;
        };
        static const Special specials[] = {
            {VK_UP, SpecialKey::Up},         {VK_DOWN, SpecialKey::Down},     {VK_LEFT, SpecialKey::Left},
            {VK_RIGHT, SpecialKey::Right},   {VK_HOME, SpecialKey::Home},     {VK_END, SpecialKey::End},
            {VK_PRIOR, SpecialKey::PageUp},  {VK_NEXT, SpecialKey::PageDown}, {VK_INSERT, SpecialKey::Insert},
            {VK_DELETE, SpecialKey::Delete}, {VK_F1, SpecialKey::F1},         {VK_F2, SpecialKey::F2},
            {VK_F3, SpecialKey::F3},         {VK_F4, SpecialKey::F4},
        };
        for (const Special& special : specials) {
            if (special.key != virtualKey) continue;
            for (const unsigned char byte : specialKeyPress(special.is)) pending_.push_back(byte);
            return;
        }
    }

    int fontWidth() const {
        CONSOLE_FONT_INFOEX font{};
        font.cbSize = sizeof font;
        return GetCurrentConsoleFontEx(screen_, FALSE, &font) && font.dwFontSize.X > 0 ? font.dwFontSize.X
                                                                                       : 16;
    }
    int fontHeight() const {
        CONSOLE_FONT_INFOEX font{};
        font.cbSize = sizeof font;
        return GetCurrentConsoleFontEx(screen_, FALSE, &font) && font.dwFontSize.Y > 0 ? font.dwFontSize.Y
                                                                                       : playFontSize;
    }

    COORD windowSize() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen_, &info)) return COORD{80, 25};
        return COORD{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                     static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    }

    // Wine's console may still be sizing its window for a font that changed
    // just before the window was placed: in the moments after, it is placed
    // once more where it was asked to be. (Later the window is the player's
    // to move.)
    void keepWindowPlaced() {
        HWND window = GetConsoleWindow();
        RECT now{};
        if (placedAt_ == 0 || GetTickCount64() - placedAt_ > 2000 || !window || !GetWindowRect(window, &now))
            return;
        const bool moved = now.left != placement_.left || now.top != placement_.top;
        const bool resized =
            std::abs((now.right - now.left) - (placement_.right - placement_.left)) > fontWidth() ||
            std::abs((now.bottom - now.top) - (placement_.bottom - placement_.top)) > fontHeight();
        if (moved || resized)
            placeWindow(placement_.left, placement_.top, placement_.right - placement_.left,
                        placement_.bottom - placement_.top);
    }

    // The buffer and the window both `size` cells; the window is never
    // larger than the buffer on the way.
    void resizeBuffer(COORD size) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
        const SHORT shownColumns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        const SHORT shownRows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min(shownColumns, size.X) - 1),
                           static_cast<SHORT>(std::min(shownRows, size.Y) - 1)};
        SetConsoleWindowInfo(screen_, TRUE, &smaller);
        SetConsoleScreenBufferSize(screen_, size);
        SMALL_RECT whole{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
        SetConsoleWindowInfo(screen_, TRUE, &whole);
    }

    // The game's buffer is exactly the window: no scroll bars, no scrolling.
    void fitBufferToWindow() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
        const COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                         static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
        SMALL_RECT window{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
        SetConsoleWindowInfo(screen_, TRUE, &window);
        SetConsoleScreenBufferSize(screen_, size);
    }

    // The screenshot view's small font: only where the console reports a
    // font of its own (Wine's reports none, and setting one there crashes
    // its console); otherwise the half-size view serves.
    void applyFont(int fontSize) {
        if (fontSize == appliedFontSize_) return;
        appliedFontSize_ = fontSize;
        CONSOLE_FONT_INFOEX font{};
        font.cbSize = sizeof font;
        if (!GetCurrentConsoleFontEx(screen_, FALSE, &font) || font.dwFontSize.Y == 0) return;
        CONSOLE_FONT_INFOEX sized = fontOfHeight(font, fontSize);
        SetCurrentConsoleFontEx(screen_, FALSE, &sized);
        shadow_.clear();
    }

    void setCursor(const CONSOLE_CURSOR_INFO& cursor) {
        if (SetConsoleCursorInfo(screen_, &cursor)) cursorSize_ = cursor.dwSize;
    }

    void restore() {
        if (restored_) return;
        restored_ = true;
        SetConsoleMode(input_, inputMode_);
        SetConsoleCursorInfo(original_, &originalCursor_);
        if (screen_ != original_) {
            SetConsoleActiveScreenBuffer(original_);
            CloseHandle(screen_);
        }
    }

    HANDLE input_;
    HANDLE original_;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    DWORD inputMode_ = 0;
    CONSOLE_CURSOR_INFO originalCursor_{25, TRUE};
    // Where the game last asked the window to stand.
    RECT placement_{};
    ULONGLONG placedAt_ = 0;
    bool restored_ = false;
    std::deque<unsigned char> pending_;
    WCHAR highSurrogate_ = 0;
    bool resized_ = false;
    TerminalFrame frame_;
    std::vector<CHAR_INFO> shadow_;
    const ScreenModel* lastModel_ = nullptr;
    int lastFontSize_ = playFontSize;
    int appliedFontSize_ = 0;
    // The size the game's screen's cursor has (a new buffer's is 25 %).
    DWORD cursorSize_ = 25;
};

void restoreOnTerminate() {
    stopConsole();
    if (doneEvent) SetEvent(doneEvent);
    std::abort();
}

void restoreAtExit() {
    stopConsole();
    if (doneEvent) SetEvent(doneEvent);
}

} // namespace

BOOL WINAPI answerConsoleControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        caughtEvent = 2;
        break;
    case CTRL_BREAK_EVENT:
        caughtEvent = 3;
        break;
    case CTRL_CLOSE_EVENT:
        caughtEvent = 1;
        break;
    default:
        caughtEvent = 15;
        break;
    }
    if (wakeEvent) SetEvent(wakeEvent);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Windows allows a few seconds; the save is done by then or never.
        if (doneEvent) WaitForSingleObject(doneEvent, 20000);
    }
    return TRUE;
}

std::string startTerminalConsole() {
    if (!wakeEvent) wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!doneEvent) doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A console started anew has no event pending and a program not done.
    caughtEvent = 0;
    ResetEvent(doneEvent);
    SetConsoleCtrlHandler(answerConsoleControlEvent, TRUE);
    std::set_terminate(restoreOnTerminate);
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
        std::atexit(restoreAtExit);
        exitHookInstalled = true;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Keys typed at a console; otherwise (a pipe or a file) byte by byte.
    if (GetConsoleMode(input, &mode) && GetConsoleMode(output, &mode))
        startConsole(std::make_unique<WindowsConsoleBackend>(input, output));
    else
        startConsole(std::make_unique<PipeBackend>());
    return {};
}

void consoleFinished() {
    if (doneEvent) SetEvent(doneEvent);
}
