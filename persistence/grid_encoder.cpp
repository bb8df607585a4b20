#include "persistence/grid_encoder.h"

#include "core/blocks.h"
#include "persistence/row_blocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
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

// Where a stretch of a block's columns begins and ends. A stretch that
// begins after column 0 starts every row's run there; one that ends before
// the last column leaves every row's last run open (`open`), for the
// stretch after it to close or carry on.
struct Stretch {
    int from = 0;
    int to = 0;
    // The stream (0 or 1) its texts go to.
    int stream = 0;
};

// What a stretch leaves at its end when it stops short of the last column:
// each row's last run, not yet written.
struct OpenRuns {
    std::array<BlockId, gridBlockRows> id{};
    std::array<int, gridBlockRows> start{};
};

// What a stretch that begins after column 0 wrote first in each row: its
// first run, which may carry on the run the stretch before left open.
struct FirstRuns {
    std::array<BlockId, gridBlockRows> id{};
    std::array<int, gridBlockRows> length{};
    std::array<std::uint32_t, gridBlockRows> bytes{};
};

template <std::uint32_t (*continuing)(const BlockId*, const BlockId*)>
bool encode(Map map, int Xsize, GridBlock& block, std::string_view lineEnd, const Stretch& stretch,
            OpenRuns* open, FirstRuns* first) {
    const int top = block.top;
    if (top < 0 || top + gridBlockRows > Ysize || block.skip < 0 || block.skip >= gridBlockRows ||
        Xsize < 1 || 5 + lineEnd.size() > tokenRoom || stretch.from < 0 || stretch.from >= stretch.to ||
        stretch.to > Xsize)
        std::abort();
    // The rows this block writes; the ones before `skip` belong to the block
    // before it.
    const std::uint32_t rowsOfBlock = ~std::uint32_t{0} << block.skip;
    // Rows whose first run is still to be written (only where it is noted).
    std::uint32_t firstToWrite = first ? rowsOfBlock : 0;
    std::array<int, gridBlockRows> starts{};
    starts.fill(stretch.from);
    const int base = stretch.stream * gridBlockRows;
    block.clear(stretch.stream);
    const auto writeEnded = [&](int r, BlockId id, int x) {
        char* out = block.room(base + r, tokenRoom);
        if (!out) return false;
        const int length = x - starts[static_cast<std::size_t>(r)];
        const std::size_t bytes = writeRun(out, id, length);
        block.advance(base + r, bytes);
        if (firstToWrite & (std::uint32_t{1} << r)) {
            firstToWrite &= ~(std::uint32_t{1} << r);
            first->id[static_cast<std::size_t>(r)] = id;
            first->length[static_cast<std::size_t>(r)] = length;
            first->bytes[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(bytes);
        }
        starts[static_cast<std::size_t>(r)] = x;
        return true;
    };
    const BlockId* previous = map[stretch.from] + top;
    for (int x = stretch.from + 1; x < stretch.to; ++x) {
        // Columns lie 600 bytes apart, too far for the processor to fetch
        // ahead by itself.
        // A column's 32 cells (64 bytes) mostly straddle two cache lines.
        if (x + prefetchDistance < stretch.to) {
            const BlockId* ahead = map[x + prefetchDistance] + top;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + gridBlockRows - 1);
        }
        const BlockId* column = map[x] + top;
        std::uint32_t ended = ~continuing(column, previous) & rowsOfBlock;
        while (ended != 0) {
            const int r = std::countr_zero(ended);
            ended &= ended - 1;
            if (!writeEnded(r, previous[r], x)) return false;
        }
        previous = column;
    }
    if (stretch.to < Xsize) {
        for (int r = block.skip; r < gridBlockRows; ++r) {
            open->id[static_cast<std::size_t>(r)] = previous[r];
            open->start[static_cast<std::size_t>(r)] = starts[static_cast<std::size_t>(r)];
        }
        return true;
    }
    for (int r = block.skip; r < gridBlockRows; ++r) {
        if (!writeEnded(r, previous[r], Xsize)) return false;
        char* out = block.room(base + r, tokenRoom);
        if (!out) return false;
        std::copy_n("-1000", 5, out);
        std::memcpy(out + 5, lineEnd.data(), lineEnd.size());
        block.advance(base + r, 5 + lineEnd.size());
    }
    return true;
}

bool encodeStretch(Map map, int Xsize, GridBlock& block, std::string_view lineEnd, bool simd,
                   const Stretch& stretch, OpenRuns* open, FirstRuns* first) {
    return simd ? encode<continuingSimd>(map, Xsize, block, lineEnd, stretch, open, first)
                : encode<continuingScalar>(map, Xsize, block, lineEnd, stretch, open, first);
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
    chunksUsed_.store(0, std::memory_order_relaxed);
    first_.fill(noChunk);
    cursors_.fill(Cursor{});
}

