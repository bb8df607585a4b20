// The rules every thread of the game keeps: docs/architecture.md, "Threads".
// Here: a save is encoded by the saving thread and up to four helpers
// (gridEncoderThreads), all joined before encodeGrid returns, whatever ends
// it, so no thread of it is alive when an autosave forks.
// - The grid is only read, by every thread.
// - Block i is encoded in buffer i % 2. Helper h writes only its own stream
//   of that buffer and its own slots (open and first runs, result) for its
//   stretch of columns, and starts block i only once block i - 2 has been
//   handed on (`handed_` at least i - 1): its buffer is free then.
// - The saving thread reads block i's buffer and slots only once every
//   helper has counted it done (`stretchesDone_[i]`), hands its rows on,
//   clears the buffer for block i + 2 and then raises `handed_` to i + 1.
// - The helpers never allocate: both buffers are taken before they start.
// - Every wait is on a ProgressCount (platform/progress_count.h).
#include "persistence/grid_encoder.h"

#include "core/blocks.h"
#include "platform/processors.h"
#include "platform/progress_count.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
#else
std::uint32_t continuingSimd(const BlockId* column, const BlockId* previous) {
    return continuingScalar(column, previous);
}
#endif

// Where a stretch of a block's columns begins and ends. A stretch that
// begins after column 0 starts every row's run there; one that ends before
// the last column leaves every row's last run open (`open`), for the
// stretch after it to close or carry on.
struct Stretch {
    int from = 0;
    int to = 0;
    // The stream (0 to gridBlockStreams - 1) its texts go to.
    int stream = 0;
};

// What a stretch leaves at its end when it stops short of the last column:
// each row's last run, not yet written.
struct OpenRuns {
    std::array<BlockId, gridBlockRows> id{};
    std::array<int, gridBlockRows> start{};
};

// What a stretch that begins after column 0 wrote first in each row: its
// first run, which may carry on the run the stretch before left open. A
// length of 0: the stretch wrote no run in that row (one run goes on over
// all its columns, and is left open).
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
    if (first) first->length.fill(0);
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

bool encodeGridBlock(Map map, int Xsize, int index, GridBlock& block, std::string_view lineEnd, bool simd) {
    gridBlockRowsOf(index, block.top, block.skip);
    block.clear();
    return encodeStretch(map, Xsize, block, lineEnd, simd, Stretch{0, Xsize, 0}, nullptr, nullptr);
}

std::size_t gridBlockBudget(int Xsize) {
    // A generated world's block takes some 8 bytes a column at most (its
    // first, with the row of world border); hand-built ones may take 9 a cell.
    // Beside the text, every text of every stream may leave most of its last
    // chunk unused (four helpers at 10,000 columns ran out of chunks and
    // wrote every block row by row, 3.4 ms instead of 1.5); the pages of a
    // chunk no text reaches are never touched.
    return (std::size_t{1} << 20) + 24 * static_cast<std::size_t>(std::max(Xsize, 0)) +
           std::size_t{gridBlockStreams} * gridBlockRows * gridChunkBytes;
}

void appendToken(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    *result.ptr = ' ';
    out.append(digits, result.ptr + 1);
}

std::size_t saveWorkingBytes(int Xsize) {
    return gridEncoderWorkingBytes(Xsize, gridEncoderThreads()) + saveFlushBytes * 2;
}

bool encodeRowStreaming(Map map, int Xsize, int y, std::string_view lineEnd, std::string& out,
                        std::size_t flushBytes, const std::function<bool(std::string&)>& flush) {
    if (y < 0 || y >= Ysize || Xsize < 1) std::abort();
    char run[tokenRoom];
    BlockId key = map[0][y];
    int start = 0;
    for (int x = 1; x < Xsize; ++x) {
        const BlockId id = map[x][y];
        if (id == key && !special(key)) continue;
        out.append(run, writeRun(run, key, x - start));
        key = id;
        start = x;
        if (out.size() >= flushBytes && !flush(out)) return false;
    }
    out.append(run, writeRun(run, key, Xsize - start));
    out += "-1000";
    out += lineEnd;
    return true;
}

int gridEncoderThreads() {
    static const int threads = std::clamp(processorsAvailable(), 1, gridBlockStreams);
    return threads;
}

std::size_t gridEncoderWorkingBytes(int Xsize, int threads) {
    const auto helpers = static_cast<std::size_t>(threads > 1 ? std::min(threads, gridBlockStreams) : 0);
    return 2 * gridBlockBudget(Xsize) + helpers * gridHelperStackBytes;
}

