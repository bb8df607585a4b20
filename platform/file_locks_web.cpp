// Locks across the tabs of the page: a Web Lock named for the lock file's
// path (web/vorndale-storage.js). The file itself is in this tab's memory
// only; the browser holds the lock for every tab of the page's origin and
// lets it go when the tab that holds it is closed or crashes.
#include "platform/file_locks.h"

#include "platform/files.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The path of the file open at `fd`, as its lock's name; empty for none.
// clang-format off
EM_JS(char*, webLockNameOf, (int fd), {
    try {
        const stream = FS.getStream(fd);
        if (!stream) return 0;
        const name = "vorndale:" + stream.path;
        const size = lengthBytesUTF8(name) + 1;
        const text = _malloc(size);
        stringToUTF8(name, text, size);
        return text;
    } catch (e) {
        return 0;
    }
});

// 1 taken, 0 held elsewhere (or by another file of this tab).
EM_ASYNC_JS(int, webTakeLock, (const char* name), {
    return await Module.vorndaleStorage.takeLock(UTF8ToString(name));
});

EM_JS(void, webReleaseLock, (const char* name), {
    Module.vorndaleStorage.releaseLock(UTF8ToString(name));
});
// clang-format on

// The lock each open lock file holds.
std::map<int, std::string>& heldLocks() {
    static std::map<int, std::string> held;
    return held;
}

} // namespace

bool takeFileLock(int fd, bool& busy) {
    busy = false;
    char* text = webLockNameOf(fd);
    if (!text) {
        errno = EBADF;
        return false;
    }
    const std::string name = text;
    std::free(text);
    const int taken = webTakeLock(name.c_str());
    if (taken > 0) {
        heldLocks()[fd] = name;
        return true;
    }
    busy = true;
    errno = EWOULDBLOCK;
    return false;
}

void closeLockFile(int fd) {
    const auto held = heldLocks().find(fd);
    if (held != heldLocks().end()) {
        webReleaseLock(held->second.c_str());
        heldLocks().erase(held);
    }
    closeFile(fd);
}

// A tab's Web Lock goes with the tab; autosaves run in it.
void noteLockTaker(int) {}

bool lockTakerEnded(int) {
    return false;
}
