// The rules every thread of the game keeps: docs/architecture.md, "Threads".
// Here: a grid is decoded by up to four shares, the loading thread (share 0)
// and helpers, or, drawn apart, helpers alone while the loading thread only
// draws the progress, and a thread that hashes the file, all joined before
// decodeRegularGrid returns, whatever ends it, so no thread of it is alive
// when an autosave forks.
// - Share k owns a band of rows: it alone reads its rows' cursors, and reads
//   their runs tile by tile (512 columns) into its ring of readings.
// - Tile t is written, every row of it, by share t % shares alone, once
//   every share has read it (`tilesRead`); tiles are whole cache lines of
//   the grid, so no line is written from two cores. A share reads into the
//   ring's place of tile t - ring only once that tile is written
//   (`tilesWritten`), and nothing else writes a reading.
// - However a share ends, it raises both its counts to every tile, so no
//   share waits for a tile that will not come; each checks `failed` after
//   every wait.
// - The hashing thread only reads the file.
// - The helpers wait at `gate` until the shares are laid out; the loading
//   thread alone raises it, to Open or to Closed.
// - Every wait is on a ProgressCount (platform/progress_count.h).
#include "persistence/grid_decoder.h"

#include "core/blocks.h"
#include "persistence/token_reader.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "platform/progress_count.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

long FileSaveBytes::readAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    return readFromFileAt(fd_, buffer, size, offset);
}

long MemorySaveBytes::readAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + static_cast<std::size_t>(offset), count);
    return static_cast<long>(count);
}

namespace {

// An array whose elements are not cleared (the browser's C++ library has no
// make_unique_for_overwrite).
template <typename T> std::unique_ptr<T[]> uncleared(std::size_t count) {
    return std::unique_ptr<T[]>(new T[count]);
}

// Columns read from every row before they are written. The changes of a
// tile stay in the cache, and each row's text is read a cache line or two
// at a time.
constexpr int tileWidth = 512;
// Each row's text is read this much at a time.
constexpr std::size_t rowBufferBytes = 16384;
// Past the bytes held: room for a 64-byte whitespace mask and an eight-byte
// load from any byte held, filled with spaces.
constexpr std::size_t rowPadding = 72;
// The lines are found this much at a time.
constexpr std::size_t scanBytes = std::size_t{1} << 20;
constexpr long long smallestId = std::numeric_limits<BlockId>::min();
constexpr long long largestId = std::numeric_limits<BlockId>::max();

// One row's text and where its reading stands.
struct RowCursor {
    char* buffer = nullptr;
    // The file's bytes from `next` to `lineEnd` are still to be read.
    std::uint64_t next = 0;
    std::uint64_t lineEnd = 0;
    // Bytes held in the buffer.
    std::size_t held = 0;
    // The next token's first byte, and the 64 bytes whose whitespace bits
    // not yet used are in `spaces` (start <= block).
    std::size_t start = 0;
    std::size_t block = 0;
    std::uint64_t spaces = 0;
    // The column where the runs read so far end.
    int end = 0;
};

class RowReader {
  public:
    RowReader(const SaveBytes& bytes, bool simd) : bytes_(bytes), simd_(simd) {}

    // Reads the row's first bytes; false on a read error.
    bool begin(RowCursor& row) const {
        row.held = row.start = row.block = 0;
        if (!refill(row)) return false;
        row.spaces = whitespaceMask(row.buffer, simd_);
        return true;
    }

    // The next token as [first, first + length); false at the end of the
    // line, on a read error, and for a token longer than any plain number.
    [[gnu::always_inline]] bool token(RowCursor& row, std::size_t& first, std::size_t& length) const {
        for (;;) {
            while (row.spaces == 0)
                if (!nextBlock(row)) return false;
            const std::size_t end = row.block + static_cast<std::size_t>(std::countr_zero(row.spaces));
            row.spaces &= row.spaces - 1;
            first = row.start;
            length = end - row.start;
            row.start = end + 1;
            if (length > 0) return true;
        }
    }