namespace {

// Narrower grids are encoded on one thread: the helpers would cost more to
// start than they save.
constexpr int minSplitColumns = 2048;

// Every block's columns are shared by the helper threads, a stretch each, in
// one buffer while the calling thread hands the block before on in order
// (and so writes it) from the other: the helpers never wait for each other
// within a block, and the writing goes on beside the encoding. Two blocks'
// text is all the memory it takes, however many helpers there are.
class GridPipeline {
  public:
    GridPipeline(Map map, int Xsize, std::string_view lineEnd, bool simd,
                 const std::function<bool(int, std::string_view)>& row)
        : map_(map), Xsize_(Xsize), lineEnd_(lineEnd), simd_(simd), row_(row) {
        // Both blocks' room is taken here, before any helper thread starts.
        for (GridBlock& block : blocks_) block.reserve(gridBlockBudget(Xsize));
    }

    // `splits` (if any) fixes where the helpers' stretches begin after the
    // first; otherwise `threads` helpers take equal stretches.
    bool run(int threads, const std::vector<int>& splits = {}) {
        bounds_ = {0};
        if (splits.empty()) {
            const int helpers = std::min(threads, gridBlockStreams);
            if (helpers < 2 || Xsize_ < minSplitColumns) return runAlone();
            for (int h = 1; h < helpers; ++h)
                bounds_.push_back(static_cast<int>(static_cast<long long>(Xsize_) * h / helpers));
        } else {
            bounds_.insert(bounds_.end(), splits.begin(), splits.end());
        }
        bounds_.push_back(Xsize_);
        const int helpers = static_cast<int>(bounds_.size()) - 1;
        for (int index = 0; index < std::min(2, gridBlockCount); ++index) prepare(index);
        std::vector<std::thread> pool;
        // The helpers are let go and joined whatever happens here.
        struct Joiner {
            GridPipeline& pipeline;
            std::vector<std::thread>& pool;
            ~Joiner() { pipeline.letGo(pool); }
        } joiner{*this, pool};
        try {
            for (int h = 0; h < helpers; ++h) pool.emplace_back([this, h] { helperLoop(h); });
        } catch (const std::system_error&) {
            // Not every helper to be had (the browser has none): one alone,
            // once those started have stopped.
            letGo(pool);
            return runAlone();
        }
        return runShared(helpers);
    }

  private:
    // A helper's stretch of a block, as it left it.
    struct HelperResult {
        bool whole = false;
        std::exception_ptr failure;
    };

    // Stops the helpers, wherever they are, and joins them.
    void letGo(std::vector<std::thread>& pool) {
        stop_.store(true);
        handed_.raiseTo(gridBlockCount + 1);
        for (std::thread& helper : pool) helper.join();
        pool.clear();
    }

    bool runAlone() {
        for (int index = 0; index < gridBlockCount; ++index) {
            GridBlock& block = blocks_[0];
            const bool whole = encodeGridBlock(map_, Xsize_, index, block, lineEnd_, simd_);
            if (!handOver(index, block, whole)) return false;
        }
        return true;
    }

    // Block `index` made ready in its buffer (free by now).
    void prepare(int index) {
        GridBlock& block = blocks_[static_cast<std::size_t>(index % 2)];
        gridBlockRowsOf(index, block.top, block.skip);
        block.clear();
    }

    void helperLoop(int h) {
        const auto stretchIndex = static_cast<std::size_t>(h);
        const bool last = h + 1 == static_cast<int>(bounds_.size()) - 1;
        for (int index = 0; index < gridBlockCount; ++index) {
            // Its buffer is free once the block two before is handed on.
            handed_.waitFor(index - 1);
            if (stop_.load()) return;
            const auto parity = static_cast<std::size_t>(index % 2);
            HelperResult& result = results_[parity][stretchIndex];
            result = HelperResult{};
            try {
                result.whole = encodeStretch(map_, Xsize_, blocks_[parity], lineEnd_, simd_,
                                             Stretch{bounds_[stretchIndex], bounds_[stretchIndex + 1], h},
                                             last ? nullptr : &openRuns_[parity][stretchIndex],
                                             h == 0 ? nullptr : &firstRuns_[parity][stretchIndex]);
            } catch (...) {
                result.failure = std::current_exception();
            }
            stretchesDone_[static_cast<std::size_t>(index)].add(1);
        }
    }