void GridBlock::clear(int stream) {
    const auto from = static_cast<std::size_t>(stream) * gridBlockRows;
    std::fill_n(first_.begin() + static_cast<std::ptrdiff_t>(from), gridBlockRows, noChunk);
    std::fill_n(cursors_.begin() + static_cast<std::ptrdiff_t>(from), gridBlockRows, Cursor{});
}

void GridBlock::closeChunk(const Cursor& cursor) {
    if (cursor.chunk == noChunk) return;
    const char* start = buffer_.get() + std::size_t{cursor.chunk} * gridChunkBytes;
    used_[cursor.chunk] = static_cast<std::uint32_t>(cursor.at - start);
}

bool GridBlock::nextChunk(int r) {
    // The two streams of a block take chunks from one buffer, each from its
    // own thread.
    const std::uint32_t chunk = chunksUsed_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= chunkCount_) return false;
    Cursor& cursor = cursors_[static_cast<std::size_t>(r)];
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
    block.clear();
    return encodeStretch(map, Xsize, block, lineEnd, simd, Stretch{0, Xsize, 0}, nullptr, nullptr);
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

// Narrower grids are encoded on one thread: the second would cost more to
// start than it saves.
constexpr int minSplitColumns = 2048;

class GridPipeline {
  public:
    GridPipeline(Map map, int Xsize, std::string_view lineEnd, bool simd,
                 const std::function<bool(int, std::string_view)>& row)
        : map_(map), Xsize_(Xsize), lineEnd_(lineEnd), simd_(simd), row_(row) {
        // Both blocks' room is taken here, before any helper thread starts.
        for (GridBlock& block : blocks_) block.reserve(gridBlockBudget(Xsize));
    }