    // The next token's value when it is one to seven digits, with a "-"
    // before them where `signed` allows it; otherwise (and at the end of the
    // line) false.
    [[gnu::always_inline]] bool plainNumber(RowCursor& row, bool sign, long long& value) const {
        std::size_t first = 0, length = 0;
        if (!token(row, first, length)) return false;
        const bool negative = sign && row.buffer[first] == '-';
        if (negative) {
            ++first;
            --length;
        }
        if (length < 1 || length > 7) return false;
        std::uint64_t word = 0;
        std::memcpy(&word, row.buffer + first, 8);
        const std::uint64_t values = word - 0x3030303030303030u;
        const std::uint64_t notDigit = (values | (values + 0x7676767676767676u)) & 0x8080808080808080u;
        if ((notDigit & ((std::uint64_t{1} << (8 * length)) - 1)) != 0) return false;
        const long long number = TokenReader::eightDigits(values << (8 * (8 - length)));
        value = negative ? -number : number;
        return true;
    }

    // The next run of the row; false where it is not a plain run inside the
    // row (the row's end among them).
    [[gnu::always_inline]] bool run(RowCursor& row, int Xsize, BlockId& id, int& length) const {
        long long block = 0;
        if (!plainNumber(row, true, block) || block < smallestId || block > largestId || block == -1000)
            return false;
        long long count = 1;
        if (block != worldBorderId && block != bedrockId && (!plainNumber(row, false, count) || count == 0))
            return false;
        if (count > Xsize - row.end) return false;
        id = static_cast<BlockId>(block);
        length = static_cast<int>(count);
        return true;
    }

    // After the last run: -1000, then nothing but whitespace to the line's end.
    bool ending(RowCursor& row) const {
        std::size_t first = 0, length = 0;
        if (!token(row, first, length) || length != 5 || std::memcmp(row.buffer + first, "-1000", 5) != 0)
            return false;
        for (;;) {
            for (std::size_t at = row.start; at < row.held; ++at) {
                const char c = row.buffer[at];
                if (c != ' ' && (c < '\t' || c > '\r')) return false;
            }
            if (row.next == row.lineEnd) return true;
            row.start = row.block = row.held;
            if (!refill(row)) return false;
        }
    }

  private:
    bool nextBlock(RowCursor& row) const {
        row.block += 64;
        // No plain token reaches over more than one block boundary.
        if (row.block > row.start + 64) return false;
        if (row.block + 64 > row.held && row.next < row.lineEnd && !refill(row)) return false;
        if (row.block >= row.held) return false;
        row.spaces = whitespaceMask(row.buffer + row.block, simd_);
        return true;
    }

    // Keeps the bytes from the next token's start and reads more after them.
    bool refill(RowCursor& row) const {
        const std::size_t keep = row.start;
        std::memmove(row.buffer, row.buffer + keep, row.held - keep);
        row.held -= keep;
        row.block -= keep;
        row.start = 0;
        const auto room = static_cast<std::size_t>(
            std::min<std::uint64_t>(rowBufferBytes - row.held, row.lineEnd - row.next));
        const long got = room > 0 ? bytes_.readAt(row.next, row.buffer + row.held, room) : 0;
        // A read error, or a file shorter than when its lines were found.
        if (got < 0 || static_cast<std::size_t>(got) > room || (got == 0 && room > 0)) return false;
        row.held += static_cast<std::size_t>(got);
        row.next += static_cast<std::uint64_t>(got);
        std::memset(row.buffer + row.held, ' ', rowPadding);
        return true;
    }

    const SaveBytes& bytes_;
    bool simd_;
};

// What one share read of one tile: where each of its rows stands at the
// tile's first column, and the runs that start in the tile, in row order,
// with how many start in each column.
struct TileReading {
    std::unique_ptr<BlockId[]> entry;
    // The column in the tile and (row << 16 | id) of each run; room for a run
    // of every row at every column, taken without clearing.
    std::unique_ptr<std::uint16_t[]> columns;
    std::unique_ptr<std::uint32_t[]> changes;
    std::size_t count = 0;
    std::array<std::uint16_t, tileWidth> perColumn{};

