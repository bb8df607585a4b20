// The locks that keep two copies of the game (or two tabs of the page) from
// opening one world or rewriting the saves list at once: the system's own
// lock on a lock file natively (file_locks_posix.cpp: flock;
// file_locks_windows.cpp: LockFileEx),
// which goes with the process; in the browser, where every tab has a file
// system of its own in memory, the page's Web Locks (file_locks_web.cpp),
// which the browser holds across its tabs and lets go when a tab is closed
// or crashes.
#pragma once

// Takes the exclusive lock of the lock file open at `fd` without waiting.
// False when it cannot be had, with `busy` set when another holder has it
// (errno tells why otherwise).
bool takeFileLock(int fd, bool& busy);
// Lets the lock go (if it was taken) and closes the file.
void closeLockFile(int fd);

// Notes in the lock file open at `fd`, whose lock this copy of the game has
// just taken, that this copy took it.
void noteLockTaker(int fd);
// Whether the copy of the game that took the lock of the file open at `fd`
// (which another holds) has ended. An autosave forked by that copy shares
// its lock and finishes its file even when the copy is killed: the lock is
// then let go within moments, as soon as that save is done. False where a
// lock goes with its process alone (Windows, the page), and where the taker
// cannot be told.
bool lockTakerEnded(int fd);
