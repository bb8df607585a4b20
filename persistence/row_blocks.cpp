#include "persistence/row_blocks.h"

#include "core/blocks.h"
#include "persistence/grid_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

constexpr int prefetchDistance = 16;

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
    for (int x = 0; x < reach; ++x) {
        if (x + prefetchDistance < reach) __builtin_prefetch(map[x + prefetchDistance] + top, 1);
        BlockId* column = map[x] + top;
        const BlockId* cell = rows + x;
        for (int r = 0; r < count; ++r, cell += stride) column[r] = *cell;
    }
}
