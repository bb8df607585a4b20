#include "persistence/grid_encoder.h"

#include "core/blocks.h"
#include "persistence/row_blocks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

constexpr int prefetchDistance = 96;
// A token at its longest: "-32768 1000000 " is 15 bytes; 16 leaves room for
// the tables' whole-word copies.
constexpr std::size_t tokenRoom = 24;

// Every 16-bit id's text and its space, eight bytes a slot: up to seven
// characters, then the length.
struct IdTexts {
    std::array<std::array<char, 8>, 65536> slots{};
    IdTexts() {
        for (int id = -32768; id <= 32767; ++id) {
            auto& slot = slots[static_cast<std::uint16_t>(id)];
            const auto end = std::to_chars(slot.data(), slot.data() + 7, id).ptr;
            *end = ' ';
            slot[7] = static_cast<char>(end + 1 - slot.data());
        }
    }
};

const IdTexts& idTexts() {
    static const IdTexts texts;
    return texts;
}

// "00" to "99".
constexpr std::array<char, 200> twoDigits = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[2 * static_cast<std::size_t>(i)] = static_cast<char>('0' + i / 10);
        digits[2 * static_cast<std::size_t>(i) + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

// A run's length (1 to a million) and its space.
std::size_t writeCount(char* out, unsigned value) {
    if (value < 10) {
        out[0] = static_cast<char>('0' + value);
        out[1] = ' ';
        return 2;
    }
    if (value < 100) {
        std::memcpy(out, &twoDigits[2 * static_cast<std::size_t>(value)], 2);
        out[2] = ' ';
        return 3;
    }
    char* end = std::to_chars(out, out + 8, value).ptr;
    *end = ' ';
    return static_cast<std::size_t>(end + 1 - out);
}

bool special(BlockId id) {
    return id == worldBorderId || id == bedrockId;
}

// The run of `key` that ends here, `length` cells long: the world border and
// bedrock are a token a cell (their runs are always one long), every other
// id its token and the run's length.
std::size_t writeRun(char* out, BlockId key, int length) {
    const auto& slot = idTexts().slots[static_cast<std::uint16_t>(key)];
    std::memcpy(out, slot.data(), 8);
    const auto idLength = static_cast<std::size_t>(static_cast<unsigned char>(slot[7]));
    if (special(key)) return idLength;
    return idLength + writeCount(out + idLength, static_cast<unsigned>(length));
}

// Bit r set: row r's run goes on from `previous` into `column` (the same id,
// and not the border or bedrock, whose cells are tokens of their own).
std::uint32_t continuingScalar(const BlockId* column, const BlockId* previous) {
    std::uint32_t mask = 0;
    for (int r = 0; r < gridBlockRows; ++r)
        if (column[r] == previous[r] && !special(previous[r])) mask |= std::uint32_t{1} << r;
    return mask;
}

#if defined(__SSE2__)
std::uint32_t continuingSimd(const BlockId* column, const BlockId* previous) {
    const __m128i border = _mm_set1_epi16(worldBorderId);
    const __m128i bedrock = _mm_set1_epi16(bedrockId);
    std::uint32_t mask = 0;
    for (int half = 0; half < 2; ++half) {
        __m128i lanes[2];
        for (int part = 0; part < 2; ++part) {
            const int offset = 16 * half + 8 * part;
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + offset));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + offset));
            const __m128i tokens =
                _mm_or_si128(_mm_cmpeq_epi16(before, border), _mm_cmpeq_epi16(before, bedrock));
            lanes[part] = _mm_andnot_si128(tokens, _mm_cmpeq_epi16(now, before));
        }
        mask |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lanes[0], lanes[1])))
                << (16 * half);
    }
    return mask;
}
constexpr bool simdBuilt = true;
#elif defined(__wasm_simd128__)
std::uint32_t continuingSimd(const BlockId* column, const BlockId* previous) {
    const v128_t border = wasm_i16x8_splat(worldBorderId);
    const v128_t bedrock = wasm_i16x8_splat(bedrockId);
    std::uint32_t mask = 0;
    for (int half = 0; half < 2; ++half) {
        v128_t lanes[2];
        for (int part = 0; part < 2; ++part) {
            const int offset = 16 * half + 8 * part;
            const v128_t now = wasm_v128_load(column + offset);
            const v128_t before = wasm_v128_load(previous + offset);
            const v128_t tokens = wasm_v128_or(wasm_i16x8_eq(before, border), wasm_i16x8_eq(before, bedrock));
            lanes[part] = wasm_v128_andnot(wasm_i16x8_eq(now, before), tokens);
        }
        mask |= static_cast<std::uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_narrow_i16x8(lanes[0], lanes[1])))
                << (16 * half);
    }
    return mask;
}
constexpr bool simdBuilt = true;
#else
std::uint32_t continuingSimd(const BlockId* column, const BlockId* previous) {
    return continuingScalar(column, previous);
}
constexpr bool simdBuilt = false;
#endif

