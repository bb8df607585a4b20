// Whitespace-separated tokens of a save file, either streamed from an open
// file through one bounded buffer or taken from bytes already in memory.
#pragma once

#include "persistence/content_hash.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Bit i set where byte i of the 64 from `bytes` is whitespace (' ' and '\t'
// to '\r'), found with SIMD (SSE2, WebAssembly SIMD) where `simd` is true
// and the build has it.
std::uint64_t whitespaceMask(const char* bytes, bool simd);

class TokenReader {
  public:
    // No token of a save file comes near this; a longer one is not a save.
    static constexpr std::size_t maxTokenBytes = 256;

    explicit TokenReader(std::string_view bytes);
    TokenReader(int fd, std::size_t bufferBytes);

    // The next token, valid until the next call. False at the end of the
    // input, on a read error and for a token longer than maxTokenBytes.
    bool word(std::string_view& out) {
        if (!skipSpace()) return false;
        const char* start = cur_;
        while (cur_ < end_ && !isSpace(*cur_)) ++cur_;
        if (cur_ == end_ && !eof_) return longWord(start, out);
        if (static_cast<std::size_t>(cur_ - start) > maxTokenBytes) return false;
        out = std::string_view(start, static_cast<std::size_t>(cur_ - start));
        return true;
    }

    // A whole token that is a decimal number within [low, high].
    template <typename T> bool number(T& out, long long low, long long high) {
        long long value = 0;
        if (!integer(value) || value < low || value > high) return false;
        out = static_cast<T>(value);
        return true;
    }

    // A whole token that is a decimal number of at most 18 digits, with an
    // optional "-": the grid's tokens, read straight from the buffer.
    bool integer(long long& out) {
        if (!skipSpace()) return false;
        const char* p = cur_;
        const bool negative = *p == '-';
        if (negative) ++p;
        // Up to seven digits and what follows them, all eight bytes at once
        // (ids and run lengths have at most seven digits).
        if (end_ - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            const std::uint64_t digitValues = word - 0x3030303030303030u;
            // A byte's high bit is set unless it is '0' to '9'.
            const std::uint64_t notDigit =
                (digitValues | (digitValues + 0x7676767676767676u)) & 0x8080808080808080u;
            const int count = std::countr_zero(notDigit) / 8;
            if (count > 0 && count < 8 && isSpace(p[count])) {
                cur_ = p + count;
                const long long value = eightDigits(digitValues << (8 * (8 - count)));
                out = negative ? -value : value;
                return true;
            }
        }
        const char* digits = p;
        long long value = 0;
        while (p < end_ && p - digits < 18 && static_cast<unsigned>(*p - '0') < 10)
            value = value * 10 + (*p++ - '0');
        // Anything unusual (a token cut by the buffer's end, a long one, no
        // digits) takes the general way.
        if (p == digits || p == end_ || p - digits >= 18) return slowInteger(out);
        if (!isSpace(*p)) return false;
        cur_ = p;
        out = negative ? -value : value;
        return true;
    }

    // The tokens integer() would read next, as long as they are plain
    // numbers of at most seven digits (an optional "-" before them) well
    // inside the buffer, into `out` (room for `room` of them); stops after a
    // -1000, the end of a row. Returns how many; none where the next token
    // needs integer() itself. The grid is nearly all such tokens: their ends
    // are found 64 bytes at a time, so one token's digits never wait for the
    // last token's.
    std::size_t plainIntegers(long long* out, std::size_t room);
    // Whether plainIntegers finds the ends of tokens with SIMD (SSE2,
    // WebAssembly SIMD) in this build; `simd` false takes the plain way.
    static bool hasSimd();
    std::size_t plainIntegers(long long* out, std::size_t room, bool simd);

    // Whether only whitespace is left (a read error counts as the end).
    bool atEnd() { return !skipSpace(); }

    // Where the next byte to look at lies in the file (or the bytes).
    std::uint64_t position() const {
        return bufferOffset_ + static_cast<std::uint64_t>(cur_ - bufferStart());
    }
    // Moves on to `position` (not before position()): what lies between is
    // read only to be hashed (hashEverything), a file's is otherwise passed
    // over; false when the input ends before it or a read fails (a file that
    // ends before it, passed over, fails at the next token).
    bool skipTo(std::uint64_t position);

    // Eight digits' values (0 to 9, the first in the lowest byte) as one
    // number, in three multiplications.
    static long long eightDigits(std::uint64_t values) {
        values = values * 10 + (values >> 8);
        values = (((values & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
                  (((values >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
                 32;
        return static_cast<long long>(values);
    }

    // Every byte read from the file from now on (before the first read:
    // all of them) also goes into `hash`.
    void hashEverything(ContentHash& hash) { hash_ = &hash; }
    // Moves on to `position` as skipTo does, but hashes nothing before it:
    // `hash` holds those bytes already (hashed elsewhere), and every byte
    // from `position` on goes into it.
    bool skipToHashingFrom(std::uint64_t position, ContentHash& hash);
    // Reads the file to its end; false on a read error.
    bool drain();
    bool readFailed() const { return readFailed_; }

  private:
    const char* bufferStart() const { return fd_ >= 0 ? buffer_.data() : begin_; }
    // A table, not six comparisons: this runs for every byte of a save.
    static bool isSpace(char c) { return spaceTable[static_cast<unsigned char>(c)]; }
    static constexpr std::array<bool, 256> spaceTable = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : {' ', '\n', '\r', '\t', '\v', '\f'}) table[c] = true;
        return table;
    }();
    bool skipSpace() {
        for (;;) {
            while (cur_ < end_ && isSpace(*cur_)) ++cur_;
            if (cur_ < end_) return true;
            if (!refill(end_)) return false;
        }
    }
    // Keeps the bytes from `keep` on and reads more after them; false when
    // nothing more could be read.
    bool refill(const char* keep);
    bool longWord(const char* start, std::string_view& out);
    bool slowInteger(long long& out) {
        std::string_view token;
        if (!word(token)) return false;
        long long value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc{} || end != token.data() + token.size()) return false;
        out = value;
        return true;
    }

    int fd_ = -1;
    std::vector<char> buffer_;
    // The bytes read from memory; and where the buffer's (or the bytes')
    // first byte lies in the input.
    const char* begin_ = nullptr;
    std::uint64_t bufferOffset_ = 0;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    bool eof_ = true;
    bool readFailed_ = false;
    ContentHash* hash_ = nullptr;
};
