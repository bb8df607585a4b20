#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

bool memoryFits(std::initializer_list<std::size_t> blocks) {
    // Taken and given back untouched: the pages are never mapped, so this
    // asks the address space (and any limit on it) without using it. Not
    // calloc: a block the allocator hands out of its heap would be cleared
    // (30 ms for a wide world's working memory), for nothing.
    std::vector<void*> taken;
    taken.reserve(blocks.size());
    bool fits = true;
    for (const std::size_t size : blocks) {
        if (size == 0) continue;
        void* block = std::malloc(size);
        if (!block) {
            fits = false;
            break;
        }
        taken.push_back(block);
    }
    for (void* block : taken) std::free(block);
    return fits;
}

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
// From one huge page on, a block is mapped on its own: each fresh small
// page costs a fault when it is first written (some 8 microseconds on a
// virtual machine, 12 ms for a world of 10,000 columns), and calloc would
// hand out memory the heap used before, cleared page by page.
constexpr std::size_t mappedFrom = hugePage;

} // namespace

namespace {

// Whole pages of the system's size.
std::size_t wholePages(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void* allocateGridMemory(std::size_t bytes) {
    if (bytes < mappedFrom) return std::calloc(bytes, 1);
    if (bytes > SIZE_MAX - 2 * hugePage) return nullptr;
    // Mapped with room to start on a 2 MiB boundary; what is left before and
    // after goes back. The grid's last part that fills no huge page is left
    // in small pages rather than rounded up to a huge one, which would add
    // up to 2 MiB that no cell uses.
    const std::size_t whole = wholePages(bytes);
    const std::size_t mapped = whole + hugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    // Offsets within the mapping, so the pointers stay the mapping's own.
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t before = ((address + hugePage - 1) & ~(hugePage - 1)) - address;
    char* const aligned = static_cast<char*>(start) + before;
    if (before > 0) munmap(start, before);
    const std::size_t after = mapped - before - whole;
    if (after > 0) munmap(aligned + whole, after);
#ifdef MADV_HUGEPAGE
    madvise(aligned, whole, MADV_HUGEPAGE);
#endif
    return aligned;
}

void freeGridMemory(void* memory, std::size_t bytes) {
    if (!memory) return;
    if (bytes < mappedFrom) {
        std::free(memory);
        return;
    }
    munmap(memory, wholePages(bytes));
}
