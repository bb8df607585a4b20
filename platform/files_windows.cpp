// The game's files on Windows: wide-character calls for UTF-8 names, binary
// files only (a save is the same bytes on every platform), CreateFileW with
// CREATE_NEW for temporary files, FlushFileBuffers, then MoveFileExW, which
// replaces the old file (the C run time's rename refuses to).
#include "platform/files.h"
#include "platform/wide_text_windows.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <windows.h>

namespace {

// The system's error as the C library's number, so that messages read as
// they do on every platform; errno is set to it.
int errorNumber(DWORD error) {
    // EIO stands for every system code not listed below. Several codes share one number, so a
    // caller that must tell them apart has to look at the system's code itself, as
    // lockFileExclusively does.
    int number = EIO;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        number = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        number = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        number = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        number = ENOSPC;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        number = EINVAL;
        break;
    case ERROR_DIRECTORY:
        number = ENOTDIR;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        number = ENOMEM;
        break;
    case ERROR_WRITE_PROTECT:
        number = EROFS;
        break;
    default:
        break;
    }
    errno = number;
    return number;
}

// Belongs straight after the failed call, since GetLastError keeps only the latest error of the
// thread.
bool fail(AtomicFile& file) {
    file.error = std::strerror(errorNumber(GetLastError()));
    return false;
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A C run time descriptor for a handle, so that readers share one code path.
int descriptorFor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        errorNumber(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and _close closes both; on failure the handle is
    // still ours and would leak unless closed here. _O_BINARY keeps _read from translating line
    // endings.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// Other handles may read, write, rename or delete the file while it is open here. Keeping a second
// copy of the game out is therefore left to the lock in lockFileExclusively, not to the open
// itself.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

bool beginAtomicFile(AtomicFile& file, const std::string& path) {
    file.path = path;
    file.temporary = temporaryFilePath(path);
    file.error.clear();
    // A leftover of a crashed process of the same number goes first.
    DeleteFileW(wide(file.temporary).c_str());
    // Share mode 0 keeps everyone else from opening the file while it is written. If the delete
    // above did not clear the name, CREATE_NEW fails rather than reuse what stands there.
    HANDLE handle = CreateFileW(wide(file.temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(file);
    file.fd = descriptorFor(handle, _O_WRONLY);
    if (file.fd < 0) return fail(file);
    file.created = true;
    return true;
}

bool writeAtomicFile(AtomicFile& file, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // is written as 1, 1 and 0.5. A plain cast would turn exactly 4 GiB into 0, and the loop
        // would never end.
        const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handleOf(file.fd), data, chunk, &written, nullptr)) return fail(file);
        data += written;
        left -= written;
    }
    return true;
}

// The order matters: the data is flushed before the rename can make it the target, and the file is
// closed before the move, which its share mode of 0 would otherwise block. On failure `created`
// stays true, so abandonAtomicFile still removes the temporary file.
bool commitAtomicFile(AtomicFile& file) {
    if (!FlushFileBuffers(handleOf(file.fd))) return fail(file);
    const int fd = file.fd;
    // Cleared before the close, so that abandonAtomicFile after a later failure does not close the
    // same number again, which might by then belong to another file.
    file.fd = -1;
    _close(fd);
    if (!readyToReplace(file)) return false;
    // MOVEFILE_COPY_ALLOWED is left out on purpose of the all-or-nothing replacement: a move that
    // would need a copy fails instead of leaving a half-written target.
    if (!MoveFileExW(wide(file.temporary).c_str(), wide(file.path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(file);
    file.created = false;
    return true;
}

// Can follow a failure at any step, or be called twice: each part checks its own flag and resets
// it. The close comes first because the open handle shares nothing and would make the delete fail.
void abandonAtomicFile(AtomicFile& file) {
    if (file.fd >= 0) {
        _close(file.fd);
        file.fd = -1;
    }
    if (file.created) DeleteFileW(wide(file.temporary).c_str());
    file.created = false;
}

int openRegularFile(const std::string& path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW refuses a folder, so one ends here with
    // EACCES and needs no check of its own.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errorNumber(GetLastError());
        return -1;
    }
    // Only a file on a disk: not a console, a pipe or a device.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    return descriptorFor(handle, _O_RDONLY);
}

int openLockFile(const std::string& path) {
    // OPEN_ALWAYS creates a missing file and opens an existing one without emptying it. An invalid
    // handle skips the type check and goes on to descriptorFor, which sets errno from the error
    // that is still current.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    return descriptorFor(handle, _O_RDWR);
}

int openFileForAppending(const std::string& path) {
    // Nothing here sets the position to the end: appendToFile asks for it with each write.
    // OPEN_EXISTING makes a missing file an error instead of creating it.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    return descriptorFor(handle, _O_WRONLY);
}

// Data over 1 GiB takes several writes, so after a failure the pieces before it may already be in
// the file.
bool appendToFile(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        // Both offsets all ones: at the end of the file, whatever else has
        // been written there.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD written = 0;
        if (!WriteFile(handleOf(fd), data, chunk, &written, &atEnd)) {
            errorNumber(GetLastError());
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool syncFileData(int fd) {
    // FlushFileBuffers needs a handle opened for writing, so a descriptor from openRegularFile
    // does not serve here.
    if (FlushFileBuffers(handleOf(fd))) return true;
    errorNumber(GetLastError());
    return false;
}

bool lockFileExclusively(int fd, bool& busy) {
    OVERLAPPED whole{};
    // Locks a single byte at offset 0, which is enough because every caller asks for the same one;
    // Windows allows this even in an empty file.
    if (LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
        return true;
    const DWORD error = GetLastError();
    // `busy` is written only on failure. It is what tells a held lock from a refused one, as
    // errorNumber turns both a lock violation and a denied access into EACCES.
    busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    errorNumber(error);
    return false;
}

void closeFile(int fd) {
    _close(fd);
}

long readFromFile(int fd, char* buffer, std::size_t size) {
    // The result must fit a 32-bit long, so a request for 3 GiB reads at most 1 GiB. A short count
    // is not the end of the file; only 0 is, so callers loop as readRegularFile does.
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _read(fd, buffer, chunk);
}

long readFromFileAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    // A read at an offset moves a synchronous handle's file pointer, which
    // _read goes on from: it is put back, one read at a time.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> held(oneAtATime);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER here{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT)) return -1;
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: 5 GiB (0x140000000) becomes 0x40000000 in Offset
    // and 1 in OffsetHigh.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    const bool read = ReadFile(handle, buffer, chunk, &got, &at);
    // Taken before the pointer is put back, since that call may replace the thread's last error.
    const DWORD error = read ? 0 : GetLastError();
    SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
    // With an offset given, a read that starts at or past the end fails with ERROR_HANDLE_EOF; it
    // is reported as 0, like the end of the file in readFromFile.
    if (!read) return error == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

FileStatus fileStatus(const std::string& path, bool followLinks) {
    FileStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        // A missing file is an ordinary answer: the kind stays Missing and the error 0. Other
        // failures also leave Missing but set the error, so callers need to look at both, as
        // writableFolderProblem does.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) status.error = errorNumber(error);
        return status;
    }
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Tested before the folder attribute, because a link to a folder carries both and would
    // otherwise be reported as a folder.
    if (!followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        status.kind = FileKind::Link;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.kind = FileKind::Folder;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        status.kind = FileKind::Other;
    else
        status.kind = FileKind::Regular;
    return status;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    // The search already delivers the first entry here, hence the do-while below: a plain while on
    // FindNextFileW would lose it.
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != ".." && !name.empty()) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool sameFolder(const std::string& a, const std::string& b) {
    wchar_t first[MAX_PATH * 4];
    wchar_t second[MAX_PATH * 4];
    // GetFullPathNameW works on the text alone and does not look at the disk, so existence is
    // checked first. With C:\Game as the current folder, "saves" and "c:\game\SAVES" then compare
    // equal.
    if (fileStatus(a).kind != FileKind::Folder || fileStatus(b).kind != FileKind::Folder) return false;
    if (!GetFullPathNameW(wide(a).c_str(), MAX_PATH * 4, first, nullptr) ||
        !GetFullPathNameW(wide(b).c_str(), MAX_PATH * 4, second, nullptr))
        return false;
    return CompareStringOrdinal(first, -1, second, -1, TRUE) == CSTR_EQUAL;
}

int createNewFile(const std::string& path) {
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return errorNumber(GetLastError());
    CloseHandle(handle);
    return 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    // Unlike the commit's move, this one may copy to another volume and delete the source, so it
    // is not a single step there.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return true;
    errorNumber(GetLastError());
    return false;
}

bool removeFile(const std::string& path) {
    if (DeleteFileW(wide(path).c_str())) return true;
    errorNumber(GetLastError());
    return false;
}

bool removeFolder(const std::string& path) {
    if (RemoveDirectoryW(wide(path).c_str())) return true;
    errorNumber(GetLastError());
    return false;
}

bool makeFolder(const std::string& path) {
    if (CreateDirectoryW(wide(path).c_str(), nullptr)) return true;
    // Kept in a variable because fileStatus makes system calls of its own, which may change the
    // last error. A file standing at that name gives false with EEXIST, and a missing parent gives
    // ENOENT.
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && fileStatus(path).kind == FileKind::Folder) return true;
    errorNumber(error);
    return false;
}

std::string systemErrorText(int error) {
    // Takes C library numbers, such as errno or what errorNumber returns, not codes from
    // GetLastError.
    return std::strerror(error);
}

bool fileNameAllowedHere(const std::string& name) {
    // The test for an empty name must come first, as back() below needs at least one character.
    if (name.empty() || name.find_first_of(":*?\"<>|") != std::string::npos) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    // The extension does not matter: "con.txt" is refused for its stem CON, while "console.txt"
    // and "COM10" pass.
    if (windowsDeviceName(name)) return false;
    return true;
}

std::string_view textLineEnding() {
    // Files are written as binary, so nothing adds the "\r" later; the text itself must contain
    // it.
    return "\r\n";
}

bool sameFileName(const std::string& a, const std::string& b) {
    const std::wstring first = wide(a);
    const std::wstring second = wide(b);
    // An ordinal comparison ignores case by the system's own table, not the user's language, so
    // the answer does not change with regional settings.
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}
