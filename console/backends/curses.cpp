#include "console/backends/curses.h"

#include "console/palette.h"
#include "console/screen_model.h"
#include "console/special_keys.h"
#include "console/terminal_frame.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <langinfo.h>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

// How long a byte after an Escape may take to count as part of one key
// (an arrow's sequence, Alt+letter); a lone Escape acts after this.
constexpr int escapeDelayMs = 25;
int wakePipe[2] = {-1, -1};

void onTerminationSignal(int signalNumber) {
    caughtSignal = signalNumber;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);
    }
}

void installSignalHandlers() {
    if (wakePipe[0] < 0 && pipe(wakePipe) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read must wake up
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) makes a write that passes it fail with
    // EFBIG, a failed save like a full disk, instead of killing the game with
    // the terminal left in the game's modes.
    std::signal(SIGXFSZ, SIG_IGN);
}

// Turns a caught signal into the termination request; true if there was one.
bool noteSignal() {
    if (caughtSignal == 0) return false;
    requestTermination(128 + caughtSignal);
    return true;
}

[[noreturn]] void throwForSignal() {
    throw TerminationRequest{128 + caughtSignal};
}

void drainWakePipe() {
    char buffer[16];
    while (wakePipe[0] >= 0) {
        pollfd fd{wakePipe[0], POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) break;
        if (read(wakePipe[0], buffer, sizeof buffer) <= 0) break;
    }
}

void sleepFor(int milliseconds) {
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        if (noteSignal()) return;
    }
}

// Keys from a pipe or file, byte by byte; a line feed counts as Enter.
// Whether standard input has no byte waiting: where it polls as readable,
// that is its end.
bool nothingToRead() {
    int waiting = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0;
}

bool readByteKey(std::vector<unsigned char>& bytes) {
    for (;;) {
        if (noteSignal()) throwForSignal();
        unsigned char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            bytes.push_back(byte == '\n' ? 13 : byte);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

class HeadlessBackend : public ConsoleBackend {
  public:
    void present(const ScreenModel&, int) override {}
    bool readKey(std::vector<unsigned char>& bytes) override { return readByteKey(bytes); }
    void sleep(int milliseconds) override { sleepFor(milliseconds); }
    void pollSignals() override { noteSignal(); }
};

// The character set the terminal is written in, by the environment's
// locale: UTF-8; the Latin sets the game's languages fit in, written in
// their own bytes (ncurses converts, and what they lack has a stand-in);
// or one the game cannot write (its name, for the player). The plain C
// locale, which says nothing of the terminal (LANG unset), is taken for
// UTF-8, as nearly every terminal is.
struct TerminalCharset {
    bool utf8 = true;
    std::string unsupported;
};

TerminalCharset chooseLocale() {
    std::setlocale(LC_ALL, "");
    const char* found = nl_langinfo(CODESET);
    const std::string codeset = found ? found : "";
    if (codeset == "UTF-8") return {};
    if (codeset == "ISO-8859-1" || codeset == "ISO-8859-2" || codeset == "ISO-8859-15") return {false, {}};
    if (codeset != "ANSI_X3.4-1968" && !codeset.empty()) return {true, codeset};
    // The language files are UTF-8 whatever the environment says.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    return {};
}

// Whether the locale's character set has `ch`.
bool localeHas(char32_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<std::size_t>(-1);
}

// A byte typed in the locale's own set, as UTF-8; empty when it is none.
std::string utf8FromLocale(char byte) {
    wchar_t wide = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wide, &byte, 1, &state) != 1) return {};
    return encodeUtf8(static_cast<char32_t>(wide));
}

