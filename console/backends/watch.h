// A console backend for watching a recording: the terminal, with the
// recorded inputs handed to the game's key and line reads at the pace they
// were played (a pause over 2 s shortened), and the watcher's own keys taken
// meanwhile: space pauses and goes on, + and - change the speed, . plays one
// entry while paused, q or Escape ends. Past the last input a read throws
// ReplayEnd, as a replay's does.
#pragma once

#include "console/backends/replay.h"
#include "console/console.h"

#include <cstdint>
#include <memory>
#include <vector>

// Ends watching: q or Escape, or the terminal's input closed.
struct WatchEnds {};

class WatchBackend : public ConsoleBackend {
  public:
    // `delays[i]` is the milliseconds before `inputs[i]` was taken.
    WatchBackend(std::vector<RecordedInput> inputs, std::vector<std::uint64_t> delays);
    // The terminal it shows on and reads the watcher's keys from.
    void setTerminal(std::unique_ptr<ConsoleBackend> terminal) { terminal_ = std::move(terminal); }
    std::unique_ptr<ConsoleBackend> takeTerminal() { return std::move(terminal_); }

    void present(const ScreenModel& model, int fontSize) override { terminal_->present(model, fontSize); }
    bool readKey(std::vector<unsigned char>& bytes) override;
    std::optional<std::string> readLine() override;
    // The game's own pauses (a frame, a block breaking, a fall) at the speed chosen.
    void sleep(int milliseconds) override;
    std::int64_t milliseconds() override { return terminal_->milliseconds(); }
    void restoreTerminal() override { terminal_->restoreTerminal(); }
    void pollSignals() override { terminal_->pollSignals(); }
    int terminalRows() override { return terminal_->terminalRows(); }
    int terminalColumns() override { return terminal_->terminalColumns(); }

    // After the last input: the world as it stands until a key.
    void waitForAnyKey();

  private:
    const RecordedInput& take(RecordedInput::Kind kind);
    // Waits `recorded` milliseconds of the recording, at the speed chosen,
    // however long a pause lasts; a step ends the wait at once.
    void wait(double recorded);
    // A key of the watcher's within `slice` milliseconds, if one comes.
    void control(int slice);

    std::unique_ptr<ConsoleBackend> terminal_;
    std::vector<RecordedInput> inputs_;
    std::vector<std::uint64_t> delays_;
    std::size_t next_ = 0;
    double speed_ = 1;
    bool paused_ = false;
    bool step_ = false;
};
