#include "platform/files.h"

#include "platform/file_room.h"
#include "platform/stored_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// How much is written before it is sent on to the disk.
constexpr std::uint64_t writebackBytes = std::uint64_t{8} << 20;

bool fail(AtomicFile& file) {
    file.error = std::strerror(errno);
    return false;
}

} // namespace

bool beginAtomicFile(AtomicFile& file, const std::string& path) {
    file.path = path;
    // Named for this process: another copy of the game writing the same file
    // has a temporary file of its own.
    file.temporary = temporaryFilePath(path);
    file.error.clear();
    file.size = 0;
    file.writtenBack = 0;
    // Whatever stands at the temporary name is left over from a crashed
    // process of the same number or was planted there; a link is removed, not
    // followed. Anything unlink cannot remove (a directory) makes the
    // exclusive create fail, and the save with it.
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
        const ssize_t written = write(file.fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(file);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        file.size += static_cast<std::uint64_t>(written);
    }
    // A few megabytes at a time go on their way to the disk while the rest
    // is written, so the commit's sync waits only for the last of them.
    if (file.size - file.writtenBack >= writebackBytes) {
        startFileWriteback(file.fd, file.writtenBack, file.size - file.writtenBack);
        file.writtenBack = file.size;
    }
    return true;
}

bool commitAtomicFile(AtomicFile& file) {
    if (fsync(file.fd) != 0) return fail(file);
    const int fd = file.fd;
    file.fd = -1;
    if (close(fd) != 0) return fail(file);
    if (!readyToReplace(file)) return false;
    // Where the files live in memory (the browser), kept before the rename.
    if (std::string stored = storeReplacement(file.temporary, file.path); !stored.empty()) {
        file.error = std::move(stored);
        return false;
    }
    // A second name for the old file, so that the rename does not free it.
    // Without one (no old file, a system without hard links) the rename
    // frees it as usual.
    if (file.keepReplaced) {
        file.replaced = temporaryFilePath(file.path + ".old");
        unlink(file.replaced.c_str());
        if (link(file.path.c_str(), file.replaced.c_str()) != 0) file.replaced.clear();
    }
    if (rename(file.temporary.c_str(), file.path.c_str()) != 0) {
        fail(file);
        releaseReplacedFile(file);
        return false;
    }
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

namespace {

// Opens `path` with `flags` and keeps it only if it is a regular file.
int openOnlyRegular(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

int openRegularFile(const std::string& path) {
    return openOnlyRegular(path, O_RDONLY);
}

int openLockFile(const std::string& path) {
    return openOnlyRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
}

FileStatus fileStatus(const std::string& path, bool followLinks) {
    struct stat info {};
    FileStatus status;
    if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) status.error = errno;
        return status;
    }
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.kind = S_ISREG(info.st_mode)   ? FileKind::Regular
                  : S_ISDIR(info.st_mode) ? FileKind::Folder
                  : S_ISLNK(info.st_mode) ? FileKind::Link
                                          : FileKind::Other;
    return status;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

bool sameFolder(const std::string& a, const std::string& b) {
    char* first = realpath(a.c_str(), nullptr);
    char* second = realpath(b.c_str(), nullptr);
    const bool same = first && second && std::string(first) == second;
    std::free(first);
    std::free(second);
    return same;
}

int createNewFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool removeFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && fileStatus(path).kind == FileKind::Folder);
}

std::string systemErrorText(int error) {
    return std::strerror(error);
}

bool fileNameAllowedHere(const std::string&) {
    return true;
}

std::string_view textLineEnding() {
    return "\n";
}

bool sameFileName(const std::string& a, const std::string& b) {
    return a == b;
}

int openFileForAppending(const std::string& path) {
    return openOnlyRegular(path, O_WRONLY | O_APPEND | O_NOFOLLOW);
}

bool appendToFile(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFileData(int fd) {
    while (fdatasync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool lockFileExclusively(int fd, bool& busy) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) break;
    }
    busy = errno == EWOULDBLOCK;
    return false;
}

void closeFile(int fd) {
    close(fd);
}

long readFromFileAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

long readFromFile(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}