class CursesBackend : public ConsoleBackend {
  public:
    CursesBackend(SCREEN* screen, std::FILE* out, bool keysFromTerminal, bool utf8)
        : screen_(screen), out_(out), keysFromTerminal_(keysFromTerminal), utf8_(utf8) {
        set_term(screen_);
        // A terminal left in bracketed-paste mode (by a program that ended
        // without turning it off) wraps a paste in markers the game would
        // take for an unknown key, dropping the paste with them: off, so a
        // paste into a prompt is typed text. Terminals without the mode
        // ignore the request.
        if (keysFromTerminal) {
            std::fputs("\x1b[?2004l", out);
            std::fflush(out);
        }
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        // The escape delay is waited here, not in curses (which would wait
        // it inside wgetch with nothing else going on): a key's sequence
        // that arrives whole is still one key.
        set_escdelay(0);
        canHideCursor_ = curs_set(0) != ERR;
        // A terminal without colours, or a player who wants none, gets no
        // colour sequence at all: the glyphs tell the blocks apart.
        colourless_ = !has_colors() || !colourWanted();
        if (!colourless_) start_color();
        sixteenColours_ = COLORS >= 16;
        linuxConsole_ = std::strncmp(termname(), "linux", 5) == 0;
        // The game's own colours wherever the terminal can show them: by
        // their values where it takes direct colour, by the nearest entries
        // of the 256-colour palette (which every such terminal shares) where
        // it has that; otherwise, or when the player prefers the terminal's
        // theme, by the terminal's own sixteen.
        if (!colourless_ && !terminalPaletteWanted()) {
            // (Written by hand in UTF-8: a terminal in another set is
            // left to ncurses, which writes its bytes.)
            if (takesDirectColour() && utf8_) {
                direct_ = true;
                // Hidden above, and nowhere yet.
                cursor_ = {false, -1, -1};
                // ncurses clears the screen at its first refresh: now,
                // before anything is drawn by hand.
                wrefresh(stdscr);
                // Written by hand from here on (ncurses has no direct colour
                // for a terminal described with 256): no automatic wrap, so
                // the bottom right cell never scrolls the screen.
                std::fputs("\x1b[?7l", out_);
                std::fflush(out_);
            } else {
                cube_ = COLORS >= 256;
            }
        }
    }
    ~CursesBackend() override { restore(); }

    bool showsColour() override { return !colourless_; }
    bool showsUnicode() override { return utf8_ && !linuxConsole_; }

    void present(const ScreenModel& model, int fontSize) override {
        set_term(screen_);
        if (direct_) {
            presentDirect(model, fontSize);
            return;
        }
        lastModel_ = &model;
        const bool fontChanged = fontSize != lastFontSize_;
        lastFontSize_ = fontSize;
        int rows = 0;
        int columns = 0;
        getmaxyx(stdscr, rows, columns);
        if (rows != frame_.rows || columns != frame_.columns || fontChanged) {
            shadow_.clear();
            clearok(curscr, TRUE);
        }
        composeTerminalFrame(model, fontSize, rows, columns, frame_);
        if (shadow_.size() != frame_.cells.size()) shadow_.assign(frame_.cells.size(), ScreenCell{U'\0', 0});
        int changed = 0;
        for (int y = 0; y < frame_.rows; ++y) {
            for (int x = 0; x < frame_.columns; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * frame_.columns + x;
                if (frame_.cells[index] == shadow_[index]) continue;
                shadow_[index] = frame_.cells[index];
                // The character to its left already covers this cell.
                if (frame_.cells[index].ch == wideCharacterTail) continue;
                putCell(y, x, frame_.cells[index].ch, frame_.cells[index].attribute);
                ++changed;
            }
        }
        const bool showCursor = frame_.cursorShown;
        const CursorState cursor{showCursor, showCursor ? frame_.cursorX : 0,
                                 showCursor ? frame_.cursorY : 0};
        // Most flushes come before a key read with nothing new on the screen.
        if (changed == 0 && cursor == cursor_) return;
        cursor_ = cursor;
        if (showCursor)
            wmove(stdscr, frame_.cursorY, frame_.cursorX);
        else if (!canHideCursor_)
            // A terminal that cannot hide it (TERM=ansi) shows it where the
            // last cell was drawn: it waits in the bottom right corner instead.
            wmove(stdscr, rows - 1, columns - 1);
        curs_set(showCursor ? 1 : 0);
        wrefresh(stdscr);
    }

