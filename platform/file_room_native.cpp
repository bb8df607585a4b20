#include "platform/file_room.h"

void reserveFileRoom(int, std::size_t) {
    // The system's page cache grows a file a page at a time, without moving
    // what is written: nothing to prepare.
}
