// The page's calls into the game, exported from the WebAssembly.
#include "platform/page.h"

#include <emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE int vorndaleUploadNameProblem(const char* name, const char* journal) {
    return uploadNameProblem(name, journal);
}