    bool readKey(std::vector<unsigned char>& bytes) override {
        if (!keysFromTerminal_) return readByteKey(bytes);
        if (!pendingKey_.empty()) {
            bytes.push_back(pendingKey_.front());
            pendingKey_.erase(pendingKey_.begin());
            return true;
        }
        int idleWakeups = 0;
        for (;;) {
            if (noteSignal()) throwForSignal();
            set_term(screen_);
            const int key = wgetch(stdscr);
            // The game draws its screen again at once, laid out for the new size.
            if (key == KEY_RESIZE) {
                afterResize();
                return true;
            }
            if (key != ERR) {
                // Input that brings keys has not ended, whatever the game
                // does with them (ignored keys come back here).
                idleWakeups = 0;
                // Terminals send Alt+letter as Escape and the letter at once:
                // that is not a lone Escape (which would leave the world), and
                // the game has no use for it.
                if (key == 27) {
                    runConsoleEscapeWork();
                    if (followedWithinEscapeDelay()) continue;
                }
                // A letter typed in the locale's own set is read as the game
                // reads all text: UTF-8, a byte a press.
                if (!utf8_ && key >= 0x80 && key <= 0xFF) {
                    const std::string utf8 = utf8FromLocale(static_cast<char>(key));
                    if (utf8.empty()) continue;
                    bytes.push_back(static_cast<unsigned char>(utf8[0]));
                    pendingKey_.assign(utf8.begin() + 1, utf8.end());
                    return true;
                }
                bytes = translateCursesKey(key);
                if (!bytes.empty()) return true;
                continue;
            }
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            const int idleInterval = consoleIdleInterval();
            const int ready = poll(fds, wakePipe[0] >= 0 ? 2 : 1, idleInterval > 0 ? idleInterval : -1);
            if (ready < 0) continue; // interrupted: the signal check above decides
            if (ready == 0) {
                runConsoleIdleWork();
                continue;
            }
            drainWakePipe();
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
            // Readable with no byte to read, and curses finds nothing, three
            // times running: the input has ended without a hang-up. (A byte
            // curses has not taken yet, the rest of a key's sequence, is
            // still to come.)
            if ((fds[0].revents & POLLIN) && nothingToRead() && ++idleWakeups > 3) return false;
        }
    }

    void sleep(int milliseconds) override { sleepFor(milliseconds); }

    void restoreTerminal() override { restore(); }

    void discardTypeAhead() override {
        if (!keysFromTerminal_) return;
        set_term(screen_);
        flushinp();
    }

    // Whether another key comes within the escape delay after an Escape;
    // it is then taken too, with whatever came with it (the rest of a
    // sequence the terminal sent in pieces). A resize meanwhile is drawn,
    // and the wait goes on; a signal ends it, and the Escape stands.
    bool followedWithinEscapeDelay() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(escapeDelayMs);
        for (;;) {
            const int next = wgetch(stdscr);
            if (next == KEY_RESIZE) {
                afterResize();
                if (lastModel_) present(*lastModel_, lastFontSize_);
                continue;
            }
            if (next != ERR) {
                for (int more = wgetch(stdscr); more != ERR; more = wgetch(stdscr))
                    if (more == KEY_RESIZE) {
                        afterResize();
                        if (lastModel_) present(*lastModel_, lastFontSize_);
                    }
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || noteSignal()) return false;
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            // Rounded up: the delay is waited whole.
            poll(fds, wakePipe[0] >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        }
    }
    void pollSignals() override { noteSignal(); }
    int terminalRows() override { return terminalSize().first; }
    int terminalColumns() override { return terminalSize().second; }

  private:
    std::pair<int, int> terminalSize() {
        if (!screen_) return {ScreenModel::height, ScreenModel::width};
        set_term(screen_);
        int rows = 0;
        int columns = 0;
        getmaxyx(stdscr, rows, columns);
        return {rows, columns};
    }

