// Where the game keeps worlds and finds the files it ships with (one source
// file per platform: data_paths_posix.cpp, data_paths_windows.cpp,
// data_paths_web.cpp; data_paths.cpp holds what they share, and
// working_folder_posix.cpp the working folder on POSIX and in the browser).
//
// Worlds live in the player's data directory: $VORNDALE_DATA_DIR, else
// $XDG_DATA_HOME/vorndale, else ~/.local/share/vorndale. The game works in
// that directory (Saves/ and the saves list are relative to it).
//
// Language and tree files are looked up, in this order, in the data
// directory (a player's own files win), the folder beside the executable (a
// build folder holds them there), and the installation's share/vorndale. The
// folder the game is started from is not searched: whoever can write there
// could hand the game any file.
#pragma once

#include <string>
#include <vector>

// The player's data directory (not created).
std::string playerDataDirectory();

// The folders searched for shipped files, in order, for the executable at
// `executable`.
std::vector<std::string> gameDataFolders(const std::string& dataDirectory, const std::string& executable);

// Set once at start-up; until then shipped files are looked up relative to
// the working directory only, as the tests expect.
void setGameDataFolders(std::vector<std::string> folders);
// The path of a shipped file ("Languages/English.txt"): the first folder
// that holds it, or the relative path itself.
std::string findGameDataFile(const std::string& relativePath);

// Creates a directory and its parents; false when it cannot.
bool makeDirectories(const std::string& path);
// Makes `path` the working directory; false (errno set) when it cannot.
bool enterFolder(const std::string& path);
// The absolute form of an existing path (the path itself when it cannot be had).
std::string absolutePath(const std::string& path);
// Where the running program's executable is.
std::string executablePath();
