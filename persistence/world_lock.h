// Locks that keep two copies of the game on one data directory from
// dropping each other's work. They are the system's own (flock), so a copy
// that crashes or is killed never leaves one behind.
#pragma once

#include <functional>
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
    bool held() const { return fd_ >= 0; }

  private:
    friend struct WorldLockFile;
    int fd_ = -1;
};

struct LockAttempt {
    // Finishing: held only by the autosave of a copy of the game that has
    // ended (killed while the save was being written), which lets it go
    // as soon as its file is done.
    enum class State { Taken, OpenElsewhere, Finishing, Unusable };
    State state = State::Taken;
    // For Unusable: the lock file and the system's reason, for the player.
    std::string reason;
    explicit operator bool() const { return state == State::Taken; }
};

// The lock file of a world, beside its save file: "Saves/<name>.lock".
std::string worldLockPath(const std::string& worldName);
// The saves list's lock. Its name has no dot, so no world's files (which
// all end in an extension) can ever share it.
inline const char* const savesListLockPath = "Saves/saveslist-lock";

// Takes the world's lock. A lock that cannot be taken, because another copy
// of the game holds it or because its file cannot be used (a folder, a
// link, a folder the game may not write), means the world cannot be opened.
// A lock the new world dialog reserved for this name is handed over.
LockAttempt lockWorld(const std::string& worldName, WorldLock& lock);
// The same, waiting while the lock is Finishing: `waiting` is called every
// finishingLookMs until it is let go, for at most finishingWaitMs (a save
// that takes longer is taken for a copy that still runs: OpenElsewhere).
constexpr int finishingLookMs = 20;
constexpr int finishingWaitMs = 30000;
LockAttempt lockWorldOnceFinished(const std::string& worldName, WorldLock& lock,
                                  const std::function<void()>& waiting);
// Whether the world could be opened here now (the lock is taken and let go
// again; a reservation of this process counts as free).
LockAttempt tryWorldLock(const std::string& worldName);
// Whether another copy of the game (or what it left finishing) holds the
// world's lock now.
bool worldOpenElsewhere(const std::string& worldName);

// The new world dialog keeps the lock of the name it accepts from the moment
// it checked the name under it until the world is opened, so no other copy
// can take the name meanwhile. A reservation of another name is let go.
void reserveWorldName(const std::string& worldName, WorldLock lock);
void releaseReservedWorldName();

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
