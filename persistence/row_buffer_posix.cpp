// The loader's row buffer, straight from the system's pages.
#include "persistence/row_blocks.h"

#include <sys/mman.h>

RowBuffer::RowBuffer(std::size_t cells) {
    if (cells == 0) return;
    void* memory =
        mmap(nullptr, cells * sizeof(BlockId), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    cells_ = static_cast<BlockId*>(memory);
    size_ = cells;
}

RowBuffer::~RowBuffer() {
    if (cells_) munmap(cells_, size_ * sizeof(BlockId));
}
