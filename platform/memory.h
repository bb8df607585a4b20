// Whether memory can be had, asked without taking it, and the world grid's
// memory: one header, a source file per platform (memory_posix.cpp,
// memory_windows.cpp, memory_web.cpp).
#pragma once

#include <cstddef>
#include <initializer_list>

// Whether blocks of these sizes could all be allocated now. Nothing is kept.
bool memoryFits(std::initializer_list<std::size_t> blocks);

// Zeroed memory for a world grid, mapped as zeros on demand (nothing is
// written before the grid's own first writes); on Linux in 2 MiB pages where
// the system offers them, so a forked autosave copies few page tables and
// the first write to a page copies little more. Null when it cannot be had.
void* allocateGridMemory(std::size_t bytes);
void freeGridMemory(void* memory, std::size_t bytes);
