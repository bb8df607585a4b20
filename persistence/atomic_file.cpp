/*
 * Replaces a file by writing a sibling with ".tmp" added to its name, syncing it and renaming it
 * over the target, so a reader finds either the old contents or the new. Begin, write and commit
 * run in that order on one AtomicFile, whose fd and created flag tell abandonAtomicFile what is
 * left to clean up. A separate helper opens existing files for reading and refuses everything but
 * regular ones.
 */
#include "persistence/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Must come straight after the failed call, before another one can change errno.
bool fail(AtomicFile& file) {
    file.error = std::strerror(errno);
    return false;
}

} // namespace

bool beginAtomicFile(AtomicFile& file, const std::string& path) {
    file.path = path;
    file.temporary = path + ".tmp";
    file.error.clear();
    // Whatever stands at the temporary name is left over from a crash or was
    // planted there; a link is removed, not followed. Anything unlink cannot
    // remove (a directory) makes the exclusive create fail, and the save with it.
    unlink(file.temporary.c_str());
    file.fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.fd < 0) return fail(file);
    file.created = true;
    return true;
}

bool writeAtomicFile(AtomicFile& file, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = write(file.fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(file);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool commitAtomicFile(AtomicFile& file) {
    // The bytes must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (fsync(file.fd) != 0) return fail(file);
    const int fd = file.fd;
    // Cleared before closing, so that abandonAtomicFile does not close the same descriptor again
    // when close fails.
    file.fd = -1;
    if (close(fd) != 0) return fail(file);
    if (rename(file.temporary.c_str(), file.path.c_str()) != 0) return fail(file);
    file.created = false;
    // Make the rename itself durable.
    const int folder = open(folderOf(file.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void abandonAtomicFile(AtomicFile& file) {
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    if (file.created) unlink(file.temporary.c_str());
    file.created = false;
}

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error) {
    AtomicFile file;
    if (beginAtomicFile(file, path) && writeAtomicFile(file, contents) && commitAtomicFile(file)) return true;
    error = file.error;
    abandonAtomicFile(file);
    return false;
}

int openRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here before fstat could
    // refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    return fd;
}
