// A console backend that plays back what play once took from the player (the
// journal of keys): key reads and line reads take the recorded inputs in
// order; nothing is drawn, no sleep waits, the window and the font stay as
// they are, and no termination signal is taken until the terminal's backend
// is back (a replay is never cut off half way).
#pragma once

#include "console/console.h"

#include <cstddef>
#include <vector>

// Thrown by a read that the replay has nothing more for: `mismatch` when its
// next input is of the other kind (a line where a key is read, or a key
// where a line is).
struct ReplayEnd {
    bool mismatch = false;
};

class ReplayBackend : public ConsoleBackend {
  public:
    explicit ReplayBackend(std::vector<RecordedInput> inputs) : inputs_(std::move(inputs)) {}

    // How many inputs the reads have taken, and how many are left.
    std::size_t taken() const { return next_; }
    std::size_t left() const { return inputs_.size() - next_; }

    void present(const ScreenModel&, int) override {}
    bool readKey(std::vector<unsigned char>& bytes) override;
    std::optional<std::string> readLine() override;
    void sleep(int) override {}
    // Its own clock stands still: nothing is ever due while it plays.
    std::int64_t milliseconds() override { return 0; }

  private:
    const RecordedInput& take(RecordedInput::Kind kind);

    std::vector<RecordedInput> inputs_;
    std::size_t next_ = 0;
};
