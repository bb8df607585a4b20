// Whose a temporary file is: each copy of the game names its temporary files
// with a number of its own ("<file>.<number>.tmp"), and knows whether the
// copy of another number still runs. One source file per platform: the
// process id (temporary_names_posix.cpp, temporary_names_windows.cpp), or
// in the browser, where every page has the same process id, a number drawn
// for each page load (temporary_names_web.cpp).
#pragma once

#include <string>

// The temporary file of `path` for this copy of the game: "<path>.<number>.tmp".
std::string temporaryFilePath(const std::string& path);
// Whether the copy of the game of that number still runs (as far as can be
// told); its temporary files are then not stale.
bool processIsRunning(long process);
