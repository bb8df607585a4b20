/*
 * Names temporary files by process id; another id counts as running if its exit code is
 * STILL_ACTIVE or if opening it is refused.
 */
#include "platform/temporary_names.h"

#include <windows.h>

std::string temporaryFilePath(const std::string& path) {
    return path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
}

bool processIsRunning(long process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (!handle) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}
