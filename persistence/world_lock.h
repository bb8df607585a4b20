// Locks that keep two copies of the game on one data directory from
// dropping each other's work. They are the system's own (flock), so a copy
// that crashes or is killed never leaves one behind.
#pragma once

#include <string>

// Held while a world is open: a second copy of the game cannot open it.
class WorldLock {
  public:
    WorldLock() = default;
    ~WorldLock();
    WorldLock(WorldLock&& other) noexcept;
    WorldLock& operator=(WorldLock&& other) noexcept;
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
    void release();

  private:
    friend bool lockWorld(const std::string& worldName, WorldLock& lock);
    int fd_ = -1;
};

// The lock file of a world, beside its save file: "Saves/<name>.lock".
std::string worldLockPath(const std::string& worldName);
// Takes the world's lock; false when another copy of the game holds it. A
// lock file that cannot be made (a read-only folder) does not keep the world
// from being played: its saves will say what is wrong.
bool lockWorld(const std::string& worldName, WorldLock& lock);
// Whether another copy of the game has the world open now.
bool worldOpenElsewhere(const std::string& worldName);

// Held while the saves list is read and replaced, so that two copies never
// drop each other's names. Waits up to `maxWaitMs` for another copy.
class SavesListLock {
  public:
    SavesListLock() = default;
    ~SavesListLock();
    SavesListLock(const SavesListLock&) = delete;
    SavesListLock& operator=(const SavesListLock&) = delete;
    // False (with the reason in `error`) when the lock cannot be had.
    bool acquire(std::string& error, int maxWaitMs = 5000);

  private:
    int fd_ = -1;
};
