// The rules every thread of the game keeps: docs/architecture.md, "Threads".
// Here: a grid is decoded by the loading thread (share 0), up to three
// helpers (shares 1 to 3) and a thread that hashes the file, all joined
// before decodeRegularGrid returns, whatever ends it, so no thread of it is
// alive when an autosave forks.
// - Share k owns a band of rows: it reads only its rows' cursors and writes
//   only its rows' cells of each column. It writes tile t (512 columns) only
//   once share k - 1 has written tile t (`tilesWritten[k - 1]` above t), so
//   the cache line where two bands meet in a column is written by one core
//   at a time. However a share ends, it raises its count to every tile, so
//   no share below it waits for a tile that will not come.
// - The page-faulting helper is share 1 alone. While it waits for share 0 it
//   writes air into the last row of one column a page, only in tiles share 0
//   has not written (and so no share has: each follows the one above it), a
//   few tiles ahead. That row belongs to the last share (share 1 itself with
//   two threads, share 2 or 3 with three or four), which writes those cells
//   only after share 1 has written the tile, so it writes after the air.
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
// Mapping the pages of a fresh grid ahead of the first share: how far ahead,
// how many columns between looks at its progress, and a column a 4 KiB page.
constexpr int faultTilesAhead = 8;
constexpr int faultColumnsAtOnce = 64;
constexpr int columnsPerPage = 4096 / (Ysize * static_cast<int>(sizeof(BlockId)));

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

// The rows [first, last) of every column: the changes of a tile, listed per
// column, and the cells the rows hold at the current column.
struct RowShare {
    int first = 0;
    int last = 0;
    std::vector<std::int32_t> head = std::vector<std::int32_t>(tileWidth, -1);
    // Room for a change of every row at every column of a tile, taken
    // without clearing: only what a tile lists is read.
    std::unique_ptr<std::int32_t[]> link;
    std::unique_ptr<std::uint32_t[]> change;
    std::array<BlockId, Ysize> cells{};
    // Columns written.
    int written = 0;

    RowShare(int top, int bottom)
        : first(top), last(bottom),
          link(uncleared<std::int32_t>(static_cast<std::size_t>(bottom - top) * tileWidth)),
          change(uncleared<std::uint32_t>(static_cast<std::size_t>(bottom - top) * tileWidth)) {}

    // The rows' runs that start in columns [x0, x1), listed by column.
    bool readTile(const RowReader& reader, std::vector<RowCursor>& rows, int x0, int x1, int Xsize) {
        std::int32_t count = 0;
        for (int r = first; r < last; ++r) {
            RowCursor& row = rows[static_cast<std::size_t>(r)];
            // The next row's text, on its way while this row is read.
            if (r + 1 < last) {
                const RowCursor& next = rows[static_cast<std::size_t>(r) + 1];
                __builtin_prefetch(next.buffer + next.start);
                __builtin_prefetch(next.buffer + next.start + 64);
            }
            while (row.end < x1) {
                BlockId id = 0;
                int length = 0;
                if (!reader.run(row, Xsize, id, length)) return false;
                std::int32_t& columnHead = head[static_cast<std::size_t>(row.end - x0)];
                change[static_cast<std::size_t>(count)] =
                    static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint16_t>(id);
                link[static_cast<std::size_t>(count)] = columnHead;
                columnHead = count++;
                row.end += length;
            }
        }
        return true;
    }

