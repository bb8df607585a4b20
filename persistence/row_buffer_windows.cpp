// The loader's row buffer, straight from the system's pages: committed as
// they are first written, given back whole when the load ends.
#include "persistence/row_blocks.h"

#include <windows.h>

RowBuffer::RowBuffer(std::size_t cells) {
    if (cells == 0) return;
    void* memory = VirtualAlloc(nullptr, cells * sizeof(BlockId), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return;
    cells_ = static_cast<BlockId*>(memory);
    size_ = cells;
}

RowBuffer::~RowBuffer() {
    if (cells_) VirtualFree(cells_, 0, MEM_RELEASE);
}