    void restore() {
        if (!screen_) return;
        set_term(screen_);
        if (terminalWritable()) {
            if (direct_) {
                // What was written by hand is undone by hand.
                std::fputs("\x1b[0m\x1b[?7h", out_);
                std::fflush(out_);
            }
            curs_set(1);
            endwin();
        } else {
            // After a hang-up nothing can be drawn, but the line settings of
            // the terminal (echo, canonical input) can still be put back for
            // whatever uses it next; this writes nothing.
            reset_shell_mode();
        }
        delscreen(screen_);
        screen_ = nullptr;
    }

    short pairFor(int foreground, int background) {
        const int key = foreground * 256 + background;
        const auto found = pairs_.find(key);
        if (found != pairs_.end()) return found->second;
        short pair = 0;
        if (static_cast<int>(pairs_.size()) + 1 < COLOR_PAIRS) {
            pair = static_cast<short>(pairs_.size() + 1);
            init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
        }
        pairs_.emplace(key, pair);
        return pair;
    }

    // `ch` as the locale's set can show it: itself, or a stand-in of
    // plain ASCII for what it lacks (a frame's lines, the half blocks, a
    // dash, a letter of another language).
    char32_t inTheLocale(char32_t ch, std::uint16_t attribute) {
        if (ch < 0x80) return ch;
        if (ch == U'▀' || ch == U'▄' || ch == U'▌' || ch == U'▐' || ch == U'▏' || ch == U'▕')
            ch = linuxConsoleCharacter(ch, attribute);
        const auto known = standIns_.find(ch);
        if (known != standIns_.end()) return known->second;
        const char32_t shown = localeHas(ch) ? ch : asciiStandIn(ch);
        standIns_.emplace(ch, shown);
        return shown;
    }

    // ncurses takes a resize as a window to draw again: drawn by hand, the
    // screen lets it do so (blank) now, before the frame is written anew,
    // or its next refresh inside a key read would wipe the frame.
    void afterResize() {
        if (!direct_) return;
        wrefresh(stdscr);
        shadow_.clear();
    }

    // Whether the terminal says it takes 24-bit colour: the COLORTERM that
    // terminal emulators set, or its description's RGB or Tc flag.
    static bool takesDirectColour() {
        const char* colorterm = std::getenv("COLORTERM");
        if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
            return true;
        return tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
    }

    // The frame's changes as 24-bit colour, written straight to the
    // terminal; ncurses keeps the terminal's modes and reads the keys.
    void presentDirect(const ScreenModel& model, int fontSize) {
        lastModel_ = &model;
        lastFontSize_ = fontSize;
        int rows = 0;
        int columns = 0;
        getmaxyx(stdscr, rows, columns);
        if (rows != frame_.rows || columns != frame_.columns) shadow_.clear();
        composeTerminalFrame(model, fontSize, rows, columns, frame_);
        std::string out = frameChanges(frame_, shadow_, [](std::uint16_t attribute) {
            return "\x1b[0;38;2;" + rgbParameters(attribute & 0x0F) + ";48;2;" +
                   rgbParameters((attribute >> 4) & 0x0F) + 'm';
        });
        const bool showCursor = frame_.cursorShown;
        const CursorState cursor{showCursor, showCursor ? frame_.cursorX : 0,
                                 showCursor ? frame_.cursorY : 0};
        if (out.empty() && cursor == cursor_) return;
        if (!out.empty()) out += "\x1b[0m";
        if (showCursor)
            out +=
                "\x1b[" + std::to_string(frame_.cursorY + 1) + ';' + std::to_string(frame_.cursorX + 1) + 'H';
        else if (!canHideCursor_)
            out += "\x1b[" + std::to_string(rows) + ';' + std::to_string(columns) + 'H';
        if (cursor.visible != cursor_.visible && canHideCursor_)
            out += showCursor ? "\x1b[?25h" : "\x1b[?25l";
        cursor_ = cursor;
        std::fwrite(out.data(), 1, out.size(), out_);
        std::fflush(out_);
    }

