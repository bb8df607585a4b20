#include "persistence/token_reader.h"

#include "platform/files.h"
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// Bit i set where byte i of the 64 from `bytes` is whitespace, as the
// reader's table has it: ' ' and '\t' to '\r'.
std::uint64_t spacesPlain(const char* bytes) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) mask |= std::uint64_t{1} << i;
    }
    return mask;
}

#if defined(__SSE2__)
constexpr bool simdBuilt = true;
std::uint64_t spacesSimd(const char* bytes) {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8(4);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::ptrdiff_t{16} * part));
        const __m128i control = _mm_sub_epi8(v, tab);
        // The subtraction wraps, so as unsigned bytes only '\t' to '\r' land in 0 to 4, and
        // min(control, 4) == control tests just that: '\r' gives 4 and matches, '0' gives 39 and
        // does not.
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(space)))
                << (16 * part);
    }
    return mask;
}
#elif defined(__wasm_simd128__)
constexpr bool simdBuilt = true;
std::uint64_t spacesSimd(const char* bytes) {
    const v128_t blank = wasm_i8x16_splat(' ');
    const v128_t tab = wasm_i8x16_splat('\t');
    const v128_t four = wasm_i8x16_splat(4);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const v128_t v = wasm_v128_load(bytes + 16 * part);
        const v128_t space =
            wasm_v128_or(wasm_i8x16_eq(v, blank), wasm_u8x16_le(wasm_i8x16_sub(v, tab), four));
        mask |= static_cast<std::uint64_t>(wasm_i8x16_bitmask(space)) << (16 * part);
    }
    return mask;
}
#else
constexpr bool simdBuilt = false;
std::uint64_t spacesSimd(const char* bytes) {
    return spacesPlain(bytes);
}
#endif

} // namespace

std::uint64_t whitespaceMask(const char* bytes, bool simd) {
    return simd ? spacesSimd(bytes) : spacesPlain(bytes);
}

TokenReader::TokenReader(std::string_view bytes)
    : begin_(bytes.data()), cur_(bytes.data()), end_(bytes.data() + bytes.size()) {}

// At least 512 bytes, so that a kept token of up to 256 still leaves room to read; a read of zero
// bytes would pass for the end of the file.
TokenReader::TokenReader(int fd, std::size_t bufferBytes)
    : fd_(fd), buffer_(std::max(bufferBytes, 2 * maxTokenBytes)), eof_(false) {
    cur_ = end_ = buffer_.data();
}

bool TokenReader::refill(const char* keep) {
    if (eof_) return false;
    const std::size_t kept = static_cast<std::size_t>(end_ - keep);
    bufferOffset_ += static_cast<std::uint64_t>(keep - buffer_.data());
    std::memmove(buffer_.data(), keep, kept);
    {
        // At the offset the kept bytes end, not the file's position: skipTo
        // moves on without reading what it passes.
        const long got = readFromFileAt(fd_, buffer_.data() + kept, buffer_.size() - kept,
                                        bufferOffset_ + static_cast<std::uint64_t>(kept));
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
        // The token now starts at the buffer's front; cur_ goes back to its old distance from the
        // start, so the scan resumes at the first new byte.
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

bool TokenReader::skipTo(std::uint64_t position) {
    // Nothing to hash on the way: a file's bytes before `position` are not
    // read at all (the grid's 70 MB at a million columns, read already by
    // the grid's decoder).
    if (fd_ >= 0 && !hash_ && !eof_) {
        const std::uint64_t endOffset = bufferOffset_ + static_cast<std::uint64_t>(end_ - buffer_.data());
        if (position > endOffset) {
            bufferOffset_ = position;
            cur_ = end_ = buffer_.data();
            return true;
        }
    }
    for (;;) {
        const std::uint64_t endOffset = bufferOffset_ + static_cast<std::uint64_t>(end_ - bufferStart());
        if (position <= endOffset) {
            if (position < bufferOffset_) return false;
            cur_ = bufferStart() + (position - bufferOffset_);
            return true;
        }
        cur_ = end_;
        if (!refill(end_)) return false;
    }
}

bool TokenReader::skipToHashingFrom(std::uint64_t position, ContentHash& hash) {
    hash_ = nullptr;
    if (!skipTo(position)) return false;
    hash.update(cur_, static_cast<std::size_t>(end_ - cur_));
    hash_ = &hash;
    return true;
}

bool TokenReader::drain() {
    while (refill(end_)) {
    }
    return !readFailed_;
}

bool TokenReader::hasSimd() {
    return simdBuilt;
}

std::size_t TokenReader::plainIntegers(long long* out, std::size_t room) {
    return plainIntegers(out, room, true);
}

std::size_t TokenReader::plainIntegers(long long* out, std::size_t room, bool simd) {
    // Blocks of 64 bytes, and room for an eight-byte read at a token's end.
    if (end_ - cur_ < 64 + 8) return 0;
    // The last block start from which an eight-byte load at any token ending in the block stays
    // before end_.
    const char* const last = end_ - 64 - 8;
    const char* start = cur_;
    std::size_t count = 0;
    // `start` outlives the block, so a token may begin in one block and end in the next.
    for (const char* block = cur_; block <= last; block += 64) {
        std::uint64_t spaces = whitespaceMask(block, simd);
        while (spaces != 0) {
            const char* const end = block + std::countr_zero(spaces);
            spaces &= spaces - 1;
            if (end == start) {
                // Whitespace after whitespace.
                start = end + 1;
                continue;
            }
            // The token [start, end): plain when it is one to seven digits,
            // with a "-" before them or not.
            const bool negative = *start == '-';
            const char* const digits = start + (negative ? 1 : 0);
            const std::ptrdiff_t length = end - digits;
            // Seven at most also keeps the mask's shift below at 56 bits or less; a shift by 64
            // would be undefined.
            if (length < 1 || length > 7) {
                cur_ = start;
                return count;
            }
            std::uint64_t word = 0;
            std::memcpy(&word, digits, 8);
            const std::uint64_t digitValues = word - 0x3030303030303030u;
            // A digit's 9 + 0x76 is 0x7F, while 10 gives 0x80 and sets the high bit. Borrows and
            // carries only move towards later bytes, so what follows the token cannot disturb its
            // digits.
            const std::uint64_t notDigit =
                (digitValues | (digitValues + 0x7676767676767676u)) & 0x8080808080808080u;
            if ((notDigit & ((std::uint64_t{1} << (8 * length)) - 1)) != 0) {
                cur_ = start;
                return count;
            }
            // The shift drops the bytes after the token and puts zeros in front: "42" moves up 48
            // bits and reads as 00000042.
            const long long value = eightDigits(digitValues << (8 * (8 - length)));
            out[count++] = negative ? -value : value;
            start = end + 1;
            // Tested after storing, so `room` must be at least 1.
            if ((negative && value == 1000) || count == room) {
                cur_ = end;
                return count;
            }
        }
    }
    // A token whose end was not reached is left whole for the next read.
    cur_ = start;
    return count;
}
