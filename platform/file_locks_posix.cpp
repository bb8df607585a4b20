#include "platform/file_locks.h"

#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The taker's process id, in decimal, padded with spaces to a fixed width so
// that a later taker's number always covers an earlier one's.
constexpr std::size_t takerBytes = 21;

} // namespace

bool takeFileLock(int fd, bool& busy) {
    return lockFileExclusively(fd, busy);
}

void closeLockFile(int fd) {
    // The system's lock belongs to the open file and goes with it.
    closeFile(fd);
}

void noteLockTaker(int fd) {
    std::string text = std::to_string(getpid());
    text.resize(takerBytes - 1, ' ');
    text += '\n';
    // Only a hint for another copy: the lock is held whether or not it is
    // written.
    [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
}

bool lockTakerEnded(int fd) {
    char text[takerBytes + 1] = {};
    if (readFromFileAt(fd, text, takerBytes, 0) <= 0) return false;
    char* end = nullptr;
    const long taker = std::strtol(text, &end, 10);
    if (end == text || taker <= 1 || taker == getpid()) return false;
    return kill(static_cast<pid_t>(taker), 0) != 0 && errno == ESRCH;
}