    explicit TileReading(std::size_t rows)
        : entry(uncleared<BlockId>(rows)), columns(uncleared<std::uint16_t>(rows * tileWidth)),
          changes(uncleared<std::uint32_t>(rows * tileWidth)) {}
};

// The rows [first, last): read tile after tile into a ring of readings, which
// the tiles' writers take from every share.
struct RowShare {
    int first = 0;
    int last = 0;
    std::size_t rows = 0;
    // Each row's block at the column where its runs read so far end.
    std::vector<BlockId> current;
    std::vector<TileReading> ring;

    RowShare(int top, int bottom, int ringSize)
        : first(top), last(bottom), rows(static_cast<std::size_t>(bottom - top)), current(rows) {
        ring.reserve(static_cast<std::size_t>(ringSize));
        for (int i = 0; i < ringSize; ++i) ring.emplace_back(rows);
    }

    // The rows' runs that start in columns [x0, x1).
    bool readTile(const RowReader& reader, std::vector<RowCursor>& cursors, int x0, int x1, int Xsize,
                  TileReading& out) {
        std::memcpy(out.entry.get(), current.data(), rows * sizeof(BlockId));
        out.perColumn.fill(0);
        std::size_t count = 0;
        for (int r = first; r < last; ++r) {
            RowCursor& row = cursors[static_cast<std::size_t>(r)];
            // The next row's text, on its way while this row is read.
            if (r + 1 < last) {
                const RowCursor& next = cursors[static_cast<std::size_t>(r) + 1];
                __builtin_prefetch(next.buffer + next.start);
                __builtin_prefetch(next.buffer + next.start + 64);
            }
            const std::uint32_t rowBits = static_cast<std::uint32_t>(r) << 16;
            BlockId id = current[static_cast<std::size_t>(r - first)];
            while (row.end < x1) {
                int length = 0;
                if (!reader.run(row, Xsize, id, length)) return false;
                const auto column = static_cast<std::uint16_t>(row.end - x0);
                out.columns[count] = column;
                out.changes[count++] = rowBits | static_cast<std::uint16_t>(id);
                ++out.perColumn[column];
                row.end += length;
            }
            current[static_cast<std::size_t>(r - first)] = id;
        }
        out.count = count;
        return true;
    }
};

// Writes whole tiles from every share's reading of them: a tile's columns
// are contiguous, so tiles written on different threads share no cache line
// (a tile is 512 columns of 600 bytes, a whole number of lines, and a wide
// grid starts on a 2 MiB boundary on Linux; elsewhere two tiles may share
// the one line where they meet, which costs time, not correctness).
struct TileWriter {
    std::array<BlockId, Ysize> cells{};
    // The tile's changes in column order.
    std::unique_ptr<std::uint32_t[]> sorted = uncleared<std::uint32_t>(std::size_t{Ysize} * tileWidth);
    std::array<std::uint32_t, tileWidth + 1> starts{};
    std::array<std::uint32_t, tileWidth> placed{};
    // Where the columns this writer wrote end.
    int written = 0;