    void putCell(int row, int column, char32_t ch, std::uint16_t attribute) {
        if (linuxConsole_) ch = linuxConsoleCharacter(ch, attribute);
        if (!utf8_) ch = inTheLocale(ch, attribute);
        if (colourless_) {
            // A character in its background's own colour was never meant
            // to be seen (the half-size view's halves of empty sky).
            if ((attribute & 0x0F) == ((attribute >> 4) & 0x0F)) ch = U' ';
            wchar_t plainText[2] = {static_cast<wchar_t>(ch), L'\0'};
            cchar_t plainCell;
            setcchar(&plainCell, plainText, A_NORMAL, 0, nullptr);
            mvwadd_wch(stdscr, row, column, &plainCell);
            return;
        }
        TerminalLook look = terminalLook(attribute, sixteenColours_, paintsArea(ch));
        if (cube_)
            look = {static_cast<short>(nearest256Colour(attribute & 0x0F)),
                    static_cast<short>(nearest256Colour((attribute >> 4) & 0x0F)), A_NORMAL};
        const short pair = pairFor(look.foreground, look.background);
        wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look.attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &cell);
    }

    SCREEN* screen_;
    std::FILE* out_;
    bool keysFromTerminal_;
    // Written in UTF-8, or else in the locale's own set (chooseLocale).
    bool utf8_;
    bool direct_ = false;
    bool colourless_ = false;
    bool linuxConsole_ = false;
    std::map<char32_t, char32_t> standIns_;
    // The rest of a key typed in the locale's set, as UTF-8, a byte a read.
    std::vector<unsigned char> pendingKey_;
    bool cube_ = false;
    bool sixteenColours_ = false;
    bool canHideCursor_ = true;
    struct CursorState {
        bool visible;
        int x;
        int y;
        bool operator==(const CursorState&) const = default;
    };
    CursorState cursor_{true, -1, -1};
    TerminalFrame frame_;
    // What the terminal shows, cell by cell; a NUL cell where it is unknown.
    std::vector<ScreenCell> shadow_;
    const ScreenModel* lastModel_ = nullptr;
    int lastFontSize_ = 30;
    std::map<int, short> pairs_;
};

void restoreOnTerminate() {
    stopConsole();
    std::abort();
}

void restoreAtExit() {
    stopConsole();
}

} // namespace

int cursesColour(int windowsColour, bool sixteenColours) {
    return terminalColourIndex(sixteenColours ? windowsColour : windowsColour & 7);
}

namespace {

// Eight-colour terminals show a bright text colour for bold, but no bright
// background that all of them show: xterm.js and the Linux console brighten
// only the text, also in reverse video, and the Linux console's terminfo
// forbids underlining coloured text. So the sixteen backgrounds become eight
// (as console colours) chosen so that every block still looks different and
// the empty screen stays black: the sky's bright blue as cyan (water is
// blue), the ores' and stone's dark grey as grey, sand's yellow as the dark
// yellow (which most terminals show as yellow, olive or brown) and dirt's
// dark yellow as red, bright green as green (leaves keep their text bright
// on it), white as grey, the rest as their own dark colour.
constexpr std::array<int, 16> eightColourBackground = {0, 1, 2, 3, 4, 5, 4, 7, 7, 3, 2, 3, 4, 5, 6, 7};

} // namespace

bool paintsArea(char32_t ch) {
    return ch == U'▀' || ch == U'▄' || ch == U'▌' || ch == U'▐' || ch == U'█' || ch == U'▒';
}

