#include "platform/program_end.h"

// Returning from main ends the process.
void endProgram(int) {}
