// The program's end once the game is done. A native process ends as main
// returns; in the browser main returns long after its first call did (its
// waits unwind the stack), when the runtime no longer ends by itself, so the
// game tells the page (program_end_web.cpp).
#pragma once

void endProgram(int status);