    // Columns [x0, x1), each written in one stretch.
    void writeTile(Map map, int x0, int x1) {
        const std::size_t bytes = static_cast<std::size_t>(last - first) * sizeof(BlockId);
        for (int x = x0; x < x1; ++x) {
            std::int32_t& columnHead = head[static_cast<std::size_t>(x - x0)];
            for (std::int32_t at = columnHead; at >= 0; at = link[static_cast<std::size_t>(at)]) {
                const std::uint32_t what = change[static_cast<std::size_t>(at)];
                cells[what >> 16] = static_cast<BlockId>(static_cast<std::uint16_t>(what));
            }
            columnHead = -1;
            std::memcpy(map[x] + first, cells.data() + first, bytes);
        }
        written = x1;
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
                               bool simd, const std::function<void(int)>& showProgress, ContentHash* hash) {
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
    // Tiles each share has written: a share writes a tile only after the
    // share above it has, so that the cache line two shares write in each
    // column is never written from two cores at once.
    std::unique_ptr<ProgressCount[]> tilesWritten;
    const int tiles = (Xsize + tileWidth - 1) / tileWidth;
    // Columns of the grid the second share has written air into, a cell of
    // its own (the last row) a page, ahead of the first share.
    int faulted = 0;
    int shown = -1;
    auto progressTo = [&](int percent) {
        while (shown < percent) showProgress(++shown);
    };
    auto shareWork = [&](std::size_t k) {
        RowShare& share = *shares[k];
        // However the share ends (done, failed, thrown out of), the share
        // below it is let go: it waits for no tile of this one after.
        struct LetGo {
            ProgressCount& written;
            int tiles;
            ~LetGo() { written.raiseTo(tiles); }
        } letGo{tilesWritten[k], tiles};
        for (int tile = 0; tile < tiles && !failed.load(std::memory_order_relaxed); ++tile) {
            const int x0 = tile * tileWidth;
            const int x1 = std::min(x0 + tileWidth, Xsize);
            if (!share.readTile(reader, rows, x0, x1, Xsize)) {
                failed = true;
                return;
            }
            for (int done = 0; k > 0 && (done = tilesWritten[k - 1].value()) <= tile &&
                               !failed.load(std::memory_order_relaxed);) {
                // The first share writes first to every page of a fresh grid
                // and waits for the system to map it: while the second waits
                // for it, it maps the pages a few tiles ahead of it.
                const int from = k == 1 ? std::max(faulted, (done + 1) * tileWidth) : Xsize;
                const int to = std::min(Xsize, (done + 1 + faultTilesAhead) * tileWidth);
                if (from >= to) {
                    tilesWritten[k - 1].waitFor(tile + 1);
                    continue;
                }
                const int end = std::min(to, from + faultColumnsAtOnce);
                for (int x = from; x < end; x += columnsPerPage) map[x][Ysize - 1] = BlockId{0};
                faulted = end;
            }
            share.writeTile(map, x0, x1);
            tilesWritten[k].raiseTo(tile + 1);
            if (k == 0) progressTo(static_cast<int>(static_cast<long long>(x1) * 100 / Xsize));
        }
        for (int r = share.first; r < share.last && !failed; ++r)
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
    helpers.reserve(maxDecoderThreads);
    for (int k = 1; k < std::clamp(threads, 1, maxDecoderThreads); ++k) {
        try {
            helpers.emplace_back([&, k] {
                if (waitAtGate()) shareWork(static_cast<std::size_t>(k));
            });
        } catch (...) {
            break;
        }
    }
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
    const int shareCount = static_cast<int>(helpers.size()) + 1;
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
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
        shares.push_back(std::make_unique<RowShare>(bounds[k], bounds[k + 1]));
    tilesWritten = std::make_unique<ProgressCount[]>(shares.size());
    gate.raiseTo(Open);
    try {
        progressTo(0);
        shareWork(0);
    } catch (...) {
        failed = true;
        joiner.join();
        throw;
    }
    joiner.join();
    result.shownProgress = shown;

    if (failed) {
        // Back to air, for the general reader.
        int written = faulted;
        for (const auto& share : shares) written = std::max(written, share->written);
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

std::size_t gridDecoderWorkingBytes() {
    // Row buffers, the line scan's chunk and the hashing's, the shares'
    // changes, and the helpers' stacks and the hashing thread's.
    return std::size_t{Ysize} * (rowBufferBytes + rowPadding) + 2 * scanBytes +
           std::size_t{Ysize} * tileWidth * 8 +
           static_cast<std::size_t>(gridDecoderThreads()) * (std::size_t{8} << 20);
}
