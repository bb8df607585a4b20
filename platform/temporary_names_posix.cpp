/*
 * Tags temporary files with the process id and probes another id with signal 0, which delivers
 * nothing.
 */
#include "platform/temporary_names.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

std::string temporaryFilePath(const std::string& path) {
    return path + "." + std::to_string(getpid()) + ".tmp";
}

bool processIsRunning(long process) {
    // EPERM: it runs, as another user.
    return kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}
