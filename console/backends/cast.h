// A console backend that films what play once took from the player as an
// asciicast v2 recording (asciinema's format): the recorded inputs go to the
// key and line reads, each after its recorded delay (at most 2 s), and every
// frame the game presents is written, at the time it was shown, as the
// changes since the frame before, in the sixteen console colours as the
// terminal's own sixteen (the header's theme gives them the game's values).
#pragma once

#include "console/backends/replay.h"
#include "console/terminal_frame.h"

#include <cstdint>
#include <string>
#include <vector>

class CastBackend : public ReplayBackend {
  public:
    // `delays[i]` is the milliseconds before `inputs[i]` was taken.
    CastBackend(std::vector<RecordedInput> inputs, std::vector<std::uint64_t> delays, int columns, int rows);

    void present(const ScreenModel& model, int fontSize) override;
    bool readKey(std::vector<unsigned char>& bytes) override;
    std::optional<std::string> readLine() override;
    void sleep(int milliseconds) override { clock_ += static_cast<std::uint64_t>(std::max(0, milliseconds)); }
    int terminalRows() override { return rows_; }
    int terminalColumns() override { return columns_; }

    // The whole file: its header line and an event line a frame.
    std::string castText() const;

  private:
    void waitForNext();

    std::vector<std::uint64_t> delays_;
    int columns_;
    int rows_;
    std::uint64_t clock_ = 0;
    TerminalFrame frame_;
    std::vector<ScreenCell> shadow_;
    std::string events_;
};
