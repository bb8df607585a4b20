// What the game's files need beyond the system's calls, the same on every
// platform.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>

bool readyToReplace(AtomicFile& file) {
    if (!file.beforeReplace) return true;
    file.error = file.beforeReplace();
    return file.error.empty();
}

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error) {
    AtomicFile file;
    if (beginAtomicFile(file, path) && writeAtomicFile(file, contents) && commitAtomicFile(file)) return true;
    error = file.error;
    abandonAtomicFile(file);
    return false;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
    const int fd = openRegularFile(path);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < maxBytes) {
        const long got = readFromFile(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    closeFile(fd);
    return bytes;
}

bool windowsDeviceName(const std::string& name) {
    // The part before the first dot, without the spaces Windows drops.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& ch : stem) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (stem == device) return true;
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
    const std::string digit = stem.substr(3);
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    // Superscript one, two and three (U+00B9, U+00B2, U+00B3) name the same ports.
    return digit == "\u00B9" || digit == "\u00B2" || digit == "\u00B3";
}

namespace {

// The process a temporary file name belongs to ("x.txtsave.<pid>.tmp"), or 0
// for a name without a number (as earlier versions named them).
long temporaryFileOwner(const std::string& name) {
    const std::string suffix = ".tmp";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return -1;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const auto dot = stem.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string digits = stem.substr(dot + 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}

} // namespace

void releaseReplacedFile(AtomicFile& file) {
    if (!file.replaced.empty()) removeFile(file.replaced);
    file.replaced.clear();
}

int removeStaleTemporaryFiles(const std::string& folder) {
    int removed = 0;
    for (const std::string& name : folderEntries(folder)) {
        const long owner = temporaryFileOwner(name);
        if (owner < 0) continue;
        // A process that still runs may be writing it right now.
        if (owner > 0 && processIsRunning(owner)) continue;
        const std::string path = folder + "/" + name;
        // Files and links only: a folder of that name is not ours.
        const FileKind kind = fileStatus(path, false).kind;
        if (kind == FileKind::Missing || kind == FileKind::Folder) continue;
        if (removeFile(path)) ++removed;
    }
    return removed;
}

std::string writableFolderProblem(const std::string& folder) {
    const FileStatus status = fileStatus(folder);
    if (status.kind != FileKind::Missing && status.kind != FileKind::Folder) return systemErrorText(ENOTDIR);
    if (status.error != 0) return systemErrorText(status.error);
    if (!makeFolder(folder)) return systemErrorText(errno);
    // Permissions, a read-only file system, a full inode table: only trying
    // tells, whoever the player is.
    const std::string probe = temporaryFilePath(folder + "/.write-test");
    removeFile(probe);
    if (const int error = createNewFile(probe); error != 0) return systemErrorText(error);
    removeFile(probe);
    return {};
}