template <std::uint32_t (*continuing)(const BlockId*, const BlockId*)>
bool encode(Map map, int Xsize, GridBlock& block, std::string_view lineEnd) {
    const int top = block.top;
    if (top < 0 || top + gridBlockRows > Ysize || block.skip < 0 || block.skip >= gridBlockRows ||
        Xsize < 1 || 5 + lineEnd.size() > tokenRoom)
        std::abort();
    // The rows this block writes; the ones before `skip` belong to the block
    // before it.
    const std::uint32_t rowsOfBlock = ~std::uint32_t{0} << block.skip;
    std::array<int, gridBlockRows> starts{};
    block.clear();
    const BlockId* previous = map[0] + top;
    for (int x = 1; x < Xsize; ++x) {
        // Columns lie 600 bytes apart, too far for the processor to fetch
        // ahead by itself.
        // A column's 32 cells (64 bytes) mostly straddle two cache lines.
        if (x + prefetchDistance < Xsize) {
            const BlockId* ahead = map[x + prefetchDistance] + top;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + gridBlockRows - 1);
        }
        const BlockId* column = map[x] + top;
        std::uint32_t ended = ~continuing(column, previous) & rowsOfBlock;
        while (ended != 0) {
            const int r = std::countr_zero(ended);
            ended &= ended - 1;
            char* out = block.room(r, tokenRoom);
            if (!out) return false;
            block.advance(r, writeRun(out, previous[r], x - starts[static_cast<std::size_t>(r)]));
            starts[static_cast<std::size_t>(r)] = x;
        }
        previous = column;
    }
    for (int r = block.skip; r < gridBlockRows; ++r) {
        char* out = block.room(r, tokenRoom);
        if (!out) return false;
        block.advance(r, writeRun(out, previous[r], Xsize - starts[static_cast<std::size_t>(r)]));
        out = block.room(r, tokenRoom);
        if (!out) return false;
        std::copy_n("-1000", 5, out);
        std::memcpy(out + 5, lineEnd.data(), lineEnd.size());
        block.advance(r, 5 + lineEnd.size());
    }
    return true;
}

} // namespace

void GridBlock::reserve(std::size_t budget) {
    const auto chunks = static_cast<std::uint32_t>(
        std::min<std::size_t>(std::max<std::size_t>(budget / gridChunkBytes, gridBlockRows), noChunk - 1));
    if (chunks <= chunkCount_) return;
    buffer_.reset();
    next_.reset();
    used_.reset();
    chunkCount_ = 0;
    // Raw bytes: the system maps the pages as the text reaches them.
    buffer_.reset(new char[std::size_t{chunks} * gridChunkBytes]);
    next_.reset(new std::uint32_t[chunks]);
    used_.reset(new std::uint32_t[chunks]);
    chunkCount_ = chunks;
    clear();
}

void GridBlock::clear() {
    chunksUsed_ = 0;
    first_.fill(noChunk);
    cursors_.fill(Cursor{});
}

void GridBlock::closeChunk(const Cursor& cursor) {
    if (cursor.chunk == noChunk) return;
    const char* start = buffer_.get() + std::size_t{cursor.chunk} * gridChunkBytes;
    used_[cursor.chunk] = static_cast<std::uint32_t>(cursor.at - start);
}

bool GridBlock::nextChunk(int r) {
    if (chunksUsed_ >= chunkCount_) return false;
    Cursor& cursor = cursors_[static_cast<std::size_t>(r)];
    const std::uint32_t chunk = chunksUsed_++;
    closeChunk(cursor);
    if (cursor.chunk == noChunk)
        first_[static_cast<std::size_t>(r)] = chunk;
    else
        next_[cursor.chunk] = chunk;
    next_[chunk] = noChunk;
    cursor.chunk = chunk;
    cursor.at = buffer_.get() + std::size_t{chunk} * gridChunkBytes;
    cursor.end = cursor.at + gridChunkBytes;
    return true;
}

bool GridBlock::forEachPiece(int r, const std::function<bool(std::string_view)>& piece) {
    closeChunk(cursors_[static_cast<std::size_t>(r)]);
    for (std::uint32_t chunk = first_[static_cast<std::size_t>(r)]; chunk != noChunk; chunk = next_[chunk])
        if (!piece({buffer_.get() + std::size_t{chunk} * gridChunkBytes, used_[chunk]})) return false;
    return true;
}

