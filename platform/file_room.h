// Room for a file that is being written, and its way to the disk, where the
// system's files need to be told (file_room_posix.cpp, file_room_windows.cpp,
// file_room_web.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The file open for writing at `fd` is expected to take about `bytes` in
// all. A hint only: it may take more or less, and nothing changes what is
// read back.
void reserveFileRoom(int fd, std::size_t bytes);

// The `bytes` written from `offset` on may start on their way to the disk
// now, without waiting for them, so that the sync at the end of the file
// waits for less. A hint only.
void startFileWriteback(int fd, std::uint64_t offset, std::uint64_t bytes);
