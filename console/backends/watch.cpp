#include "console/backends/watch.h"

#include <algorithm>

namespace {

// Ends a wait for the terminal's key when its time is up.
struct WaitOver {};

} // namespace

WatchBackend::WatchBackend(std::vector<RecordedInput> inputs, std::vector<std::uint64_t> delays)
    : inputs_(std::move(inputs)), delays_(std::move(delays)) {
    delays_.resize(inputs_.size());
}

bool WatchBackend::readKey(std::vector<unsigned char>& bytes) {
    bytes.push_back(take(RecordedInput::Kind::Key).key);
    return true;
}

std::optional<std::string> WatchBackend::readLine() {
    return take(RecordedInput::Kind::Line).line;
}

void WatchBackend::sleep(int milliseconds) {
    terminal_->sleep(std::max(1, static_cast<int>(milliseconds / speed_)));
}

void WatchBackend::waitForAnyKey() {
    std::vector<unsigned char> key;
    while (key.empty())
        if (!terminal_->readKey(key)) return;
}

const RecordedInput& WatchBackend::take(RecordedInput::Kind kind) {
    if (next_ >= inputs_.size()) throw ReplayEnd{};
    const RecordedInput& input = inputs_[next_];
    if (input.kind != kind) throw ReplayEnd{true};
    wait(static_cast<double>(std::min<std::uint64_t>(delays_[next_], 2000)));
    ++next_;
    return input;
}

void WatchBackend::wait(double recorded) {
    std::int64_t last = terminal_->milliseconds();
    while (paused_ || recorded > 0) {
        if (step_) {
            step_ = false;
            return;
        }
        const int slice = paused_ ? 250 : std::clamp(static_cast<int>(recorded / speed_), 1, 50);
        control(slice);
        const std::int64_t now = terminal_->milliseconds();
        if (!paused_) recorded -= static_cast<double>(now - last) * speed_;
        last = now;
    }
}

void WatchBackend::control(int slice) {
    std::vector<unsigned char> key;
    bool more = true;
    setConsoleIdleWork([] { throw WaitOver{}; }, slice);
    try {
        more = terminal_->readKey(key);
    } catch (const WaitOver&) {
    } catch (...) {
        setConsoleIdleWork(nullptr, 0);
        throw;
    }
    setConsoleIdleWork(nullptr, 0);
    if (!more) throw WatchEnds{};
    if (key.empty()) return;
    switch (key[0]) {
    case ' ':
        paused_ = !paused_;
        break;
    case '+':
        speed_ = std::min(16.0, speed_ * 2);
        break;
    case '-':
        speed_ = std::max(0.25, speed_ / 2);
        break;
    case '.':
        if (paused_) step_ = true;
        break;
    case 'q':
    case 'Q':
    case 27:
        throw WatchEnds{};
    default:
        break;
    }
}
