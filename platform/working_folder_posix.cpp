// The working folder and absolute paths on a POSIX system (the browser's C
// library is one too).
#include "platform/data_paths.h"

#include <cstdlib>
#include <unistd.h>

bool enterFolder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

std::string absolutePath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string absolute = resolved ? resolved : path;
    std::free(resolved);
    return absolute;
}