    bool runShared(int helpers) {
        for (int index = 0; index < gridBlockCount; ++index) {
            const auto parity = static_cast<std::size_t>(index % 2);
            stretchesDone_[static_cast<std::size_t>(index)].waitFor(helpers);
            bool whole = true;
            for (int h = 0; h < helpers; ++h) {
                const HelperResult& result = results_[parity][static_cast<std::size_t>(h)];
                if (result.failure) std::rethrow_exception(result.failure);
                whole = whole && result.whole;
            }
            if (!handOver(index, blocks_[parity], whole)) return false;
            if (index + 2 < gridBlockCount) prepare(index + 2);
            handed_.raiseTo(index + 1);
        }
        return true;
    }

    // Block `index`'s rows handed on in order. Shared by stretches, each row
    // is the first stream's text, then for each stretch after it the run the
    // two meet in (where the stretch wrote a run: one may go on over all its
    // columns, to meet the next) and the stretch's text after its first run
    // when that run carried on the last one.
    bool handOver(int index, GridBlock& block, bool whole) {
        int top = 0;
        int skip = 0;
        gridBlockRowsOf(index, top, skip);
        const auto parity = static_cast<std::size_t>(index % 2);
        const auto pass = [&](int r) {
            return [this, top, r](std::string_view piece) { return row_(top + r, piece); };
        };
        std::string slow;
        const bool shared = bounds_.size() > 2;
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
            if (!shared) continue;
            const auto row = static_cast<std::size_t>(r);
            // The run left open so far, and where it starts.
            BlockId id = openRuns_[parity][0].id[row];
            int start = openRuns_[parity][0].start[row];
            for (std::size_t h = 1; h + 1 < bounds_.size(); ++h) {
                const int from = bounds_[h];
                const FirstRuns& first = firstRuns_[parity][h];
                if (first.length[row] == 0) {
                    // The stretch is one run, open at its end, which may
                    // carry on the one open before it.
                    const OpenRuns& open = openRuns_[parity][h];
                    if (special(id) || open.id[row] != id) {
                        char ended[tokenRoom];
                        if (!row_(top + r, {ended, writeRun(ended, id, from - start)})) return false;
                        id = open.id[row];
                        start = from;
                    }
                    continue;
                }
                const bool carriedOn = !special(id) && first.id[row] == id;
                char meeting[tokenRoom];
                const std::size_t meetingBytes =
                    writeRun(meeting, id, from - start + (carriedOn ? first.length[row] : 0));
                if (!row_(top + r, {meeting, meetingBytes})) return false;
                std::size_t dropped = carriedOn ? first.bytes[row] : 0;
                const bool handed =
                    block.forEachPiece(static_cast<int>(h) * gridBlockRows + r, [&](std::string_view piece) {
                        const std::size_t cut = std::min(dropped, piece.size());
                        dropped -= cut;
                        piece.remove_prefix(cut);
                        return piece.empty() || row_(top + r, piece);
                    });
                if (!handed) return false;
                if (h + 2 < bounds_.size()) {
                    id = openRuns_[parity][h].id[row];
                    start = openRuns_[parity][h].start[row];
                }
            }
        }
        return true;
    }

    Map map_;
    int Xsize_;
    std::string_view lineEnd_;
    bool simd_;
    const std::function<bool(int, std::string_view)>& row_;
    std::array<GridBlock, 2> blocks_;
    // Where each stretch begins, and the width.
    std::vector<int> bounds_;
    // Written by each helper before it says its stretch of the block is done.
    std::array<std::array<OpenRuns, gridBlockStreams>, 2> openRuns_{};
    std::array<std::array<FirstRuns, gridBlockStreams>, 2> firstRuns_{};
    std::array<std::array<HelperResult, gridBlockStreams>, 2> results_{};
    // Blocks handed on, and each block's stretches done.
    ProgressCount handed_;
    std::array<ProgressCount, gridBlockCount> stretchesDone_;
    std::atomic<bool> stop_{false};
};

} // namespace

bool encodeGrid(Map map, int Xsize, std::string_view lineEnd, int threads, bool simd,
                const std::function<bool(int y, std::string_view text)>& row) {
    return GridPipeline(map, Xsize, lineEnd, simd, row).run(threads);
}

bool encodeGridSplitAt(Map map, int Xsize, std::string_view lineEnd, bool simd,
                       const std::vector<int>& splits,
                       const std::function<bool(int y, std::string_view text)>& row) {
    if (splits.empty() || static_cast<int>(splits.size()) >= gridBlockStreams || splits.front() < 1 ||
        splits.back() >= Xsize || !std::is_sorted(splits.begin(), splits.end()) ||
        std::adjacent_find(splits.begin(), splits.end()) != splits.end())
        std::abort();
    return GridPipeline(map, Xsize, lineEnd, simd, row).run(static_cast<int>(splits.size()) + 1, splits);
}
