// Where the game's files outlive it. Natively that is the disk the files are
// written to, and there is nothing more to do (stored_files_native.cpp). In
// the browser the files are in the tab's memory, and what is kept is the
// page's IndexedDB, which every tab of the page shares (stored_files_web.cpp,
// web/vorndale-storage.js): a save stores its one file there before it
// takes its place, and a file another tab may have stored since is read
// from there again before the game uses it.
#pragma once

#include <string>

// Stores the bytes of `temporary`, a complete and synced file, as `path`,
// just before it replaces `path` here. Empty when they are kept, otherwise
// why not (the storage is full, or refused the write); `path` then stays as
// it was, here and in the storage.
std::string storeReplacement(const std::string& temporary, const std::string& path);

// Brings `path` up to date with what the storage holds, where another
// program (another tab of the page) may have stored it since.
void refreshStoredFile(const std::string& path);
