#include "persistence/row_blocks.h"

#include <algorithm>

namespace {
constexpr int tileWidth = 64;
}

void copyRowsOut(Map map, int Xsize, int top, int count, std::vector<BlockId>& rows) {
    rows.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(Xsize));
    for (int left = 0; left < Xsize; left += tileWidth) {
        const int right = std::min(Xsize, left + tileWidth);
        for (int r = 0; r < count; ++r) {
            BlockId* row = rows.data() + static_cast<std::size_t>(r) * Xsize;
            for (int x = left; x < right; ++x) row[x] = map[x][top + r];
        }
    }
}
