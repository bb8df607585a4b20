// The real binary in a real terminal: a detached tmux session for the
// end-to-end tests.
#pragma once

#include <string>

class TerminalSession {
  public:
    // Runs `command` through sh in a new tmux session of the given size.
    TerminalSession(const std::string& command, int columns = 100, int rows = 45);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // tmux send-keys arguments, for example "s" or "Enter" or "Escape".
    void send(const std::string& keys) const;
    void type(const std::string& literal) const;
    // A paste, as a terminal delivers one: wrapped in bracketed-paste
    // markers when the program in the pane has that mode on.
    void paste(const std::string& text) const;
    std::string screen() const;
    // The screen with its colours, as a terminal attached to the session
    // shows it: tmux's own capture leaves out cells erased in a colour, so a
    // second tmux server runs a client of this session and is captured.
    std::string colouredScreen();
    // The pane's cells with their colours as the program gave them (indexed,
    // 256-colour or 24-bit), as tmux keeps them.
    std::string paneColours() const;
    // From now on, the bytes the program writes to its terminal are
    // appended to `path`, as they come.
    void recordOutput(const std::string& path) const;
    // Where the terminal's cursor stands, as "x,y", and whether it is shown
    // (",hidden" after it when not).
    std::string cursor() const;
    // The terminal's modes as the program left them: "alternate,keypad",
    // each 1 when on ("0,0" is a shell's plain screen).
    std::string modes() const;
    // Changes the size of the terminal, as a player resizing the window does.
    void resize(int columns, int rows) const;
    // Waits (up to the timeout) until the screen contains `text`.
    bool waitFor(const std::string& text, int timeoutMs = 10000) const;

  private:
    std::string name_;
    int columns_;
    int rows_;
    bool viewerStarted_ = false;
};

// From the first main menu (or any menu before the dialog) to play in a new
// world of the seed given, play waited for up to `playWithinMs`. Empty when
// it got there; otherwise what went wrong, with the screen.
std::string createWorld(const TerminalSession& session, const std::string& name, const std::string& width,
                        const std::string& seed = "5", int playWithinMs = 10000);

// Runs a shell command and returns its standard output.
std::string runCommand(const std::string& command);
// Waits until `path` exists and returns its contents without the final line break.
std::string waitForFile(const std::string& path, int timeoutMs = 15000);