char32_t asciiStandIn(char32_t ch) {
    if (ch < 0x80) return ch;
    switch (ch) {
    case U'│':
    case U'║':
    case U'┃':
        return U'|';
    case U'─':
    case U'═':
    case U'━':
    case U'–':
    case U'—':
        return U'-';
    case U'█':
        return U'#';
    case U'░':
    case U'▒':
    case U'▓':
        return U':';
    case U'‘':
    case U'’':
        return U'\'';
    case U'“':
    case U'”':
    case U'„':
        return U'"';
    case U'…':
        return U'.';
    case U'←':
        return U'<';
    case U'→':
        return U'>';
    case U'↑':
        return U'^';
    case U'↓':
        return U'v';
    default:
        break;
    }
    if (ch >= 0x2500 && ch <= 0x257F) return U'+';
    // Letters of the game's languages and their neighbours, without accents.
    static const std::pair<char32_t, char32_t> letters[] = {
        {U'ą', U'a'}, {U'ć', U'c'}, {U'ę', U'e'}, {U'ł', U'l'}, {U'ń', U'n'}, {U'ó', U'o'}, {U'ś', U's'},
        {U'ź', U'z'}, {U'ż', U'z'}, {U'Ą', U'A'}, {U'Ć', U'C'}, {U'Ę', U'E'}, {U'Ł', U'L'}, {U'Ń', U'N'},
        {U'Ó', U'O'}, {U'Ś', U'S'}, {U'Ź', U'Z'}, {U'Ż', U'Z'}, {U'ä', U'a'}, {U'ö', U'o'}, {U'ü', U'u'},
        {U'Ä', U'A'}, {U'Ö', U'O'}, {U'Ü', U'U'}, {U'ß', U's'}, {U'é', U'e'}, {U'è', U'e'}, {U'à', U'a'},
    };
    for (const auto& [letter, plain] : letters)
        if (letter == ch) return plain;
    return U'?';
}

char32_t linuxConsoleCharacter(char32_t ch, std::uint16_t attribute) {
    switch (ch) {
    case U'▀':
    case U'▄':
    case U'▌':
    case U'▐':
        return (attribute & 0x0F) == ((attribute >> 4) & 0x0F) ? U' ' : U'▒';
    case U'▓':
        return U'▒';
    case U'▏':
    case U'▕':
        return U'│';
    default:
        return ch;
    }
}

TerminalLook terminalLook(std::uint16_t attribute, bool sixteenColours, bool areaText) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x0F;
    if (sixteenColours)
        return {static_cast<short>(cursesColour(foreground, true)),
                static_cast<short>(cursesColour(background, true)), A_NORMAL};
    const int shownBackground = eightColourBackground[static_cast<std::size_t>(background)];
    if (areaText)
        return {static_cast<short>(
                    cursesColour(eightColourBackground[static_cast<std::size_t>(foreground)], false)),
                static_cast<short>(cursesColour(shownBackground, false)), A_NORMAL};
    // Glyphs that would differ from their ground by hue alone in the
    // palettes 8-colour terminals have (XTerm's light grey #E5E5E5 under the
    // ores, the sky's cyan under the plants) are drawn dark on it instead:
    // the ores and the frames on stone, the plants and the thin cross on
    // the sky. (Console colours: text, and whether it is bright.)
    struct Override {
        int background;
        int foreground;
        int text;
        bool bright;
    };
    static constexpr Override overrides[] = {
        {8, 7, 0, true},   // grey ore, bars, frames: dark grey
        {8, 14, 4, false}, // yellow ore: red
        {8, 11, 1, false}, // cyan ore: blue
        {8, 6, 5, false},  // dark-yellow ore: magenta
        {9, 10, 0, false}, // grass tufts: black
        {9, 6, 4, false},  // dead grass, the thin cross: red
        {9, 12, 5, false}, // the cactus flower: magenta
    };
    for (const Override& o : overrides)
        if (o.background == background && o.foreground == foreground)
            return {static_cast<short>(cursesColour(o.text, false)),
                    static_cast<short>(cursesColour(shownBackground, false)),
                    static_cast<unsigned>(o.bright ? A_BOLD : A_NORMAL)};
    // Text in its background's own colour is brightened, to stay in sight.
    const bool bright = (foreground & 8) || (foreground & 7) == shownBackground;
    return {static_cast<short>(cursesColour(foreground & 7, false)),
            static_cast<short>(cursesColour(shownBackground, false)),
            static_cast<unsigned>(bright ? A_BOLD : A_NORMAL)};
}

