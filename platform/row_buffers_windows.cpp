// Committed as the pages are first written.
#include "platform/row_buffers.h"

#include <windows.h>

void* allocateRowBufferMemory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeRowBufferMemory(void* memory, std::size_t) {
    if (memory) VirtualFree(memory, 0, MEM_RELEASE);
}
