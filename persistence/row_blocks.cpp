// The rules every thread of the game keeps: docs/architecture.md, "Threads".
// Here: a full pool of runs is moved into the grid by a copier thread
// while the reading thread fills the other pool. The copier reads only the
// full pool and the rows it holds (rows before `pending_`) and writes only
// their cells of the grid; the reading thread touches neither until it has
// joined the copier (waitForCopy), which it does before it fills that pool
// again, before finish() returns and in the destructor, so no copier is alive
// when an autosave forks.
#include "persistence/row_blocks.h"

#include "core/blocks.h"
#include "platform/row_buffers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Eight cells of eight rows (from x on) into eight columns, from row
// `offset` down: an 8x8 transpose in three rounds of interleaving, in the
// compiler's vector types (SSE2 natively, SIMD128 in WebAssembly).
using EightCells = BlockId __attribute__((vector_size(16)));

EightCells loadEight(const BlockId* cells) {
    EightCells v;
    std::memcpy(&v, cells, sizeof v);
    return v;
}

void storeEight(BlockId* cells, EightCells v) {
    std::memcpy(cells, &v, sizeof v);
}

EightCells low16(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
EightCells high16(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
EightCells low32(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 0, 1, 8, 9, 2, 3, 10, 11);
}
EightCells high32(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 4, 5, 12, 13, 6, 7, 14, 15);
}
EightCells low64(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
EightCells high64(EightCells a, EightCells b) {
    return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

void transposeEight(const BlockId* const* rows, int x, const Map columns, int offset) {
    std::array<EightCells, 8> a;
    for (std::size_t r = 0; r < 8; ++r) a[r] = loadEight(rows[r] + x);
    const EightCells b0 = low16(a[0], a[1]), b1 = high16(a[0], a[1]);
    const EightCells b2 = low16(a[2], a[3]), b3 = high16(a[2], a[3]);
    const EightCells b4 = low16(a[4], a[5]), b5 = high16(a[4], a[5]);
    const EightCells b6 = low16(a[6], a[7]), b7 = high16(a[6], a[7]);
    const EightCells c0 = low32(b0, b2), c1 = high32(b0, b2);
    const EightCells c2 = low32(b1, b3), c3 = high32(b1, b3);
    const EightCells c4 = low32(b4, b6), c5 = high32(b4, b6);
    const EightCells c6 = low32(b5, b7), c7 = high32(b5, b7);
    storeEight(columns[0] + offset, low64(c0, c4));
    storeEight(columns[1] + offset, high64(c0, c4));
    storeEight(columns[2] + offset, low64(c1, c5));
    storeEight(columns[3] + offset, high64(c1, c5));
    storeEight(columns[4] + offset, low64(c2, c6));
    storeEight(columns[5] + offset, high64(c2, c6));
    storeEight(columns[6] + offset, low64(c3, c7));
    storeEight(columns[7] + offset, high64(c3, c7));
}

} // namespace

namespace {

// A run as the pool keeps it.
struct RunRecord {
    std::int32_t end;
    BlockId id;
    BlockId unused;
};
static_assert(sizeof(RunRecord) == 8);

// Columns moved at a time: 300 rows of them, with room for a run's last
// eight-cell store, are 80 KB.
constexpr int tileWidth = 128;

} // namespace

RowBlock::RowBlock(Map map, int Xsize)
    : map_(map), Xsize_(std::max(Xsize, 0)),
      // A row has at most one run a cell: a pool always holds a whole row.
      capacity_(std::max<std::size_t>(2 * static_cast<std::size_t>(Xsize_), 64)),
      pools_{RowBuffer(capacity_ * sizeof(RunRecord) / sizeof(BlockId)),
             RowBuffer(capacity_ * sizeof(RunRecord) / sizeof(BlockId))},
      tile_(Ysize), next_(Ysize) {
    static_assert(tileRoom >= tileWidth + 8);
}

RowBlock::~RowBlock() {
    waitForCopy();
}

void RowBlock::waitForCopy() {
    if (copier_.joinable()) copier_.join();
}

void RowBlock::startRow(int y) {
    if (y != current_ + 1 || y >= Ysize) std::abort();
    current_ = y;
    rows_[static_cast<std::size_t>(y)] = Row{used_, 0, 0};
}

void RowBlock::addRun(int first, int last, BlockId block) {
    if (current_ < 0) std::abort();
    Row& row = rows_[static_cast<std::size_t>(current_)];
    if (first != row.end || last < first || last > Xsize_) std::abort();
    if (last == first) return;
    row.end = last;
    auto* records = reinterpret_cast<RunRecord*>(pools_[static_cast<std::size_t>(active_)].data());
    if (row.runs > 0 && records[row.first + row.runs - 1].id == block) {
        records[row.first + row.runs - 1].end = last;
        return;
    }
    if (used_ == capacity_) {
        // The pool is full: its whole rows go into the grid, and this row's
        // runs to the front of the other pool, once that one is in.
        waitForCopy();
        const int full = active_;
        active_ = 1 - active_;
        auto* fresh = reinterpret_cast<RunRecord*>(pools_[static_cast<std::size_t>(active_)].data());
        std::memcpy(fresh, records + row.first, row.runs * sizeof(RunRecord));
        records = fresh;
        row.first = 0;
        used_ = row.runs;
        if (used_ == capacity_) std::abort();
        const int top = pending_;
        const int count = current_ - pending_;
        pending_ = current_;
        try {
            copier_ = std::thread([this, full, top, count] { copyIn(full, top, count); });
        } catch (const std::system_error&) {
            // No thread to be had (the browser has none): here and now.
            copyIn(full, top, count);
        }
    }
    records[used_++] = RunRecord{last, block, 0};
    ++row.runs;
}

std::vector<RowBlock::Run> RowBlock::takeCurrentRow() {
    if (current_ < 0) std::abort();
    Row& row = rows_[static_cast<std::size_t>(current_)];
    const auto* records =
        reinterpret_cast<const RunRecord*>(pools_[static_cast<std::size_t>(active_)].data());
    std::vector<Run> runs;
    runs.reserve(row.runs);
    int start = 0;
    for (std::size_t i = 0; i < row.runs; ++i) {
        const RunRecord& record = records[row.first + i];
        runs.push_back(Run{start, record.end, record.id});
        start = record.end;
    }
    // The row's runs are the last of the pool.
    used_ = row.first;
    row = Row{used_, 0, 0};
    return runs;
}

void RowBlock::finish() {
    waitForCopy();
    copyIn(active_, pending_, current_ + 1 - pending_);
    pending_ = current_ + 1;
    used_ = 0;
}

void RowBlock::copyIn(int pool, int top, int count) {
    if (top < 0 || count < 0 || top + count > Ysize) std::abort();
    if (count == 0) return;
    const auto* records = reinterpret_cast<const RunRecord*>(pools_[static_cast<std::size_t>(pool)].data());
    bool wholeRows = true;
    for (int r = 0; r < count; ++r)
        wholeRows =
            wholeRows && rows_[static_cast<std::size_t>(top) + static_cast<std::size_t>(r)].end == Xsize_;
    if (!wholeRows) {
        // Only a broken or hand-made file has short rows: write what they hold.
        for (int r = 0; r < count; ++r) {
            const Row& row = rows_[static_cast<std::size_t>(top) + static_cast<std::size_t>(r)];
            int x = 0;
            for (std::size_t i = 0; i < row.runs; ++i) {
                const RunRecord& record = records[row.first + i];
                for (; x < record.end; ++x) map_[x][top + r] = record.id;
            }
        }
        return;
    }
    std::array<const BlockId*, Ysize> tileRows{};
    for (int r = 0; r < count; ++r) {
        next_[static_cast<std::size_t>(r)] =
            rows_[static_cast<std::size_t>(top) + static_cast<std::size_t>(r)].first;
        tileRows[static_cast<std::size_t>(r)] = tile_[static_cast<std::size_t>(r)].data();
    }
    const int wholeEights = count / 8 * 8;
    for (int x0 = 0; x0 < Xsize_; x0 += tileWidth) {
        const int x1 = std::min(x0 + tileWidth, Xsize_);
        // The next tile's columns, each a stretch of count cells.
        for (int x = x1; x < std::min(x1 + tileWidth, Xsize_); ++x)
            for (int r = 0; r < count; r += 32) __builtin_prefetch(map_[x] + top + r, 1);
        // Each row's cells x0 to x1 - 1 from its runs, eight cells a store
        // (a run's last store may reach past it; the next run or the tile's
        // spare room takes that).
        for (int r = 0; r < count; ++r) {
            BlockId* cells = tile_[static_cast<std::size_t>(r)].data();
            std::size_t& i = next_[static_cast<std::size_t>(r)];
            for (int x = x0; x < x1;) {
                const RunRecord& record = records[i];
                const int end = std::min(record.end, x1);
                const EightCells eight = {record.id, record.id, record.id, record.id,
                                          record.id, record.id, record.id, record.id};
                for (int at = x - x0; at < end - x0; at += 8) storeEight(cells + at, eight);
                x = end;
                if (record.end == end) ++i;
            }
        }
        const int width = x1 - x0;
        int c = 0;
        for (; c + 8 <= width; c += 8) {
            for (int r = 0; r < wholeEights; r += 8)
                transposeEight(tileRows.data() + r, c, map_ + x0 + c, top + r);
            for (int r = wholeEights; r < count; ++r)
                for (int k = 0; k < 8; ++k)
                    map_[x0 + c + k][top + r] = tileRows[static_cast<std::size_t>(r)][c + k];
        }
        for (; c < width; ++c)
            for (int r = 0; r < count; ++r) map_[x0 + c][top + r] = tileRows[static_cast<std::size_t>(r)][c];
    }
}

RowBuffer::RowBuffer(std::size_t cells) {
    void* memory = allocateRowBufferMemory(cells * sizeof(BlockId));
    if (!memory) return;
    cells_ = static_cast<BlockId*>(memory);
    size_ = cells;
}

RowBuffer::~RowBuffer() {
    freeRowBufferMemory(cells_, size_ * sizeof(BlockId));
}
