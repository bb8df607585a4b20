#include "platform/temporary_names.h"

#include <emscripten.h>

namespace {

// A number from 1 to 999,999,999, from the browser's random source.
EM_JS(int, webRandomTag, (), { return 1 + crypto.getRandomValues(new Uint32Array(1))[0] % 999999999; });

long pageTag() {
    static const long tag = webRandomTag();
    return tag;
}

} // namespace

std::string temporaryFilePath(const std::string& path) {
    return path + "." + std::to_string(pageTag()) + ".tmp";
}

bool processIsRunning(long process) {
    // One page at a time plays the worlds of a browser: what another page
    // load left is stale.
    return process == pageTag();
}