void gridBlockRowsOf(int index, int& top, int& skip) {
    top = std::min(index * gridBlockRows, Ysize - gridBlockRows);
    skip = index * gridBlockRows - top;
}

bool gridEncoderHasSimd() {
    return simdBuilt;
}

bool encodeGridBlock(Map map, int Xsize, int index, GridBlock& block, std::string_view lineEnd, bool simd) {
    gridBlockRowsOf(index, block.top, block.skip);
    return simd ? encode<continuingSimd>(map, Xsize, block, lineEnd)
                : encode<continuingScalar>(map, Xsize, block, lineEnd);
}

std::size_t gridBlockBudget(int Xsize) {
    // A generated world's block takes some 8 bytes a column at most (its
    // first, with the row of world border); hand-built ones may take 9 a cell.
    return (std::size_t{1} << 20) + 24 * static_cast<std::size_t>(std::max(Xsize, 0));
}

std::size_t writeToken(char* out, int value) {
    const auto end = std::to_chars(out, out + 12, value).ptr;
    *end = ' ';
    return static_cast<std::size_t>(end + 1 - out);
}

int gridEncoderThreads() {
    static const int threads = std::thread::hardware_concurrency() > 1 ? 2 : 1;
    return threads;
}

namespace {

struct Encoded {
    bool whole = false;
    std::exception_ptr failure;
};

class GridPipeline {
  public:
    GridPipeline(Map map, int Xsize, std::string_view lineEnd, bool simd,
                 const std::function<bool(int, std::string_view)>& row)
        : map_(map), Xsize_(Xsize), lineEnd_(lineEnd), simd_(simd), row_(row) {
        // Both blocks' room is taken here, before any helper thread starts.
        for (GridBlock& block : blocks_) block.reserve(gridBlockBudget(Xsize));
    }

    bool run(int threads) {
        for (int index = 0; index < gridBlockCount; index += 2) {
            const bool pair = index + 1 < gridBlockCount;
            Encoded second;
            std::thread helper;
            if (pair && threads > 1) {
                try {
                    helper = std::thread([&] { second = encodeCaught(index + 1, blocks_[1]); });
                } catch (const std::system_error&) {
                    // No thread to be had (the browser has none): one after the other.
                }
            }
            // The helper is joined whatever happens here.
            struct Joiner {
                std::thread& thread;
                ~Joiner() {
                    if (thread.joinable()) thread.join();
                }
            } joiner{helper};
            const Encoded first = encodeCaught(index, blocks_[0]);
            if (!handOver(index, blocks_[0], first)) return false;
            if (!pair) continue;
            if (helper.joinable())
                helper.join();
            else
                second = encodeCaught(index + 1, blocks_[1]);
            if (!handOver(index + 1, blocks_[1], second)) return false;
        }
        return true;
    }

  private:
    Encoded encodeCaught(int index, GridBlock& block) {
        Encoded encoded;
        try {
            encoded.whole = encodeGridBlock(map_, Xsize_, index, block, lineEnd_, simd_);
        } catch (...) {
            encoded.failure = std::current_exception();
        }
        return encoded;
    }

    bool handOver(int index, GridBlock& block, const Encoded& encoded) {
        if (encoded.failure) std::rethrow_exception(encoded.failure);
        int top = 0;
        int skip = 0;
        gridBlockRowsOf(index, top, skip);
        std::string slow;
        for (int r = skip; r < gridBlockRows; ++r) {
            if (encoded.whole) {
                if (!block.forEachPiece(r, [&](std::string_view piece) { return row_(top + r, piece); }))
                    return false;
                continue;
            }
            // Rows of more short runs than a block's room holds: one at a time.
            // Handed on in pieces, so a row takes no more memory than a chunk.
            slow.clear();
            const auto piece = [&](std::string& text) {
                const bool more = row_(top + r, text);
                text.clear();
                return more;
            };
            if (!encodeRowStreaming(map_, Xsize_, top + r, lineEnd_, slow, gridChunkBytes, piece) ||
                !row_(top + r, slow))
                return false;
        }
        return true;
    }

    Map map_;
    int Xsize_;
    std::string_view lineEnd_;
    bool simd_;
    const std::function<bool(int, std::string_view)>& row_;
    std::array<GridBlock, 2> blocks_;
};

} // namespace

bool encodeGrid(Map map, int Xsize, std::string_view lineEnd, int threads, bool simd,
                const std::function<bool(int y, std::string_view text)>& row) {
    return GridPipeline(map, Xsize, lineEnd, simd, row).run(threads);
}
