// What the browser page (web/vorndale-page.js) asks of the game while it
// waits for a key. The game answers (persistence/); page_web.cpp hands the
// answers to the page.
#pragma once

#include <string>

// Whether a world uploaded under `name` may join the world list: 0 it may;
// 1 it holds characters a world name may not; 2 it is longer than a world
// name may be; 3 a world lives under it in its journal only; 4 it is a name
// Windows keeps for a device. Reads no file (the game is waiting for a key,
// and the storage answers only later): the page gives the text of the
// journal stored at the name (null for none), and looks for a stored save
// or a listed name itself.
int uploadNameProblem(const std::string& name, const char* journal);
