#include "persistence/token_reader.h"

#include "persistence/atomic_file.h"
#include <algorithm>
#include <cerrno>
#include <cstring>

TokenReader::TokenReader(std::string_view bytes) : cur_(bytes.data()), end_(bytes.data() + bytes.size()) {}

TokenReader::TokenReader(int fd, std::size_t bufferBytes)
    : fd_(fd), buffer_(std::max(bufferBytes, 2 * maxTokenBytes)), eof_(false) {
    cur_ = end_ = buffer_.data();
}

bool TokenReader::refill(const char* keep) {
    if (eof_) return false;
    const std::size_t kept = static_cast<std::size_t>(end_ - keep);
    std::memmove(buffer_.data(), keep, kept);
    {
        const long got = readFromFile(fd_, buffer_.data() + kept, buffer_.size() - kept);
        cur_ = buffer_.data();
        end_ = buffer_.data() + kept + (got > 0 ? got : 0);
        if (got <= 0) {
            eof_ = true;
            readFailed_ = got < 0;
            return false;
        }
        if (hash_) hash_->update(buffer_.data() + kept, static_cast<std::size_t>(got));
        return true;
    }
}

bool TokenReader::longWord(const char* start, std::string_view& out) {
    // The token runs to the end of the buffer: keep it and read on.
    for (;;) {
        const std::size_t length = static_cast<std::size_t>(cur_ - start);
        if (length > maxTokenBytes) return false;
        const bool more = refill(start);
        start = cur_;
        cur_ = start + length;
        if (!more) break;
        while (cur_ < end_ && !isSpace(*cur_)) ++cur_;
        if (cur_ < end_) break;
    }
    const std::size_t length = static_cast<std::size_t>(cur_ - start);
    if (length > maxTokenBytes || readFailed_) return false;
    out = std::string_view(start, length);
    return true;
}

bool TokenReader::drain() {
    while (refill(end_)) {
    }
    return !readFailed_;
}
