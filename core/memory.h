// Whether memory can be had, asked without taking it: one header, a source
// file per platform (memory_posix.cpp, memory_windows.cpp).
#pragma once

#include <cstddef>
#include <initializer_list>

// Whether blocks of these sizes could all be allocated now. Nothing is kept.
bool memoryFits(std::initializer_list<std::size_t> blocks);
