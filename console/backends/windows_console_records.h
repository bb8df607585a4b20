// The records the Windows console backend hands the console: the font of a
// height and the cursor as the game shows and hides it. Windows only
// (console/backends/windows_console.cpp and the Windows build's tests).
#pragma once

#include <windows.h>

// The console's current font with only its height changed: the width, face,
// family and weight are written back as they were read (a width set on its
// own, as a raster font has, is kept).
inline CONSOLE_FONT_INFOEX fontOfHeight(const CONSOLE_FONT_INFOEX& current, int height) {
    CONSOLE_FONT_INFOEX font = current;
    font.cbSize = sizeof font;
    font.dwFontSize.Y = static_cast<SHORT>(height);
    return font;
}

// A line of 15 % while shown. Hidden, the cursor keeps the size it has
// (`sizeNow`): Wine's console, when a cursor's size and its visibility
// change at once, forgets to take the old caret off the screen, which then
// blinks on where the cursor last stood.
inline CONSOLE_CURSOR_INFO gameCursor(bool shown, DWORD sizeNow) {
    return shown ? CONSOLE_CURSOR_INFO{15, TRUE} : CONSOLE_CURSOR_INFO{sizeNow, FALSE};
}
