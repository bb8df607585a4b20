#include "console/typed_line.h"

#include "console/console.h"
#include "console/text_width.h"

#include <algorithm>
#include <optional>

TypedLineEcho::TypedLineEcho(ScreenModel& model) : model_(model), startRow_(model.cursorY) {}

void TypedLineEcho::type(unsigned char byte) {
    if (!pending_.empty() && (byte & 0xC0) == 0x80) {
        pending_ += static_cast<char>(byte);
    } else {
        // A sequence broken off shows its bytes one by one.
        if (!pending_.empty()) commit();
        pending_ = std::string(1, static_cast<char>(byte));
    }
    // A byte that starts no sequence is a character of its own.
    const int length = utf8SequenceLength(static_cast<unsigned char>(pending_[0]));
    if (pending_.size() >= static_cast<std::size_t>(std::max(1, length))) commit();
}

void TypedLineEcho::eraseLast() {
    if (!pending_.empty()) {
        pending_.clear();
        return;
    }
    if (echoed_.empty()) return;
    const Character last = echoed_.back();
    echoed_.pop_back();
    line_.erase(line_.size() - last.bytes);
    settlePendingBytes(model_);
    setModelCursor(model_, last.x, last.y);
    writeBytes(model_, std::string(static_cast<std::size_t>(last.columns), ' ').data(),
               static_cast<std::size_t>(last.columns));
    setModelCursor(model_, last.x, last.y);
}

std::string TypedLineEcho::finish() {
    if (!pending_.empty()) commit();
    writeBytes(model_, "\n", 1);
    return line_;
}

void TypedLineEcho::commit() {
    const std::string character = std::move(pending_);
    pending_.clear();
    const std::optional<int> width = displayWidth(character);
    if (!width) {
        // Not UTF-8: each byte is a character of its own on screen.
        for (const char byte : character) place(std::string(1, byte), 1);
        return;
    }
    place(character, *width);
}

void TypedLineEcho::place(const std::string& character, int width) {
    settlePendingBytes(model_);
    const int columns = consoleColumns();
    const int rows = std::max(consoleRows(), startRow_ + 1);
    int x = model_.cursorX;
    int y = model_.cursorY;
    if (width > 0 && x + width > columns) {
        x = 0;
        ++y;
    }
    int endX = x + width;
    int endY = y;
    if (endX >= columns) {
        endX = 0;
        ++endY;
    }
    if (endY >= rows || endY >= ScreenModel::height) return; // the line is full
    setModelCursor(model_, x, y);
    writeBytes(model_, character.data(), character.size());
    settlePendingBytes(model_);
    setModelCursor(model_, endX, endY);
    echoed_.push_back({x, y, character.size(), width});
    line_ += character;
}
