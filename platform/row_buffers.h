// Memory for the loader's row buffers straight from the system's pages
// (row_buffers_posix.cpp, which the browser's C library serves too, and
// row_buffers_windows.cpp): untouched until written, given back whole when
// the load ends, so a buffer as large as a wide world's rows costs only
// what is written into it.
#pragma once

#include <cstddef>

// Null when the memory cannot be had.
void* allocateRowBufferMemory(std::size_t bytes);
void freeRowBufferMemory(void* memory, std::size_t bytes);
