// The file system: the one place that talks to the system about files
// (files_posix.cpp, which the browser's C library serves too, and
// files_windows.cpp; files.cpp holds what they share). Paths are UTF-8.
//
// Files that are replaced whole: written to a fresh temporary file beside the
// target, synced, then renamed over it, so that a crash or a full disk at any
// moment leaves either the complete old file or the complete new one.
#pragma once

#include "platform/temporary_names.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AtomicFile {
    std::string path;
    std::string temporary;
    int fd = -1;
    // The temporary file exists and is ours to remove.
    bool created = false;
    // Why the last step failed (empty while all is well).
    std::string error;
    // Called once the temporary file is whole and synced, just before it
    // replaces the target: a reason stops the replacement (the old file
    // stays), an empty answer lets it go on. The journal of keys records the
    // save it continues from here.
    std::function<std::string()> beforeReplace;
    // Set before the commit: the file replaced stays under a link of its own
    // (`replaced`, a temporary name of this copy of the game) until
    // releaseReplacedFile, so that the system frees its space when the
    // caller chooses, not while a player waits for the save. A copy killed
    // meanwhile leaves the link for the next start to remove.
    bool keepReplaced = false;
    std::string replaced;
    // Bytes written, and how many of them were sent on their way to the disk.
    std::uint64_t size = 0;
    std::uint64_t writtenBack = 0;
};

// Creates the temporary file. A stale one from an earlier crash is removed
// first; the new one is created exclusively and never through a link, so
// whatever was planted at its name is not written to.
bool beginAtomicFile(AtomicFile& file, const std::string& path);
bool writeAtomicFile(AtomicFile& file, std::string_view bytes);
// Syncs the temporary file, asks `beforeReplace`, renames it over the
// target and syncs the folder.
bool commitAtomicFile(AtomicFile& file);
// For both platforms' commits: asks `beforeReplace` (false, with its reason
// in `error`, when it refuses).
bool readyToReplace(AtomicFile& file);
// Closes and removes the temporary file; the target is left as it was.
void abandonAtomicFile(AtomicFile& file);
// Lets the file a commit replaced go (see `keepReplaced`).
void releaseReplacedFile(AtomicFile& file);

// Removes the temporary files in `folder` that no running process writes:
// those of processes that have ended, and those of earlier versions, which
// had no process number. Returns how many went.
int removeStaleTemporaryFiles(const std::string& folder);

// Creates `folder` if needed; empty when the game can make files in it,
// otherwise the system's reason.
std::string writableFolderProblem(const std::string& folder);

// The whole of `contents` as the new `path`; on failure the reason is in `error`.
bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error);

// Opens `path` for reading only if it is a regular file, without blocking on
// FIFOs or devices. Returns -1 otherwise (errno tells why).
int openRegularFile(const std::string& path);
// The same for a lock file, created if missing and never through a link.
int openLockFile(const std::string& path);
// Opens an existing regular file for appending, never through a link; -1
// otherwise (errno tells why).
int openFileForAppending(const std::string& path);
// Writes all of `bytes` at the file's end now, with the system's own call
// (nothing is kept in a buffer of the program's); false on an error.
bool appendToFile(int fd, std::string_view bytes);
// The file's data to the disk.
bool syncFileData(int fd);
// Takes the system's exclusive lock on an open file without waiting: it
// belongs to this open file and goes when it is closed or the process ends.
// False when it cannot be had, with `busy` set when another holder has it.
bool lockFileExclusively(int fd, bool& busy);
void closeFile(int fd);
// Up to `size` bytes from an open file: how many, 0 at its end, -1 on an
// error (an interrupted read is tried again).
long readFromFile(int fd, char* buffer, std::size_t size);
// The same from `offset` on, leaving the position readFromFile reads from
// where it was; several threads may call it at once.
long readFromFileAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// At most `maxBytes` of a regular file (opened as above); nothing when it
// cannot be opened or is not a regular file. A longer file is cut off there.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

enum class FileKind { Missing, Regular, Folder, Link, Other };

struct FileStatus {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    // Why the status could not be read (0 when it could, or the file is missing).
    int error = 0;
};

// What stands at `path`; with `followLinks` false a link is reported as such.
FileStatus fileStatus(const std::string& path, bool followLinks = true);
// The names in a folder (not "." or ".."); empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);
// Whether two paths name the same existing folder.
bool sameFolder(const std::string& a, const std::string& b);
// Creates an empty file that must not exist yet, never through a link.
// Returns 0, or the system's error number.
int createNewFile(const std::string& path);
// Renames, replacing the target; false (errno set) when the system refuses.
bool renameFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
bool removeFolder(const std::string& path);
// Creates one folder; true when it is there afterwards.
bool makeFolder(const std::string& path);
// The system's words for an error number.
std::string systemErrorText(int error);

// The system's text line ending: "\n", or "\r\n" on Windows. Save files and
// the saves list are written with it; every reader takes either.
std::string_view textLineEnding();

// Whether this system can hold a file of this name (one path component,
// already free of slashes and control characters). Windows cannot hold
// : * ? " < > |, a trailing dot or space, or the names of its devices.
bool fileNameAllowedHere(const std::string& name);
// Whether Windows keeps this name for a device (CON, PRN, AUX, NUL, COM1 to
// COM9 and LPT1 to LPT9, also with superscript digits; in any case, with any
// extension): no file can have it there.
bool windowsDeviceName(const std::string& name);
// Whether two file names name the same file here (Windows ignores case).
bool sameFileName(const std::string& a, const std::string& b);
