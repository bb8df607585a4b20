#include "console/backends/cast.h"

#include "console/attributes.h"
#include "console/palette.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The text as a JSON string's contents.
std::string jsonEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control characters below; unsigned, it is copied as it is.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

CastBackend::CastBackend(std::vector<RecordedInput> inputs, std::vector<std::uint64_t> delays, int columns,
                         int rows)
    : ReplayBackend(std::move(inputs)), delays_(std::move(delays)), columns_(columns), rows_(rows) {}

void CastBackend::waitForNext() {
    // Runs before the base class takes the input, while taken() still indexes the coming one. A
    // delay of 5000 adds 2000; past the last delay the clock stands still.
    if (taken() < delays_.size()) clock_ += std::min<std::uint64_t>(delays_[taken()], 2000);
}

bool CastBackend::readKey(std::vector<unsigned char>& bytes) {
    waitForNext();
    return ReplayBackend::readKey(bytes);
}

std::optional<std::string> CastBackend::readLine() {
    waitForNext();
    return ReplayBackend::readLine();
}

void CastBackend::present(const ScreenModel& model, int fontSize) {
    composeTerminalFrame(model, fontSize, rows_, columns_, frame_);
    const std::string out = frameChanges(frame_, shadow_, [](std::uint16_t attribute) {
        const int fg = terminalColourIndex(attribute & 0x0F);
        const int bg = terminalColourIndex((attribute >> 4) & 0x0F);
        return "\x1b[0;" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ';' +
               std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8) + 'm';
    });
    if (out.empty()) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", static_cast<double>(clock_) / 1000.0);
    events_ += std::string("[") + time + ", \"o\", \"" + jsonEscaped(out + "\x1b[0m") + "\"]\n";
}

std::string CastBackend::castText() const {
    std::string palette;
    for (const std::string& colour : terminalPalette()) palette += (palette.empty() ? "" : ":") + colour;
    // The cursor hidden and automatic wrap off, as the game's frames need.
    return "{\"version\": 2, \"width\": " + std::to_string(columns_) +
           ", \"height\": " + std::to_string(rows_) +
           ", \"title\": \"Vorndale\", \"theme\": {\"fg\": \"#c0c0c0\", \"bg\": \"#000000\", \"palette\": "
           "\"" +
           palette + "\"}}\n[0.000, \"o\", \"" + jsonEscaped("\x1b[?25l\x1b[?7l") + "\"]\n" + events_;
}
