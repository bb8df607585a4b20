/*
 * Keeps the ordered list of folders that shipped files are looked up in, and creates missing
 * directories. gameDataFolders only works the list out; setGameDataFolders has to store it before
 * findGameDataFile searches it.
 */
#include "platform/data_paths.h"

#include "platform/files.h"

namespace {

// Configuration made once at start-up, like the seed of the random generator.
std::vector<std::string>& searchFolders() {
    static std::vector<std::string> folders;
    return folders;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    // "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a bare "x" gives ".".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::vector<std::string> gameDataFolders(const std::string& dataDirectory, const std::string& executable) {
    std::vector<std::string> folders{dataDirectory};
    const std::string binFolder = parentOf(executable);
    folders.push_back(binFolder);
    // For "/usr/bin/vorndale" this is "/usr/share/vorndale", after "/usr/bin" itself.
    folders.push_back(parentOf(binFolder) + "/share/vorndale");
    return folders;
}

void setGameDataFolders(std::vector<std::string> folders) {
    searchFolders() = std::move(folders);
}

std::string findGameDataFile(const std::string& relativePath) {
    for (const std::string& folder : searchFolders()) {
        std::string path = folder + "/" + relativePath;
        if (fileStatus(path).kind != FileKind::Missing) return path;
    }
    return relativePath;
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (fileStatus(path).kind == FileKind::Folder) return true;
    const std::string parent = parentOf(path);
    // The root and "." are their own parents, which ends the recursion. For "a/b" with neither
    // there, "a" is made first.
    if (parent != path && fileStatus(parent).kind != FileKind::Folder && !makeDirectories(parent))
        return false;
    return makeFolder(path);
}
