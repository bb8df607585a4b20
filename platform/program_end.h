// The program's end once the game is done. A native process ends as main
// returns; the browser's game, which returned from main long before (its
// waits unwind the stack), is ended explicitly, so the page hears of it
// (program_end_web.cpp).
#pragma once

void endProgram(int status);
