// The page's IndexedDB as the place files are kept (web/vorndale-storage.js).
#include "platform/stored_files.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// clang-format off
// The reason it could not be stored (malloc'd), or null.
EM_ASYNC_JS(char*, webStoreFile, (const char* temporary, const char* path), {
    const reason = await Module.vorndaleStorage.storeFile(FS, UTF8ToString(temporary), UTF8ToString(path));
    if (!reason) return 0;
    const size = lengthBytesUTF8(reason) + 1;
    const text = _malloc(size);
    stringToUTF8(reason, text, size);
    return text;
});

EM_ASYNC_JS(void, webRefreshFile, (const char* path), {
    await Module.vorndaleStorage.refreshFile(FS, UTF8ToString(path));
});
// clang-format on

} // namespace

std::string storeReplacement(const std::string& temporary, const std::string& path) {
    char* reason = webStoreFile(temporary.c_str(), path.c_str());
    if (!reason) return {};
    std::string text = reason;
    std::free(reason);
    return text;
}

void refreshStoredFile(const std::string& path) {
    webRefreshFile(path.c_str());
}