    // `fixedSplit` 0 lets the share move; otherwise the helper takes the
    // columns from it on, throughout.
    bool run(int threads, int fixedSplit = 0) {
        if (threads < 2 || Xsize_ < 2 || (fixedSplit == 0 && Xsize_ < minSplitColumns)) return runAlone();
        fixedSplit_ = fixedSplit;
        for (int index = 0; index < std::min(2, gridBlockCount); ++index)
            prepare(index, fixedSplit != 0 ? fixedSplit : Xsize_ / 2);
        std::thread helper;
        try {
            helper = std::thread([this] { helperLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had (the browser has none): one alone.
            return runAlone();
        }
        // The helper is let go and joined whatever happens here.
        struct Joiner {
            GridPipeline& pipeline;
            std::thread& thread;
            ~Joiner() {
                pipeline.stop_.store(true);
                pipeline.written_.store(gridBlockCount + 1);
                pipeline.written_.notify_all();
                if (thread.joinable()) thread.join();
            }
        } joiner{*this, helper};
        return runShared();
    }

  private:
    using Clock = std::chrono::steady_clock;

    // The helper's share of a block, as it left it.
    struct HelperResult {
        bool whole = false;
        std::exception_ptr failure;
        double seconds = 0;
    };

    bool runAlone() {
        for (int index = 0; index < gridBlockCount; ++index) {
            GridBlock& block = blocks_[0];
            const bool whole = encodeGridBlock(map_, Xsize_, index, block, lineEnd_, simd_);
            if (!handOver(index, block, whole, Xsize_)) return false;
        }
        return true;
    }

    // Block `index` made ready in its buffer (free by now), shared at `split`.
    void prepare(int index, int split) {
        GridBlock& block = blocks_[static_cast<std::size_t>(index % 2)];
        gridBlockRowsOf(index, block.top, block.skip);
        block.clear();
        splits_[static_cast<std::size_t>(index)] = split;
    }

    void helperLoop() {
        for (int index = 0; index < gridBlockCount; ++index) {
            // Its buffer is free once the block two before is handed on.
            for (int written = written_.load(); written < index - 1; written = written_.load())
                written_.wait(written);
            if (stop_.load()) return;
            const auto parity = static_cast<std::size_t>(index % 2);
            HelperResult& result = helperResults_[parity];
            result = HelperResult{};
            const Clock::time_point start = Clock::now();
            try {
                result.whole = encodeStretch(map_, Xsize_, blocks_[parity], lineEnd_, simd_,
                                             Stretch{splits_[static_cast<std::size_t>(index)], Xsize_, 1},
                                             nullptr, &firstRuns_[parity]);
            } catch (...) {
                result.failure = std::current_exception();
            }
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            helperDone_.store(index + 1);
            helperDone_.notify_all();
        }
    }

    bool runShared() {
        for (int index = 0; index < gridBlockCount; ++index) {
            const auto parity = static_cast<std::size_t>(index % 2);
            GridBlock& block = blocks_[parity];
            const int split = splits_[static_cast<std::size_t>(index)];
            Clock::time_point start = Clock::now();
            const bool firstWhole = encodeStretch(map_, Xsize_, block, lineEnd_, simd_, Stretch{0, split, 0},
                                                  &openRuns_[parity], nullptr);
            const double firstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            for (int done = helperDone_.load(); done < index + 1; done = helperDone_.load())
                helperDone_.wait(done);
            const HelperResult& helper = helperResults_[parity];
            if (helper.failure) std::rethrow_exception(helper.failure);
            start = Clock::now();
            if (!handOver(index, block, firstWhole && helper.whole, split)) return false;
            const double handOverSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (index + 2 < gridBlockCount)
                prepare(index + 2, fixedSplit_ != 0
                                       ? fixedSplit_
                                       : nextSplit(split, firstSeconds, handOverSeconds, helper.seconds));
            written_.store(index + 1);
            written_.notify_all();
        }
        return true;
    }

    // Where the shares should meet so that this thread's columns and the
    // handing on take as long as the helper's columns, from what they took
    // for the last block; half way there, and never past a quarter of the
    // columns from either end.
    int nextSplit(int split, double first, double handOver, double helper) const {
        const double firstRate = first / split;
        const double helperRate = helper / (Xsize_ - split);
        if (!(firstRate > 0) || !(helperRate > 0)) return split;
        const double balanced = (Xsize_ * helperRate - handOver) / (firstRate + helperRate);
        const double moved = (split + balanced) / 2;
        return std::clamp(static_cast<int>(moved), Xsize_ / 4, Xsize_ - Xsize_ / 4);
    }

    // Block `index`'s rows handed on in order. Shared at `split` (below the
    // width), each row is the first stream's text, the run the two shares
    // meet in, and the second stream's text after its first run when that run
    // carried on the first share's last.
    bool handOver(int index, GridBlock& block, bool whole, int split) {
        int top = 0;
        int skip = 0;
        gridBlockRowsOf(index, top, skip);
        const auto parity = static_cast<std::size_t>(index % 2);
        const auto pass = [&](int r) {
            return [this, top, r](std::string_view piece) { return row_(top + r, piece); };
        };
        std::string slow;
        for (int r = skip; r < gridBlockRows; ++r) {
            if (!whole) {
                // Rows of more short runs than a block's room holds: one at a
                // time. Handed on in pieces, so a row takes no more memory
                // than a chunk.
                slow.clear();
                const auto piece = [&](std::string& text) {
                    const bool more = row_(top + r, text);
                    text.clear();
                    return more;
                };
                if (!encodeRowStreaming(map_, Xsize_, top + r, lineEnd_, slow, gridChunkBytes, piece) ||
                    !row_(top + r, slow))
                    return false;
                continue;
            }
            if (!block.forEachPiece(r, pass(r))) return false;
            if (split >= Xsize_) continue;
            const auto row = static_cast<std::size_t>(r);
            const OpenRuns& open = openRuns_[parity];
            const FirstRuns& first = firstRuns_[parity];
            const BlockId id = open.id[row];
            const bool carriedOn = !special(id) && first.id[row] == id;
            char meeting[tokenRoom];
            const std::size_t meetingBytes =
                writeRun(meeting, id, split - open.start[row] + (carriedOn ? first.length[row] : 0));
            if (!row_(top + r, {meeting, meetingBytes})) return false;
            std::size_t dropped = carriedOn ? first.bytes[row] : 0;
            const bool handed = block.forEachPiece(gridBlockRows + r, [&](std::string_view piece) {
                const std::size_t cut = std::min(dropped, piece.size());
                dropped -= cut;
                piece.remove_prefix(cut);
                return piece.empty() || row_(top + r, piece);
            });
            if (!handed) return false;
        }
        return true;
    }

    Map map_;
    int Xsize_;
    std::string_view lineEnd_;
    bool simd_;
    const std::function<bool(int, std::string_view)>& row_;
    std::array<GridBlock, 2> blocks_;
    int fixedSplit_ = 0;
    // Written by this thread before it lets the helper at the block.
    std::array<int, gridBlockCount> splits_{};
    std::array<OpenRuns, 2> openRuns_{};
    // Written by the helper before it says the block is done.
    std::array<FirstRuns, 2> firstRuns_{};
    std::array<HelperResult, 2> helperResults_{};
    // Blocks handed on, and blocks whose second share is done.
    std::atomic<int> written_{0};
    std::atomic<int> helperDone_{0};
    std::atomic<bool> stop_{false};
};

} // namespace

bool encodeGrid(Map map, int Xsize, std::string_view lineEnd, int threads, bool simd,
                const std::function<bool(int y, std::string_view text)>& row) {
    return GridPipeline(map, Xsize, lineEnd, simd, row).run(threads);
}

bool encodeGridSplitAt(Map map, int Xsize, std::string_view lineEnd, bool simd, int split,
                       const std::function<bool(int y, std::string_view text)>& row) {
    if (split < 1 || split >= Xsize) std::abort();
    return GridPipeline(map, Xsize, lineEnd, simd, row).run(2, split);
}
