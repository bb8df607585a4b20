#include "platform/memory.h"

#include <cstdlib>

#include <emscripten/heap.h>
#include <malloc.h>

bool memoryFits(std::initializer_list<std::size_t> blocks) {
    // WebAssembly memory only grows, and what calloc takes there is written
    // at once: trying the blocks would take a second and keep the memory.
    // The question is answered from what the heap may still grow to.
    const std::size_t most = emscripten_get_heap_max();
    const struct mallinfo used = mallinfo();
    // Room for the program's own smaller allocations beside the blocks.
    constexpr std::size_t spare = std::size_t{64} << 20;
    std::size_t needed = static_cast<std::size_t>(used.uordblks) + spare;
    for (const std::size_t size : blocks) {
        if (size > most - needed) return false;
        needed += size;
    }
    return needed <= most;
}

void* allocateGridMemory(std::size_t bytes) {
    return std::calloc(bytes, 1);
}

void freeGridMemory(void* memory, std::size_t) {
    std::free(memory);
}
