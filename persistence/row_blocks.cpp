#include "persistence/row_blocks.h"

#include "core/blocks.h"
#include "persistence/atomic_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

constexpr int prefetchDistance = 16;
// A run's two tokens at their longest: "-32768 1000000 ".
constexpr std::size_t maxRunBytes = 15;
// "-1000" and a line end of one or two bytes.
constexpr std::size_t rowEndBytes = 7;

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

std::size_t maxRowLineBytes(int Xsize) {
    return maxRowBytesPerCell * static_cast<std::size_t>(std::max(Xsize, 0)) + rowEndBytes;
}

std::size_t rowTextCapacity(int Xsize) {
    return std::min(std::size_t{1} << 20, maxRowLineBytes(Xsize) + 2 * maxRunBytes);
}

std::size_t saveWorkingBytes(int Xsize) {
    return encodeBlockHeight * rowTextCapacity(Xsize) + saveFlushBytes * 2;
}

bool encodeRowBlock(Map map, int Xsize, int top, int count, std::array<std::string, encodeBlockHeight>& texts,
                    std::size_t capacity) {
    if (top < 0 || count < 1 || count > encodeBlockHeight || top + count > Ysize || Xsize < 1) std::abort();
    std::array<int, encodeBlockHeight> keys{};
    std::array<int, encodeBlockHeight> starts{};
    const BlockId* first = map[0] + top;
    for (int r = 0; r < count; ++r) {
        texts[static_cast<std::size_t>(r)].clear();
        keys[static_cast<std::size_t>(r)] = runKey(first[r]);
    }
    for (int x = 1; x < Xsize; ++x) {
        // Columns lie 600 bytes apart, too far for the processor to fetch
        // ahead by itself; waiting for each one would take most of the time.
        if (x + prefetchDistance < Xsize) __builtin_prefetch(map[x + prefetchDistance] + top);
        const BlockId* column = map[x] + top;
        for (int r = 0; r < count; ++r) {
            const BlockId id = column[r];
            auto& key = keys[static_cast<std::size_t>(r)];
            if (id == key) continue;
            auto& start = starts[static_cast<std::size_t>(r)];
            std::string& text = texts[static_cast<std::size_t>(r)];
            // Room for this run and the row's end, without growing.
            if (text.size() + 2 * maxRunBytes + rowEndBytes > capacity) return false;
            appendRun(text, key, x - start);
            key = runKey(id);
            start = x;
        }
    }
    for (int r = 0; r < count; ++r) {
        std::string& text = texts[static_cast<std::size_t>(r)];
        appendRun(text, keys[static_cast<std::size_t>(r)], Xsize - starts[static_cast<std::size_t>(r)]);
        text += "-1000";
        text += textLineEnding();
    }
    return true;
}

bool encodeRowStreaming(Map map, int Xsize, int y, std::string& out, std::size_t flushBytes,
                        const std::function<bool(std::string&)>& flush) {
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
    out += textLineEnding();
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
