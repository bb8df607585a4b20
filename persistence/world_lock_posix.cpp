/*
 * Takes and drops flock locks on files under Saves/, one per world and one for the saves list. The
 * open descriptor is the lock: an object whose fd_ is not negative holds it, and closing that
 * descriptor lets it go. Neither kind blocks inside flock; a world's lock gives up at once, while
 * the list's tries again until its time is up.
 */
#include "persistence/world_lock.h"

#include "persistence/atomic_file.h"
#include "persistence/world_names.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

namespace {

void closeLock(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

WorldLock::~WorldLock() {
    release();
}

WorldLock::WorldLock(WorldLock&& other) noexcept : fd_(other.fd_) {
    // The source forgets the descriptor, or its destructor would close it and drop the lock its
    // new owner holds.
    other.fd_ = -1;
}

WorldLock& WorldLock::operator=(WorldLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void WorldLock::release() {
    closeLock(fd_);
}

std::string worldLockPath(const std::string& worldName) {
    return "Saves/" + worldName + ".lock";
}

bool lockWorld(const std::string& worldName, WorldLock& lock) {
    // Let go first: flock counts a second opening of the same file as another holder, even within
    // one process.
    lock.release();
    if (!worldNameStaysInSavesFolder(worldName)) return true;
    const int fd = openLockFile(worldLockPath(worldName));
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return !busy;
    }
    lock.fd_ = fd;
    return true;
}

bool worldOpenElsewhere(const std::string& worldName) {
    WorldLock probe;
    return !lockWorld(worldName, probe);
}

SavesListLock::~SavesListLock() {
    closeLock(fd_);
}

bool SavesListLock::acquire(std::string& error, int maxWaitMs) {
    closeLock(fd_);
    const int fd = openLockFile("Saves/saveslist.lock");
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Another copy holds it only while it rewrites the list; a program that
    // keeps it longer is not waited for without end.
    for (int waited = 0;; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        // Tested after the try, so a maxWaitMs of 0 still tries once; 5000 allows 501 tries with
        // 500 pauses between them.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= maxWaitMs) {
            error =
                errno == EWOULDBLOCK ? "the saves list is locked by another program" : std::strerror(errno);
            close(fd);
            return false;
        }
        timespec pause{0, 10 * 1000000L};
        nanosleep(&pause, nullptr);
    }
    fd_ = fd;
    return true;
}
