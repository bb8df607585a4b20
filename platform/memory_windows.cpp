// Windows counts every byte an allocation commits against its commit limit
// (memory and page file) at once, and a probe by calloc would commit and
// zero it all. So the question is asked of the system: the commit still
// available, and room in the address space for each block (reserved, never
// committed, and given back).
#include "platform/memory.h"

#include <cstdlib>

#include <vector>
#include <windows.h>

bool memoryFits(std::initializer_list<std::size_t> blocks) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return false;
    unsigned long long total = 0;
    for (const std::size_t size : blocks) total += size;
    if (total > status.ullAvailPageFile) return false;
    std::vector<void*> reserved;
    bool fits = true;
    for (const std::size_t size : blocks) {
        if (size == 0) continue;
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (!block) {
            fits = false;
            break;
        }
        reserved.push_back(block);
    }
    for (void* block : reserved) VirtualFree(block, 0, MEM_RELEASE);
    return fits;
}

void* allocateGridMemory(std::size_t bytes) {
    return std::calloc(bytes, 1);
}

void freeGridMemory(void* memory, std::size_t) {
    std::free(memory);
}
