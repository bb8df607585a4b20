#include "core/memory.h"

#include <cstdlib>
#include <vector>

bool memoryFits(std::initializer_list<std::size_t> blocks) {
    // Taken and given back untouched: with calloc the pages are never mapped,
    // so this asks the address space (and any limit on it) without using it.
    std::vector<void*> taken;
    taken.reserve(blocks.size());
    bool fits = true;
    for (const std::size_t size : blocks) {
        if (size == 0) continue;
        void* block = std::calloc(size, 1);
        if (!block) {
            fits = false;
            break;
        }
        taken.push_back(block);
    }
    for (void* block : taken) std::free(block);
    return fits;
}
