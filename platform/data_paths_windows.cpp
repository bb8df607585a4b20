// Where worlds live on Windows: %APPDATA%\Vorndale (VORNDALE_DATA_DIR
// overrides it, as everywhere); shipped files beside the .exe.
#include "platform/data_paths.h"
#include "platform/wide_text_windows.h"

#include <cstdlib>
#include <windows.h>

namespace {

std::string environment(const wchar_t* name) {
    // An unset variable comes back as an empty string, so callers treat unset and empty alike.
    const wchar_t* value = _wgetenv(name);
    return value ? narrow(value) : std::string();
}

} // namespace

std::string playerDataDirectory() {
    if (const std::string chosen = environment(L"VORNDALE_DATA_DIR"); !chosen.empty()) return chosen;
    if (const std::string appData = environment(L"APPDATA"); !appData.empty()) return appData + "\\Vorndale";
    return ".";
}

bool enterFolder(const std::string& path) {
    return SetCurrentDirectoryW(wide(path).c_str()) != 0;
}

std::string absolutePath(const std::string& path) {
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(wide(path).c_str(), MAX_PATH * 4, full, nullptr);
    // When the buffer is too small, the call returns the size it needs and not the length written,
    // so a result of 1040 (4 * 260) or more means `full` holds no usable path.
    return length > 0 && length < MAX_PATH * 4 ? narrow(full) : path;
}

std::string executablePath() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    // A path that was cut short returns the full buffer size, so that length is refused too.
    return length > 0 && length < MAX_PATH * 4 ? narrow(path) : std::string(".");
}
