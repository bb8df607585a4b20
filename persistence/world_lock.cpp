#include "persistence/world_lock.h"

#include "persistence/world_names.h"
#include "platform/data_paths.h"
#include "platform/file_locks.h"
#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

void closeLock(int& fd) {
    if (fd >= 0) closeLockFile(fd);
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

namespace {

// The name the new world dialog accepted, and its lock; the folder is kept
// too, so a reservation never stands for a world of another data directory.
struct Reservation {
    std::string worldName;
    std::string folder;
    WorldLock lock;

    bool holds(const std::string& name) const {
        return lock.held() && sameFileName(worldName, name) && folder == absolutePath("Saves");
    }
};

Reservation& reservation() {
    static Reservation reserved;
    return reserved;
}

} // namespace

// The lock file itself, without the dialog's reservation.
struct WorldLockFile {
    static LockAttempt take(const std::string& worldName, WorldLock& lock) {
        lock.release();
        LockAttempt attempt;
        attempt.state = LockAttempt::State::Unusable;
        const std::string path = worldLockPath(worldName);
        if (!worldNameStaysInSavesFolder(worldName)) {
            attempt.reason = path + ": " + systemErrorText(EINVAL);
            return attempt;
        }
        const int fd = openLockFile(path);
        if (fd < 0) {
            // A folder, a link or a FIFO at its name, or a folder the game
            // may not write: without the lock, another copy could open the
            // world too and the later save would replace the other's.
            attempt.reason = path + ": " + systemErrorText(errno);
            return attempt;
        }
        bool busy = false;
        if (!takeFileLock(fd, busy)) {
            attempt.reason = path + ": " + systemErrorText(errno);
            if (busy)
                attempt.state =
                    lockTakerEnded(fd) ? LockAttempt::State::Finishing : LockAttempt::State::OpenElsewhere;
            closeLockFile(fd);
            return attempt;
        }
        noteLockTaker(fd);
        lock.fd_ = fd;
        return {};
    }
};

LockAttempt lockWorld(const std::string& worldName, WorldLock& lock) {
    lock.release();
    Reservation& reserved = reservation();
    if (reserved.holds(worldName)) {
        lock = std::move(reserved.lock);
        releaseReservedWorldName();
        return {};
    }
    releaseReservedWorldName();
    return WorldLockFile::take(worldName, lock);
}

LockAttempt lockWorldOnceFinished(const std::string& worldName, WorldLock& lock,
                                  const std::function<void()>& waiting) {
    LockAttempt attempt = lockWorld(worldName, lock);
    for (int waited = 0; attempt.state == LockAttempt::State::Finishing; waited += finishingLookMs) {
        if (waited >= finishingWaitMs) {
            attempt.state = LockAttempt::State::OpenElsewhere;
            break;
        }
        waiting();
        attempt = lockWorld(worldName, lock);
    }
    return attempt;
}

LockAttempt tryWorldLock(const std::string& worldName) {
    if (reservation().holds(worldName)) return {};
    WorldLock probe;
    return WorldLockFile::take(worldName, probe);
}

bool worldOpenElsewhere(const std::string& worldName) {
    const LockAttempt::State state = tryWorldLock(worldName).state;
    return state == LockAttempt::State::OpenElsewhere || state == LockAttempt::State::Finishing;
}

void reserveWorldName(const std::string& worldName, WorldLock lock) {
    Reservation& reserved = reservation();
    reserved.lock = std::move(lock);
    reserved.worldName = worldName;
    reserved.folder = absolutePath("Saves");
}

void releaseReservedWorldName() {
    Reservation& reserved = reservation();
    reserved.lock.release();
    reserved.worldName.clear();
    reserved.folder.clear();
}

SavesListLock::~SavesListLock() {
    closeLock(fd_);
}

bool SavesListLock::acquire(std::string& error, int maxWaitMs) {
    closeLock(fd_);
    const int fd = openLockFile(savesListLockPath);
    if (fd < 0) {
        error = systemErrorText(errno);
        return false;
    }
    // Another copy holds it only while it rewrites the list; a program that
    // keeps it longer is not waited for without end.
    for (int waited = 0;; waited += 10) {
        bool busy = false;
        if (takeFileLock(fd, busy)) break;
        if (!busy || waited >= maxWaitMs) {
            error = busy ? "the saves list is locked by another program" : systemErrorText(errno);
            closeLockFile(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fd_ = fd;
    return true;
}
