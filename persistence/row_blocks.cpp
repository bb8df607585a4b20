#include "persistence/row_blocks.h"

#include "core/blocks.h"
#include "persistence/grid_encoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int prefetchDistance = 16;
constexpr int rowPrefetchDistance = 256;

// A run's key: its id, or for the world border and bedrock, which are written
// one token a cell, a value no cell holds, so that no cell continues them.
int runKey(BlockId id) {
    return id == worldBorderId || id == bedrockId ? 0x10000 + id : id;
}

void appendRun(std::string& out, int key, int length) {
    if (key >= 0x10000) {
        appendToken(out, key - 0x10000);
        return;
    }
    appendToken(out, key);
    appendToken(out, length);
}

// Eight cells of eight rows (`stride` apart) into eight columns, from row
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

void transposeEight(const BlockId* rows, std::size_t stride, const Map columns, int offset) {
    std::array<EightCells, 8> a;
    for (std::size_t r = 0; r < 8; ++r) a[r] = loadEight(rows + r * stride);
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

void appendToken(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    *result.ptr = ' ';
    out.append(digits, result.ptr + 1);
}

std::size_t saveWorkingBytes(int Xsize) {
    return 2 * gridBlockBudget(Xsize) + gridHelperStackBytes + saveFlushBytes * 2;
}

bool encodeRowStreaming(Map map, int Xsize, int y, std::string_view lineEnd, std::string& out,
                        std::size_t flushBytes, const std::function<bool(std::string&)>& flush) {
    if (y < 0 || y >= Ysize || Xsize < 1) std::abort();
    int key = runKey(map[0][y]);
    int start = 0;
    for (int x = 1; x < Xsize; ++x) {
        const BlockId id = map[x][y];
        if (id == key) continue;
        appendRun(out, key, x - start);
        key = runKey(id);
        start = x;
        if (out.size() >= flushBytes && !flush(out)) return false;
    }
    appendRun(out, key, Xsize - start);
    out += "-1000";
    out += lineEnd;
    return true;
}

void copyRowsIn(Map map, int Xsize, int top, int count, const BlockId* rows, std::size_t rowsSize,
                const std::vector<int>& rowEnds) {
    if (top < 0 || count < 0 || top + count > Ysize || rowEnds.size() < static_cast<std::size_t>(count) ||
        rowsSize < static_cast<std::size_t>(count) * static_cast<std::size_t>(Xsize))
        std::abort();
    int reach = 0;
    for (int r = 0; r < count; ++r) {
        if (rowEnds[r] < 0 || rowEnds[r] > Xsize) std::abort();
        reach = std::max(reach, rowEnds[r]);
    }
    const auto stride = static_cast<std::size_t>(Xsize);
    const bool wholeRows =
        std::all_of(rowEnds.begin(), rowEnds.begin() + count, [&](int end) { return end == Xsize; });
    if (!wholeRows) {
        // Only a broken or hand-made file has short rows: write what they hold.
        for (int r = 0; r < count; ++r) {
            const BlockId* row = rows + static_cast<std::size_t>(r) * stride;
            for (int x = 0; x < rowEnds[r]; ++x) map[x][top + r] = row[x];
        }
        return;
    }
    // Eight columns at a time, eight rows by eight turned over in registers;
    // rows past a multiple of eight and the last columns one cell at a time.
    const int wholeEights = count / 8 * 8;
    int x = 0;
    for (; x + 8 <= reach; x += 8) {
        if (x + prefetchDistance + 8 <= reach) {
            for (int c = 0; c < 8; ++c) {
                __builtin_prefetch(map[x + prefetchDistance + c] + top, 1);
                __builtin_prefetch(map[x + prefetchDistance + c] + top + count - 1, 1);
            }
        }
        // The rows are read as count streams at once, more than the
        // processor follows by itself: a cache line of each, 32 columns on.
        if (x % 32 == 0 && x + rowPrefetchDistance < reach)
            for (int r = 0; r < count; ++r)
                __builtin_prefetch(rows + static_cast<std::size_t>(r) * stride + x + rowPrefetchDistance);
        for (int r = 0; r < wholeEights; r += 8)
            transposeEight(rows + static_cast<std::size_t>(r) * stride + x, stride, map + x, top + r);
        for (int r = wholeEights; r < count; ++r) {
            const BlockId* row = rows + static_cast<std::size_t>(r) * stride;
            for (int c = 0; c < 8; ++c) map[x + c][top + r] = row[x + c];
        }
    }
    for (; x < reach; ++x) {
        BlockId* column = map[x] + top;
        const BlockId* cell = rows + x;
        for (int r = 0; r < count; ++r, cell += stride) column[r] = *cell;
    }
}
