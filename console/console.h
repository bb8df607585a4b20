// The console the game talks to: coloured text at cursor positions, single
// keys, typed lines and sleeps. Routines write with std::cout and read typed
// values with std::cin; both go through this layer once a console is started.
#pragma once

#include "console/screen_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Thrown by every key and line read once input has ended or a termination
// signal has arrived, so that no loop anywhere can wait for input again.
struct TerminationRequest {
    int exitStatus;
};

// What play took from the player: a key a handler of play acted on, or a
// line typed at a prompt of play. The open world's journal records them
// before the game acts on them, and replays them after a crash.
struct RecordedInput {
    enum class Kind { Key, Line };
    Kind kind = Kind::Key;
    unsigned char key = 0;
    std::string line;
    bool operator==(const RecordedInput&) const = default;
};

// Where what play takes is recorded (the open world's journal).
class InputRecorder {
  public:
    virtual ~InputRecorder() = default;
    virtual void recordKey(unsigned char key) = 0;
    virtual void recordLine(std::string_view line) = 0;
};

// Where the model is shown and where keys come from.
class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;
    // Show the model; called once per flush.
    virtual void present(const ScreenModel& model, int fontSize) = 0;
    // Append the bytes of the next key press (one, or a prefix and a code).
    // Returns true with no bytes when the terminal changed size meanwhile,
    // false at the end of input. Throws TerminationRequest on a signal.
    virtual bool readKey(std::vector<unsigned char>& bytes) = 0;
    virtual void sleep(int milliseconds) = 0;
    virtual void restoreTerminal() {}
    // Turn a signal that arrived since the last look into a termination request.
    virtual void pollSignals() {}
    // A monotonic clock in milliseconds; the virtual console keeps its own.
    virtual std::int64_t milliseconds();
    // How many rows the terminal shows (the model's height when unknown).
    virtual int terminalRows() { return ScreenModel::height; }
    // How many columns the terminal shows (the model's width when unknown).
    virtual int terminalColumns() { return ScreenModel::width; }
    // The console's font height, at once (before anything else is asked of
    // the window), where the platform has a font of its own (the Windows
    // console); a terminal's size is its own.
    virtual void setFontSize(int) {}
    // Where the console window stands and how large it is, in pixels, where
    // the platform has such a window (the Windows console).
    virtual void placeWindow(int, int, int, int) {}
    // Forget keys the player typed ahead (not yet read). The virtual
    // console's script stands for keys pressed later, so it keeps them.
    virtual void discardTypeAhead() {}
    // A whole typed line, where the backend hands lines rather than keys (a
    // replay); nothing where lines are typed key by key.
    virtual std::optional<std::string> readLine() { return std::nullopt; }
    // Whether the screen shows colours (a monochrome terminal does not, nor
    // one whose player asked for none), and characters beyond ASCII
    // (a terminal in a Latin set, the Linux console's small fonts do not).
    virtual bool showsColour() { return true; }
    virtual bool showsUnicode() { return true; }
};

// Starts the console on the real terminal (ncurses), or without a screen when
// standard output is not a terminal. Installs the stream buffers of std::cout
// and std::cin, the signal handlers and the terminal restore on every exit.
// A terminal the game cannot be played on (one that cannot place the cursor,
// or shows no colours) is left as it was: the result says why, for the
// player, and no console is started. Empty when it started.
std::string startTerminalConsole();
// Starts the console with the given backend (tests and benchmarks).
void startConsole(std::unique_ptr<ConsoleBackend> backend);
// Restores std::cout, std::cin and the terminal.
void stopConsole();
// The program is done with the console and its world is saved: where the
// system waits for that before it ends the process (a Windows console being
// closed), it may go on now.
void consoleFinished();

ScreenModel& consoleModel();

// Whether the terminal draws the game in its own sixteen colours (its
// theme), as the player may ask, rather than in the game's exact colours
// where it can show them (direct colour, or the 256-colour palette's
// nearest). Asked before the console starts.
void useTerminalPalette(bool terminalPalette);
// Whether the arrow keys act as the letters of play (a, d, w, s) and of the
// menus (w, s), as the player may ask; without it the Left arrow's code
// reads as K, as it always has.
void useArrowKeys(bool arrowKeys);
bool terminalPaletteWanted();
// Whether the game draws in colour: not when the player set NO_COLOR
// (no-color.org: any value but an empty one), nor on a screen that shows
// none. Without colour every attribute is the plain one, and no colour
// reaches the terminal at all. Set before the console starts (a backend
// asks), and again once it has said what it shows.
void useColour(bool colour);
bool colourWanted();
bool noColourAsked();
// What the console's screen shows (the backend's answers; true without one).
bool consoleShowsColour();
bool consoleShowsUnicode();