    void write(Map map, int x0, int x1, const std::vector<std::unique_ptr<RowShare>>& shares,
               std::size_t slot) {
        const int width = x1 - x0;
        starts[0] = 0;
        for (int c = 0; c < width; ++c) {
            std::uint32_t here = 0;
            for (const auto& share : shares) here += share->ring[slot].perColumn[static_cast<std::size_t>(c)];
            starts[static_cast<std::size_t>(c) + 1] = starts[static_cast<std::size_t>(c)] + here;
        }
        std::copy(starts.begin(), starts.begin() + width, placed.begin());
        for (const auto& share : shares) {
            const TileReading& reading = share->ring[slot];
            std::memcpy(cells.data() + share->first, reading.entry.get(), share->rows * sizeof(BlockId));
            for (std::size_t i = 0; i < reading.count; ++i)
                sorted[placed[reading.columns[i]]++] = reading.changes[i];
        }
        // The rows the shares cover, all of them: a size the compiler does
        // not fold, so the copy is the library's and not an inline
        // `rep movs`, which writes a column several times slower.
        const std::size_t columnBytes =
            static_cast<std::size_t>(shares.back()->last - shares.front()->first) * sizeof(BlockId);
        for (int c = 0; c < width; ++c) {
            const std::uint32_t* what = sorted.get() + starts[static_cast<std::size_t>(c)];
            for (const std::uint32_t* end = sorted.get() + starts[static_cast<std::size_t>(c) + 1];
                 what < end; ++what)
                cells[*what >> 16] = static_cast<BlockId>(static_cast<std::uint16_t>(*what));
            std::memcpy(map[x0 + c], cells.data(), columnBytes);
        }
        written = std::max(written, x1);
    }
};

// Finds the end of each of the 300 lines from `start` on; false when there
// are fewer, or on a read error.
bool findLines(const SaveBytes& bytes, std::uint64_t start, std::array<std::uint64_t, Ysize>& lineEnds) {
    const auto chunk = uncleared<char>(scanBytes);
    std::uint64_t offset = start;
    int found = 0;
    while (found < Ysize) {
        const long got = bytes.readAt(offset, chunk.get(), scanBytes);
        if (got <= 0 || static_cast<std::size_t>(got) > scanBytes) return false;
        const char* at = chunk.get();
        const char* const end = chunk.get() + got;
        while (found < Ysize) {
            const auto* newline =
                static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (!newline) break;
            lineEnds[static_cast<std::size_t>(found++)] =
                offset + static_cast<std::uint64_t>(newline + 1 - chunk.get());
            at = newline + 1;
        }
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace

GridDecoding decodeRegularGrid(const SaveBytes& bytes, std::uint64_t start, Map map, int Xsize, int threads,
                               bool simd, const std::function<void(int)>& showProgress, ContentHash* hash,
                               bool drawApart) {
    GridDecoding result;
    if (Xsize < 1) return result;
    std::array<std::uint64_t, Ysize> lineEnds{};
    if (!findLines(bytes, start, lineEnds)) return result;

    const RowReader reader(bytes, simd);
    // Not cleared: each row's bytes are read in before they are looked at.
    const auto buffers = uncleared<char>(std::size_t{Ysize} * (rowBufferBytes + rowPadding));
    std::vector<RowCursor> rows(Ysize);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].buffer = buffers.get() + r * (rowBufferBytes + rowPadding);
        rows[r].next = r == 0 ? start : lineEnds[r - 1];
        rows[r].lineEnd = lineEnds[r];
        if (!reader.begin(rows[r])) return result;
    }

    std::atomic<bool> failed{false};
    std::vector<std::unique_ptr<RowShare>> shares;
    std::vector<std::unique_ptr<TileWriter>> writers;
    // Share k reads every tile of its rows, into its ring; tile t is written
    // whole by share t % shares, once every share has read it, `lag` tiles
    // after it was read there, so that the writer finds it read and the
    // shares do not wait for each other tile by tile. `tilesRead[k]`: tiles
    // share k has read; `tilesWritten[k]`: 1 + the last tile share k has
    // written (its tiles come in order). A share reads tile t into the
    // ring's place of tile t - ring only once that tile is written.
    std::unique_ptr<ProgressCount[]> tilesRead;
    std::unique_ptr<ProgressCount[]> tilesWritten;
    int lag = 0;
    int ring = 0;
    const int tiles = (Xsize + tileWidth - 1) / tileWidth;
    int shown = -1;
    // Whether this thread only shows the progress (see below).
    bool drawingOnly = false;
    auto progressTo = [&](int percent) {
        while (shown < percent) showProgress(++shown);
    };
    auto shareWork = [&](std::size_t k) {
        RowShare& share = *shares[k];
        TileWriter& writer = *writers[k];
        const int count = static_cast<int>(shares.size());
        // However the share ends (done, failed, thrown out of), every other
        // share is let go: none waits for a tile of this one after.
        struct LetGo {
            ProgressCount& read;
            ProgressCount& written;
            int tiles;
            ~LetGo() {
                read.raiseTo(tiles);
                written.raiseTo(tiles);
            }
        } letGo{tilesRead[k], tilesWritten[k], tiles};
        const auto stopped = [&] { return failed.load(std::memory_order_relaxed); };
        // Writes tile t when it is this share's; false once the decoding
        // has stopped.
        const auto writeIfMine = [&](int tile) {
            if (tile < 0 || tile % count != static_cast<int>(k)) return true;
            for (int other = 0; other < count; ++other)
                tilesRead[static_cast<std::size_t>(other)].waitFor(tile + 1);
            if (stopped()) return false;
            const int x0 = tile * tileWidth;
            writer.write(map, x0, std::min(x0 + tileWidth, Xsize), shares,
                         static_cast<std::size_t>(tile % ring));
            tilesWritten[k].raiseTo(tile + 1);
            return true;
        };
        for (int tile = 0; tile < tiles && !stopped(); ++tile) {
            const int x0 = tile * tileWidth;
            const int x1 = std::min(x0 + tileWidth, Xsize);
            if (const int before = tile - ring; before >= 0) {
                tilesWritten[static_cast<std::size_t>(before % count)].waitFor(before + 1);
                if (stopped()) return;
            }
            if (!share.readTile(reader, rows, x0, x1, Xsize,
                                share.ring[static_cast<std::size_t>(tile % ring)])) {
                failed = true;
                return;
            }
            tilesRead[k].raiseTo(tile + 1);
            if (!writeIfMine(tile - lag)) return;
            if (k == 0 && !drawingOnly)
                progressTo(static_cast<int>(static_cast<long long>(x1) * 100 / Xsize));
        }
        for (int tile = std::max(0, tiles - lag); tile < tiles && !stopped(); ++tile)
            if (!writeIfMine(tile)) return;
        for (int r = share.first; r < share.last && !stopped(); ++r)
            if (!reader.ending(rows[static_cast<std::size_t>(r)])) failed = true;
    };
    // The file's bytes to the grid's end hashed beside the rows, for the
    // journal, so that the loader does not read them again after.
    std::atomic<bool> hashedWhole{false};
    ContentHash gridHash;
    const auto hashToGridEnd = [&] {
        const auto chunk = uncleared<char>(scanBytes);
        const std::uint64_t end = lineEnds[Ysize - 1];
        for (std::uint64_t at = 0; at < end && !failed.load(std::memory_order_relaxed);) {
            const long got = bytes.readAt(
                at, chunk.get(), static_cast<std::size_t>(std::min<std::uint64_t>(scanBytes, end - at)));
            if (got <= 0) return;
            gridHash.update(chunk.get(), static_cast<std::size_t>(got));
            at += static_cast<std::uint64_t>(got);
        }
        hashedWhole = gridHash.size() == end;
    };

    // The helpers are started first, each held until the shares are laid
    // out, so that the rows are shared by as many threads as can be had (the
    // browser has none: one share, read on this thread).
    enum Gate : int { Held, Open, Closed };
    // Raised by this thread alone: to Open once the shares are laid out, or
    // to Closed when it leaves before.
    ProgressCount gate;
    std::vector<std::thread> helpers;
    std::thread hasher;
    struct Joiner {
        ProgressCount& gate;
        std::atomic<bool>& failed;
        std::vector<std::thread>& helpers;
        std::thread& hasher;
        bool joined = false;
        void join() {
            if (gate.value() == Held) {
                failed = true;
                gate.raiseTo(Closed);
            }
            for (std::thread& helper : helpers) helper.join();
            if (hasher.joinable()) hasher.join();
            joined = true;
        }
        // Whatever left early (lack of memory) lets the helpers go first.
        ~Joiner() {
            if (!joined) join();
        }
    } joiner{gate, failed, helpers, hasher, false};
    const auto waitAtGate = [&gate] { return gate.waitFor(Open) == Open; };
    // Drawn apart, every share is a helper's and this thread only shows the
    // progress: the loading screen's drawing (some 0.2 ms a percent in a
    // terminal) then holds up no share. Otherwise this thread takes share 0
    // and draws between its tiles; helper k takes share k + firstHelperShare.
    const int shareThreads = std::clamp(threads, 1, maxDecoderThreads);
    const bool apart = drawApart && shareThreads >= 2;
    const int firstHelperShare = apart ? 0 : 1;
    const int helperCount = apart ? shareThreads : shareThreads - 1;
    helpers.reserve(static_cast<std::size_t>(helperCount));
    for (int k = 0; k < helperCount; ++k) {
        try {
            const auto share = static_cast<std::size_t>(k) + static_cast<std::size_t>(firstHelperShare);
            helpers.emplace_back([&, share] {
                if (waitAtGate()) shareWork(share);
            });
        } catch (...) {
            break;
        }
    }
    // Drawn apart only with a helper to read (none to be had: this thread
    // reads every row).
    drawingOnly = apart && !helpers.empty();
    if (hash) {
        try {
            hasher = std::thread([&] {
                if (waitAtGate()) hashToGridEnd();
            });
        } catch (...) {
            // No thread to be had: the loader hashes as it reads.
        }
    }

    // Shares of about the same number of bytes, a band of rows each.
    const int shareCount = static_cast<int>(helpers.size()) + (drawingOnly ? 0 : 1);
    std::vector<int> bounds = {0};
    const std::uint64_t total = lineEnds[Ysize - 1] - start;
    for (int k = 1; k < shareCount; ++k) {
        const std::uint64_t wanted =
            total * static_cast<std::uint64_t>(k) / static_cast<std::uint64_t>(shareCount);
        int split = bounds.back() + 1;
        while (split < Ysize - (shareCount - k) &&
               lineEnds[static_cast<std::size_t>(split - 1)] - start < wanted)
            ++split;
        bounds.push_back(split);
    }
    bounds.push_back(Ysize);
    // Room for every share to read a few tiles ahead of the slowest writer.
    lag = shareCount;
    ring = 2 * lag + 1;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        shares.push_back(std::make_unique<RowShare>(bounds[k], bounds[k + 1], ring));
        writers.push_back(std::make_unique<TileWriter>());
    }
    tilesRead = std::make_unique<ProgressCount[]>(shares.size());
    tilesWritten = std::make_unique<ProgressCount[]>(shares.size());
    gate.raiseTo(Open);
    try {
        progressTo(0);
        if (drawingOnly) {
            // Share 0's progress, as it reads; a failure lets it go at once.
            for (int read = 0; read < tiles && !failed.load(std::memory_order_relaxed);) {
                read = tilesRead[0].waitFor(read + 1);
                if (failed.load(std::memory_order_relaxed)) break;
                progressTo(static_cast<int>(
                    std::min<long long>(Xsize, static_cast<long long>(read) * tileWidth) * 100 / Xsize));
            }
        } else {
            shareWork(0);
        }
    } catch (...) {
        failed = true;
        joiner.join();
        throw;
    }
    joiner.join();
    result.shownProgress = shown;

