/*
 * Serves key and line reads from one recorded list through a single shared position.
 */
#include "console/backends/replay.h"

const RecordedInput& ReplayBackend::take(RecordedInput::Kind kind) {
    if (next_ >= inputs_.size()) throw ReplayEnd{};
    const RecordedInput& input = inputs_[next_];
    // Thrown before the position moves, so a mismatched input still counts in left().
    if (input.kind != kind) throw ReplayEnd{true};
    ++next_;
    return input;
}

bool ReplayBackend::readKey(std::vector<unsigned char>& bytes) {
    bytes.push_back(take(RecordedInput::Kind::Key).key);
    return true;
}

std::optional<std::string> ReplayBackend::readLine() {
    return take(RecordedInput::Kind::Line).line;
}
