#include "terminal_session.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Wraps text as one word for sh. A single quote inside closes the quoting, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// Returns standard output only, line breaks included. The exit status is dropped, so a failed
// command may look like one that printed nothing.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    pclose(pipe);
    return output;
}

TerminalSession::TerminalSession(const std::string& command, int columns, int rows)
    : columns_(columns), rows_(rows) {
    static std::atomic<int> counter{0};
    name_ = "vorndale-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // A tmux server of its own: tests run in parallel, and a shared server
    // exits as soon as the last session of any of them ends.
    runCommand("tmux -L " + name_ + " new-session -d -s " + name_ + " -x " + std::to_string(columns) +
               " -y " + std::to_string(rows) + " " +
               // Whatever terminal the tests run from: a test that wants direct
               // colour says so.
               quote("cd " + quote(std::filesystem::current_path().string()) + " && unset COLORTERM; " +
                     command + "; sleep 60"));
}

TerminalSession::~TerminalSession() {
    if (viewerStarted_) runCommand("tmux -L " + name_ + "-viewer kill-server 2>/dev/null");
    // End what still runs in the pane (its own session) and wait for it
    // before the terminal goes: a game under the leak checker that loses its
    // terminal while it exits can leave the checker's tracer spinning.
    const std::string session =
        runCommand("tmux -L " + name_ + " display -p -t " + name_ + " '#{pane_pid}' 2>/dev/null");
    const std::string sid = session.substr(0, session.find('\n'));
    // Only a plain number may reach pkill; an empty answer, as when the server has already gone,
    // skips this step.
    if (!sid.empty() && sid.find_first_not_of("0123456789") == std::string::npos) {
        runCommand("pkill -TERM -s " + sid);
        // Up to 300 rounds of 50 ms, about 15 seconds plus the time pgrep takes. It prints nothing
        // once the session has no process left.
        for (int wait = 0; wait < 300 && !runCommand("pgrep -s " + sid).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    runCommand("tmux -L " + name_ + " kill-server 2>/dev/null");
}

std::string TerminalSession::colouredScreen() {
    const std::string viewer = "tmux -L " + name_ + "-viewer ";
    if (!viewerStarted_) {
        viewerStarted_ = true;
        // TMUX is cleared because tmux refuses to attach from inside another tmux session.
        runCommand(viewer + "new-session -d -s viewer -x " + std::to_string(columns_) + " -y " +
                   std::to_string(rows_) + " " + quote("TMUX= tmux -L " + name_ + " attach -t " + name_));
        // Gives the new client time to attach and draw; later calls reuse it and skip the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return runCommand(viewer + "capture-pane -e -p -t viewer");
}

void TerminalSession::recordOutput(const std::string& path) const {
    runCommand("tmux -L " + name_ + " pipe-pane -o -t " + name_ + " " + quote("cat >> " + quote(path)));
}

std::string TerminalSession::paneColours() const {
    return runCommand("tmux -L " + name_ + " capture-pane -e -p -t " + name_);
}

void TerminalSession::resize(int columns, int rows) const {
    runCommand("tmux -L " + name_ + " resize-window -t " + name_ + " -x " + std::to_string(columns) + " -y " +
               std::to_string(rows));
}

std::string TerminalSession::cursor() const {
    // The conditional is empty for a visible cursor and ",hidden" otherwise, giving "12,4" or
    // "12,4,hidden".
    std::string where = runCommand("tmux -L " + name_ + " display -p -t " + name_ +
                                   " '#{cursor_x},#{cursor_y}#{?cursor_flag,,,hidden}'");
    while (!where.empty() && where.back() == '\n') where.pop_back();
    return where;
}

std::string TerminalSession::modes() const {
    std::string modes =
        runCommand("tmux -L " + name_ + " display -p -t " + name_ + " '#{alternate_on},#{keypad_flag}'");
    while (!modes.empty() && modes.back() == '\n') modes.pop_back();
    return modes;
}

// The keys are left unquoted so that the shell splits them into several arguments, and tmux reads
// names such as Enter as keys.
void TerminalSession::send(const std::string& keys) const {
    runCommand("tmux -L " + name_ + " send-keys -t " + name_ + " " + keys);
}

// With -l tmux types the text letter by letter, so "Enter" is five letters here; -- lets the text
// begin with a dash.
void TerminalSession::type(const std::string& literal) const {
    runCommand("tmux -L " + name_ + " send-keys -t " + name_ + " -l -- " + quote(literal));
}

void TerminalSession::paste(const std::string& text) const {
    runCommand("tmux -L " + name_ + " set-buffer -b paste -- " + quote(text) + " && tmux -L " + name_ +
               " paste-buffer -p -d -b paste -t " + name_);
}

std::string TerminalSession::screen() const {
    return runCommand("tmux -L " + name_ + " capture-pane -p -t " + name_);
}

// Text already on the screen counts at once, so wait for something the previous screen did not
// show.
bool TerminalSession::waitFor(const std::string& text, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string waitForFile(const std::string& path, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path)) {
            // The file may exist before its writer has finished, so it gets a moment before it is
            // read.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream file(path);
            std::stringstream contents;
            contents << file.rdbuf();
            std::string text = contents.str();
            while (!text.empty() && text.back() == '\n') text.pop_back();
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A timeout comes back as text rather than an exception, so a comparison in a test fails with
    // the path in view.
    return "<timed out waiting for " + path + ">";
}

std::string createWorld(const TerminalSession& session, const std::string& name, const std::string& width,
                        const std::string& seed, int playWithinMs) {
    if (!session.waitFor("Settings")) return "no main menu:\n" + session.screen();
    session.send("Enter");
    // The dialog, or first the world list when worlds are saved.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::string screen = session.screen();
        if (screen.find("Name your world:") != std::string::npos) break;
        if (screen.find("Your worlds") != std::string::npos) {
            session.send("E");
            if (!session.waitFor("Name your world:")) return "no dialog:\n" + session.screen();
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) return "no dialog:\n" + screen;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    session.type(name);
    session.send("Enter");
    session.type(seed);
    session.send("Enter");
    if (!session.waitFor("World width")) return "no width prompt:\n" + session.screen();
    session.type(width);
    session.send("Enter");
    if (!session.waitFor("Walking mode", playWithinMs)) return "no play:\n" + session.screen();
    return {};
}
