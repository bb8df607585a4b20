// How many processors the game may run its work on: one header, a source
// file per platform (processors_posix.cpp, processors_windows.cpp,
// processors_web.cpp).
#pragma once

// The processors this program may be scheduled on (a player's `taskset`, a
// container's CPU set), not every one the machine has; at least 1.
int processorsAvailable();
