#include "platform/file_room.h"

void reserveFileRoom(int, std::size_t) {
    // The system grows a file in its cache without moving what is written.
}

void startFileWriteback(int, std::uint64_t, std::uint64_t) {
    // The cache manager writes behind on its own; FlushFileBuffers at the
    // end waits for what is left.
}