std::vector<unsigned char> translateCursesKey(int key) {
    switch (key) {
    case KEY_UP:
        return specialKeyPress(SpecialKey::Up);
    case KEY_DOWN:
        return specialKeyPress(SpecialKey::Down);
    case KEY_LEFT:
        return specialKeyPress(SpecialKey::Left);
    case KEY_RIGHT:
        return specialKeyPress(SpecialKey::Right);
    case KEY_HOME:
        return specialKeyPress(SpecialKey::Home);
    case KEY_END:
        return specialKeyPress(SpecialKey::End);
    case KEY_PPAGE:
        return specialKeyPress(SpecialKey::PageUp);
    case KEY_NPAGE:
        return specialKeyPress(SpecialKey::PageDown);
    case KEY_IC:
        return specialKeyPress(SpecialKey::Insert);
    case KEY_DC:
        return specialKeyPress(SpecialKey::Delete);
    case KEY_F(1):
        return specialKeyPress(SpecialKey::F1);
    case KEY_F(2):
        return specialKeyPress(SpecialKey::F2);
    case KEY_F(3):
        return specialKeyPress(SpecialKey::F3);
    case KEY_F(4):
        return specialKeyPress(SpecialKey::F4);
    case KEY_ENTER:
    case '\n':
    case '\r':
        return {13};
    case KEY_BACKSPACE:
        return {8};
    default:
        break;
    }
    if (key >= 0 && key <= 255) return {static_cast<unsigned char>(key)};
    return {};
}

std::unique_ptr<ConsoleBackend> makeCursesBackend(const char* termType, std::FILE* out, std::FILE* in,
                                                  bool keysFromTerminal, std::string* refusal) {
    const TerminalCharset charset = chooseLocale();
    if (refusal && !charset.unsupported.empty()) {
        *refusal = "the terminal's character set (" + charset.unsupported +
                   ", from the locale) is neither UTF-8 nor ISO-8859-1, -2 or -15, which the game can write. "
                   "Start it in a UTF-8 locale, for example: LANG=C.UTF-8 vorndale";
        return nullptr;
    }
    SCREEN* screen = newterm(termType, out, in);
    if (!screen) return nullptr;
    if (refusal) {
        // What the game's screens cannot do without, asked of the
        // terminal's own description before anything is drawn.
        set_term(screen);
        const std::string name = termname();
        const char* const cursorAddress = tigetstr(const_cast<char*>("cup"));
        // (tigetstr's answer for a name that is no string capability is -1.)
        const bool placesTheCursor = cursorAddress && reinterpret_cast<std::intptr_t>(cursorAddress) != -1;
        // (One without colours is played in glyphs.)
        const std::string fix = " Run the game in a terminal emulator (xterm, GNOME Terminal, "
                                "Konsole, tmux), or set TERM to the terminal it is, for example "
                                "TERM=xterm-256color.";
        if (!placesTheCursor)
            *refusal = "this terminal (TERM=" + name +
                       ") cannot place the cursor, and every screen of the game needs to." + fix;
        if (!refusal->empty()) {
            endwin();
            delscreen(screen);
            return nullptr;
        }
    }
    return std::make_unique<CursesBackend>(screen, out, keysFromTerminal, charset.utf8);
}

std::unique_ptr<ConsoleBackend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

void consoleFinished() {
    // Signals here are only recorded; nothing waits for this.
}

std::string startTerminalConsole() {
    // Handlers first: ncurses leaves signals alone that already have one.
    installSignalHandlers();
    std::set_terminate(restoreOnTerminate);
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
        std::atexit(restoreAtExit);
        exitHookInstalled = true;
    }
    std::unique_ptr<ConsoleBackend> backend;
    if (isatty(STDOUT_FILENO)) {
        // An unset or unknown $TERM should not leave the player without a
        // screen: fall back to descriptions nearly every terminal understands.
        const bool keysFromTerminal = isatty(STDIN_FILENO) != 0;
        std::string refusal;
        for (const char* termType : {static_cast<const char*>(nullptr), "xterm-256color", "vt100"}) {
            backend = makeCursesBackend(termType, stdout, stdin, keysFromTerminal, &refusal);
            if (!refusal.empty()) return refusal;
            if (backend) break;
        }
    }
    if (!backend) backend = makeHeadlessBackend();
    startConsole(std::move(backend));
    return {};
}
