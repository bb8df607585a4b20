#include "platform/file_room.h"

#include <fcntl.h>

void reserveFileRoom(int, std::size_t) {
    // The system's page cache grows a file a page at a time, without moving
    // what is written: nothing to prepare.
}

void startFileWriteback(int fd, std::uint64_t offset, std::uint64_t bytes) {
    // Left alone, the kernel starts writing a file back only when its dirty
    // pages age or pile up, so a save's final fsync would wait for all of
    // it. A failure costs nothing but the head start.
    sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
}
