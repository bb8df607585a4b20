#include "platform/program_end.h"

#include <emscripten.h>

// The runtime is kept alive by the waits that resumed main: it is ended
// here, with the status, which the page's onExit receives.
void endProgram(int status) {
    emscripten_force_exit(status);
}
