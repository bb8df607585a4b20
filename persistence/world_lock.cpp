#include "persistence/world_lock.h"

#include "persistence/atomic_file.h"
#include "persistence/world_names.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

void closeLock(int& fd) {
    if (fd >= 0) closeFile(fd);
    fd = -1;
}

} // namespace

WorldLock::~WorldLock() {
    release();
}

WorldLock::WorldLock(WorldLock&& other) noexcept : fd_(other.fd_) {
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
    lock.release();
    if (!worldNameStaysInSavesFolder(worldName)) return true;
    const int fd = openLockFile(worldLockPath(worldName));
    if (fd < 0) return true;
    bool busy = false;
    if (!lockFileExclusively(fd, busy)) {
        closeFile(fd);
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
        error = systemErrorText(errno);
        return false;
    }
    // Another copy holds it only while it rewrites the list; a program that
    // keeps it longer is not waited for without end.
    for (int waited = 0;; waited += 10) {
        bool busy = false;
        if (lockFileExclusively(fd, busy)) break;
        if (!busy || waited >= maxWaitMs) {
            error = busy ? "the saves list is locked by another program" : systemErrorText(errno);
            closeFile(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fd_ = fd;
    return true;
}