// In a forked child: drops the backend without restoring or touching the
// terminal, which stays the parent's; later output goes nowhere.
void forgetConsoleBackend();

// The console's monotonic clock in milliseconds (the virtual console keeps
// its own).
std::int64_t consoleMilliseconds();

// Work that needs no key, done while the terminal waits for one: called
// about every `intervalMs` while no key comes. It may draw, and must put the
// cursor and attribute back. An empty function or 0 turns it off.
void setConsoleIdleWork(std::function<void()> work, int intervalMs);
int consoleIdleInterval();
// Called by a backend whose wait for a key has lasted the interval.
void runConsoleIdleWork();
// Work to begin as soon as an Escape arrives that may stand alone: a
// terminal sends Alt+letter as an Escape and the letter, so its backend
// waits a moment to know, and what a lone Escape will need can start
// meanwhile. It must be harmless when the Escape turns out not to be one. An
// empty function turns it off.
void setConsoleEscapeWork(std::function<void()> work);
// Called by a backend that has an Escape and waits to see what follows it.
void runConsoleEscapeWork();
// A warning about saving (a failed autosave, a journal that cannot be
// written) and the row it stands in, or an empty text when none holds. A
// terminal too small for that row names it in its notice; the page also
// shows it beside the game until it is cleared.
void setConsoleWarning(const std::string& text, int row);

void setConsoleAttribute(std::uint16_t attribute);
void setConsoleCursorPosition(int x, int y);
// The console's "cls": empties the screen and puts the cursor home.
void clearConsole();
void hideConsoleCursor();
void showConsoleCursor();
void SetConsoleFontSize(int size);
// The words of the notice a terminal too small for the screen shows.
void setTerminalNoticeTexts(const std::string& tooSmall, const std::string& has,
                            const std::string& smallerViewDistance);
void SetConsolePosition(int x, int y, int width, int height);
int consoleFontSize();
// How many rows and columns the player's terminal shows now (at most the
// model's size).
int consoleRows();
int consoleColumns();

// Keys to be read before any from the keyboard, one byte a press.
void consoleTypeAhead(std::string_view keys);

// While a recorder is set, every line typed at the keyboard goes to it as it
// is read, and recordKeyOfPlay hands it the keys the handlers of play act
// on. (A replay runs before play sets one.)
void setInputRecorder(InputRecorder* recorder);
// A handler of play is about to act on this key.
void recordKeyOfPlay(int key);

// Puts `backend` in place of the console's and hands back the one it
// replaces: a replay (console/backends/replay.h) stands in for the terminal
// while it runs. Keys typed ahead and a line half read are dropped, so
// nothing read before the swap answers a read after it.
std::unique_ptr<ConsoleBackend> swapConsoleBackend(std::unique_ptr<ConsoleBackend> backend);

// One byte of a key press, as the game compares it: 0 to 255. A resize
// meanwhile shows the same screen at the new size.
int readKey();
// For screens laid out for the terminal's size: a key as readKey gives it,
// or resizeKey as soon as the terminal changes size, so the screen can be
// laid out anew at once.
constexpr int resizeKey = 256;
int readKeyOrResize();
void sleepMilliseconds(int milliseconds);

// After each typed value a prompt asks for, read or not: clear the failed
// state of std::cin and forget the rest of its line, so that nothing typed
// there answers a later prompt. Never waits for input.
void discardTypedLine();
// After a long action (mining): keys the player typed meanwhile are dropped,
// so a held key stops acting when it is released.
void discardKeysTypedAhead();
// Brings the terminal up to date with the model. Cheap when nothing changed.
void flushConsole();
// Long work that reads no keys calls this as it goes: the terminal is brought
// up to date when the last flush is older than consoleFlushInterval ms.
void flushConsoleIfDue();
constexpr int consoleFlushInterval = 40;

bool terminationRequested();
// Notices a termination signal that came while the program was busy, without
// waiting for the next read; every flush does this too.
void checkForTermination();
// Mark that input has ended or a signal arrived; later reads throw.
void requestTermination(int exitStatus);
// Whether output may still reach the terminal (not after it hung up).
bool terminalWritable();
// The exit status the termination request asks for.
int terminationExitStatus();
