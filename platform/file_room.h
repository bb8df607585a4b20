// Room for a file that is being written to grow into, where the system's
// files need to be told (file_room_native.cpp, file_room_web.cpp).
#pragma once

#include <cstddef>

// The file open for writing at `fd` is expected to take about `bytes` in
// all. A hint only: it may take more or less, and nothing changes what is
// read back.
void reserveFileRoom(int fd, std::size_t bytes);
