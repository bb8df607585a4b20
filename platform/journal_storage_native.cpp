// A journal as a file beside the save (Linux, Windows): appended with the
// system's own write at every entry, synced at least once a second.
#include "platform/journal_storage.h"

#include "platform/files.h"

#include <cerrno>
#include <chrono>

const std::uint64_t maxRecordedSaveBytes = std::uint64_t{16} << 20;

namespace {

constexpr std::int64_t syncIntervalMs = 1000;

// Steady time is unaffected by changes to the system's date, and only differences between two
// values mean anything.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Must run before any call that could change errno; it returns false so that a caller can return
// its result directly.
bool failWith(std::string& error) {
    error = systemErrorText(errno);
    return false;
}

} // namespace

StoredJournal readJournalFile(const std::string& path) {
    StoredJournal stored;
    const FileStatus status = fileStatus(path, false);
    // Only a missing file without an error means no journal; a failed status check falls through
    // and is reported as an existing journal with that error.
    if (status.kind == FileKind::Missing && status.error == 0) return stored;
    stored.exists = true;
    stored.kind = status.kind;
    if (status.kind != FileKind::Regular) {
        // A link could lead to any file; a folder or a FIFO is no journal.
        stored.error = systemErrorText(status.error != 0 ? status.error : EINVAL);
        return stored;
    }
    if (status.size > maxJournalBytes) {
        stored.error = systemErrorText(EFBIG);
        return stored;
    }
    const int fd = openRegularFile(path);
    if (fd < 0) {
        stored.error = systemErrorText(errno);
        return stored;
    }
    char buffer[65536];
    // Zero ends the file. The size is checked again at every block because the file may have grown
    // since its status was taken. After an error the bytes read so far stay in the result, so a
    // caller must look at the error first.
    for (long got = 0; (got = readFromFile(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 || stored.bytes.size() + static_cast<std::size_t>(got) > maxJournalBytes) {
            stored.error = systemErrorText(got < 0 ? errno : EFBIG);
            break;
        }
        stored.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    closeFile(fd);
    return stored;
}

bool startJournalFile(JournalFile& file, const std::string& path, std::string_view contents,
                      std::string& error) {
    closeJournalFile(file);
    file.path = path;
    if (!replaceFileAtomically(path, contents, error)) return false;
    // Opened only after the replacement, so that the descriptor belongs to the new file and not to
    // the one it replaced.
    const int fd = openFileForAppending(path);
    if (fd < 0) return failWith(error);
    file.handle = fd;
    file.unsynced = false;
    file.lastSync = nowMs();
    return true;
}

bool appendJournalFile(JournalFile& file, std::string_view bytes, std::string& error) {
    if (file.handle < 0) {
        error = systemErrorText(EBADF);
        return false;
    }
    if (!appendToFile(static_cast<int>(file.handle), bytes)) return failWith(error);
    file.unsynced = true;
    // A power cut loses at most what came since the last sync.
    if (nowMs() - file.lastSync >= syncIntervalMs) return syncJournalFile(file, error);
    return true;
}

bool syncJournalFile(JournalFile& file, std::string& error) {
    if (file.handle < 0 || !file.unsynced) return true;
    // Set before the attempt: after a failure the data stays marked unsynced, but appends wait
    // another second before trying again.
    file.lastSync = nowMs();
    if (!syncFileData(static_cast<int>(file.handle))) return failWith(error);
    file.unsynced = false;
    return true;
}

void closeJournalFile(JournalFile& file) {
    // Closing does not sync, so pending data needs syncJournalFile first.
    if (file.handle >= 0) closeFile(static_cast<int>(file.handle));
    file.handle = -1;
    file.unsynced = false;
}

bool journalFileOpen(const JournalFile& file) {
    return file.handle >= 0;
}

bool removeJournalFile(const std::string& path) {
    // A journal that was already gone counts as removed.
    return removeFile(path) || errno == ENOENT;
}

bool appendToStoredJournal(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = openFileForAppending(path);
    if (fd < 0) return failWith(error);
    const bool written = appendToFile(fd, bytes) && syncFileData(fd);
    // Takes errno before closeFile can change it.
    if (!written) failWith(error);
    closeFile(fd);
    return written;
}

bool journalStored(const std::string& path) {
    return fileStatus(path, false).kind != FileKind::Missing;
}

bool keepJournalAside(const std::string& path, const std::string& aside, std::string& error) {
    if (renameFile(path, aside)) return true;
    return failWith(error);
}

std::vector<std::string> storedJournalNames() {
    std::vector<std::string> names;
    // The suffix has 8 characters, so "a.journal" is listed and a bare ".journal" is not.
    for (const std::string& name : folderEntries("Saves"))
        if (name.size() > 8 && name.ends_with(".journal")) names.push_back(name);
    return names;
}
