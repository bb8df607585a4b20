/*
 * Maps private anonymous pages, which read as zeros until written, and unmaps them by the same
 * byte count.
 */
#include "platform/row_buffers.h"

#include <sys/mman.h>

void* allocateRowBufferMemory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void freeRowBufferMemory(void* memory, std::size_t bytes) {
    if (memory) munmap(memory, bytes);
}