    if (failed) {
        // Back to air, for the general reader.
        int written = 0;
        for (const auto& writer : writers) written = std::max(written, writer->written);
        for (int x = 0; x < written; ++x) std::fill(map[x], map[x] + Ysize, BlockId{0});
        return result;
    }
    result.decoded = true;
    result.end = lineEnds[Ysize - 1];
    if (hash && hashedWhole) {
        *hash = gridHash;
        result.hashed = true;
    }
    return result;
}

int gridDecoderThreads() {
    static const int threads = std::clamp(processorsAvailable(), 1, maxDecoderThreads);
    return threads;
}

bool gridDecoderDrawsApart() {
    // Two processors beside the shares: on four, six threads (the shares,
    // the drawing and the hashing) left shares waiting for one that was not
    // running, and opens of a million columns took 300 ms instead of 100.
    static const bool apart = processorsAvailable() > gridDecoderThreads() + 1;
    return apart;
}

std::size_t gridDecoderWorkingBytes() {
    // Row buffers, the line scan's chunk and the hashing's, the shares'
    // rings of readings (two tiles a thread, 6 bytes a change) and the
    // writers' sorted changes (4 bytes), and the helpers' stacks and the
    // hashing thread's.
    const auto threads = static_cast<std::size_t>(gridDecoderThreads());
    return std::size_t{Ysize} * (rowBufferBytes + rowPadding) + 2 * scanBytes +
           std::size_t{Ysize} * tileWidth * (2 * threads * 6 + threads * 4) +
           threads * (std::size_t{8} << 20);
}
