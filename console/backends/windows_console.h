// The Windows console backend's answer to a console control event, as
// Windows calls it, on a thread of its own: Ctrl-C and Ctrl-Break end the
// game as a signal does; for closing the window, logoff and shutdown (after
// which Windows ends the process as soon as this returns) it also waits,
// up to 20 s, until the game has saved its world and is done with the
// console (consoleFinished). Declared here for the tests, which cannot have
// Windows close a window.
#pragma once

#include <windows.h>

BOOL WINAPI answerConsoleControlEvent(DWORD event);
