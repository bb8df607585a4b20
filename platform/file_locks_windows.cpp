#include "platform/file_locks.h"

#include "platform/files.h"

bool takeFileLock(int fd, bool& busy) {
    return lockFileExclusively(fd, busy);
}

void closeLockFile(int fd) {
    // The system's lock belongs to the open file and goes with it.
    closeFile(fd);
}

// Windows has no fork: an autosave runs in the game's own process, and a
// lock goes with that process.
void noteLockTaker(int) {}

bool lockTakerEnded(int) {
    return false;
}
