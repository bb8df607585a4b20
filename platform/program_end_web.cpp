#include "platform/program_end.h"

#include <emscripten.h>

// The page hears the game is over (its onExit does not run: the waits that
// resumed main keep the runtime alive).
EM_JS(void, webProgramEnded, (int status), { Module.vorndale.ended(status); });

void endProgram(int status) {
    webProgramEnded(status);
}
