// The Windows console backend, in the Windows build under Wine: the font and
// cursor records, the console's colours read back from its buffer, the window.
#include "console/backends/windows_console.h"
#include "console/backends/windows_console_records.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/world_view.h"
#include "core/narration.h"
#include "core/text_table.h"
#include "interaction/movement.h"
#include "menus/main_menu.h"
#include "persistence/journal.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "platform/data_paths.h"
#include "platform/files.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// The active screen buffer as the console shows it.
WORD attributeAt(HANDLE screen, int x, int y) {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(screen, &attribute, 1, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)},
                               &read);
    return attribute;
}

std::wstring textAt(HANDLE screen, int x, int y, int length) {
    std::wstring text(static_cast<std::size_t>(length), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(length),
                                COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}, &read);
    return text;
}

TEST(WindowsConsole, TheMainMenuInItsColours) {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
        GTEST_SKIP() << "no console here; the end-to-end run starts this test in one";
    // The language files lie in the build folder, the one above this test.
    const fs::path build = fs::path(executablePath()).parent_path().parent_path();
    setGameDataFolders({build.string()});
    startTerminalConsole();
    TextTable text{};
    loadLanguagefile(text, "English");
    // Down to Exit and Enter: the menu is drawn for each key.
    consoleTypeAhead("sss\r");
    bool mode_ = true, exit = false, menuRunning = true;
    std::string worldName, language = "English";
    int viewDistance = 6;
    mainMenu(mode_, text, worldName, exit, language, menuRunning, viewDistance);
    flushConsole();
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(active, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(exit);
    EXPECT_EQ(textAt(active, 19, 0, 8), L"Vorndale");
    EXPECT_EQ(attributeAt(active, 19, 0), 0x0B) << "title: light cyan on black";
    EXPECT_EQ(textAt(active, 9, 8, 8), L"> Exit <");
    EXPECT_EQ(attributeAt(active, 9, 8), 0x03) << "the highlighted choice";
    EXPECT_EQ(attributeAt(active, 11, 2), 0x01) << "the other choices";
    CloseHandle(active);
    stopConsole();
    // That the player's own buffer comes back untouched needs a real Windows
    // console: Wine's console on a terminal has one screen for all buffers.
}

INPUT_RECORD keyRecord(WORD virtualKey, WCHAR ch) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = ch;
    return record;
}

TEST(WindowsConsole, KeysArriveAsGetchGivesThemAndAResizeRepaints) {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
        GTEST_SKIP() << "no console here; the end-to-end run starts this test in one";
    startTerminalConsole();
    setConsoleAttribute(0x0B);
    std::cout << "repaint me";
    flushConsole();
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(active, INVALID_HANDLE_VALUE);
    ASSERT_EQ(textAt(active, 0, 0, 10), L"repaint me");
    // Something scribbles over the buffer; then the window's size changes.
    DWORD written = 0;
    FillConsoleOutputCharacterW(active, L'#', 10, COORD{0, 0}, &written);
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resize.Event.WindowBufferSizeEvent.dwSize = COORD{100, 45};
    // Escape as Wine reports it (no character), an arrow, a Polish letter, Enter.
    const INPUT_RECORD records[] = {resize, keyRecord(VK_ESCAPE, 0), keyRecord(VK_UP, 0), keyRecord(0, L'ł'),
                                    keyRecord(VK_RETURN, L'\r')};
    ASSERT_TRUE(WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records, 5, &written));
    std::vector<int> keys;
    for (int i = 0; i < 6; ++i) keys.push_back(readKey());
    EXPECT_EQ(keys, (std::vector<int>{27, 224, 72, 0xC5, 0x82, 13}));
    EXPECT_EQ(textAt(active, 0, 0, 10), L"repaint me") << "the resize drew the screen again";
    CloseHandle(active);
    stopConsole();
}

// In a console window of its own (wineconsole on a display, or Windows),
// where the font and window calls take effect.
bool consoleWindowWithAFont() {
    CONSOLE_FONT_INFOEX font{};
    font.cbSize = sizeof font;
    DWORD mode = 0;
    return GetConsoleWindow() && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetCurrentConsoleFontEx(GetStdHandle(STD_OUTPUT_HANDLE), FALSE, &font) && font.dwFontSize.Y > 0;
}

struct ConsoleLook {
    CONSOLE_FONT_INFOEX font{};
    CONSOLE_CURSOR_INFO cursor{};
    RECT window{};
    COORD buffer{};
    COORD shown{};
};

ConsoleLook lookAtTheConsole() {
    ConsoleLook look;
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    look.font.cbSize = sizeof look.font;
    GetCurrentConsoleFontEx(active, FALSE, &look.font);
    GetConsoleCursorInfo(active, &look.cursor);
    GetWindowRect(GetConsoleWindow(), &look.window);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(active, &info);
    look.buffer = info.dwSize;
    look.shown = COORD{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    CloseHandle(active);
    return look;
}

std::string describe(const ConsoleLook& look) {
    std::ostringstream text;
    // The face's name is ASCII in every console font the tests meet.
    std::string face;
    for (const wchar_t* ch = look.font.FaceName; *ch && ch < look.font.FaceName + LF_FACESIZE; ++ch)
        face += *ch < 128 ? static_cast<char>(*ch) : '?';
    text << "font " << look.font.dwFontSize.X << "x" << look.font.dwFontSize.Y << " " << face << ", cursor "
         << look.cursor.dwSize << (look.cursor.bVisible ? " shown" : " hidden") << ", window "
         << look.window.left << "," << look.window.top << " " << look.window.right - look.window.left << "x"
         << look.window.bottom - look.window.top << ", buffer " << look.buffer.X << "x" << look.buffer.Y
         << ", shown " << look.shown.X << "x" << look.shown.Y;
    return text.str();
}

TEST(WindowsConsoleRecords, OnlyTheFontsHeightChangesAndTheCursorIsTheGamesOwn) {
    CONSOLE_FONT_INFOEX raster{};
    raster.cbSize = sizeof raster;
    raster.nFont = 3;
    raster.dwFontSize = COORD{12, 16};
    raster.FontFamily = FF_MODERN;
    raster.FontWeight = FW_BOLD;
    wcscpy(raster.FaceName, L"Terminal");
    const CONSOLE_FONT_INFOEX tall = fontOfHeight(raster, 30);
    EXPECT_EQ(tall.cbSize, 84u) << "the record's size, as the call requires";
    EXPECT_EQ(tall.dwFontSize.Y, 30);
    EXPECT_EQ(tall.dwFontSize.X, 12) << "a width fixed on its own is kept";
    EXPECT_EQ(tall.nFont, 3u);
    EXPECT_EQ(tall.FontFamily, static_cast<UINT>(FF_MODERN));
    EXPECT_EQ(tall.FontWeight, static_cast<UINT>(FW_BOLD));
    EXPECT_EQ(std::wstring(tall.FaceName), L"Terminal");
    // Hidden, the cursor keeps its size; shown, a line of 15 %.
    for (const DWORD size : {DWORD{15}, DWORD{25}, DWORD{100}}) {
        EXPECT_EQ(gameCursor(false, size).dwSize, size);
        EXPECT_FALSE(gameCursor(false, size).bVisible);
        EXPECT_EQ(gameCursor(true, size).dwSize, 15u);
        EXPECT_TRUE(gameCursor(true, size).bVisible);
    }
}

TEST(WindowsConsoleWindow, FontThenWindowTheBufferFollowsAndTheCursorSizes) {
    if (!consoleWindowWithAFont()) GTEST_SKIP() << "no console window with a font here";
    const ConsoleLook before = lookAtTheConsole();
    startTerminalConsole();
    SetConsoleFontSize(30);
    SetConsolePosition(600, 0, 680, 1050);
    hideConsoleCursor();
    setConsoleAttribute(0x0B);
    std::cout << "Vorndale";
    flushConsole();
    const ConsoleLook play = lookAtTheConsole();
    SetConsoleFontSize(10);
    SetConsolePosition(600, 0, 680, 1050);
    flushConsole();
    const ConsoleLook small = lookAtTheConsole();
    SetConsoleFontSize(30);
    SetConsolePosition(600, 0, 680, 1050);
    showConsoleCursor();
    flushConsole();
    const ConsoleLook after = lookAtTheConsole();
    stopConsole();
    // In the test's report, for whoever looks at a failure.
    RecordProperty("before", describe(before));
    RecordProperty("play", describe(play));
    RecordProperty("small", describe(small));
    RecordProperty("after", describe(after));
    for (const ConsoleLook* look : {&play, &small, &after}) {
        EXPECT_EQ(look->window.left, 600) << describe(*look);
        EXPECT_EQ(look->window.top, 0) << describe(*look);
        EXPECT_NEAR(look->window.right - look->window.left, 680, 40) << describe(*look);
        EXPECT_NEAR(look->window.bottom - look->window.top, 1050, 40) << describe(*look);
        EXPECT_EQ(look->buffer.X, look->shown.X) << "no scroll bars: " << describe(*look);
        EXPECT_EQ(look->buffer.Y, look->shown.Y) << "no scroll bars: " << describe(*look);
        // The face stays: only the height is asked for (the width a console
        // derives from a scalable face; the record sent keeps the width read).
        EXPECT_EQ(std::wstring(look->font.FaceName), std::wstring(before.font.FaceName));
    }
    EXPECT_EQ(after.font.dwFontSize.X, play.font.dwFontSize.X) << "the play font comes back whole";
    EXPECT_EQ(play.font.dwFontSize.Y, 30);
    EXPECT_EQ(small.font.dwFontSize.Y, 10);
    EXPECT_EQ(after.font.dwFontSize.Y, 30);
    EXPECT_GT(small.shown.Y, 2 * play.shown.Y) << "the small font shows more rows in the same window";
    EXPECT_FALSE(play.cursor.bVisible);
    EXPECT_EQ(after.cursor.dwSize, 15u);
    EXPECT_TRUE(after.cursor.bVisible);
}

// With a screen reader (NVDA reads the console's line at its caret): after a
// key of play the caret stands, shown, on the row of words under the frame.
TEST(WindowsConsoleWindow, AScreenReaderFindsTheCaretOnTheRowOfWords) {
    if (!consoleWindowWithAFont()) GTEST_SKIP() << "no console window with a font here";
    const fs::path build = fs::path(executablePath()).parent_path().parent_path();
    setGameDataFolders({build.string()});
    startTerminalConsole();
    useScreenReader(true);
    SetConsoleFontSize(30);
    SetConsolePosition(600, 0, 680, 1050);
    // Air over stone from row 200 down; the player on it at column 10.
    World world = allocateWorld(20);
    for (int x = 0; x < 20; ++x)
        for (int y = 200; y < Ysize; ++y) world.map()[x][y] = 1;
    TextTable text{};
    loadLanguagefile(text, "English");
    InventorySlots inventory{};
    inventory.fill(InventorySlot{"air", 0, 0, true, 7, "  "});
    int PosX = 10;
    int PosY = 199;
    bool running = true;
    bool drawInventory = false;
    bool reScreen = true;
    int chosenSlot = 0;
    int wasdmode = 0;
    const auto frame = [&] {
        draw(world.map(), text, PosX, PosY, 6, 20, "Vorndale Beta 1.2.2", drawInventory, chosenSlot,
             inventory, static_cast<std::int16_t>(wasdmode), reScreen, world.biomes());
        narrate(playNarration(world.map(), text, PosX, PosY, 20, wasdmode, inventory, chosenSlot));
    };
    frame();
    // A key of play: d walks right.
    consoleTypeAhead("d");
    int mineSpeed = 5000;
    Move(world.map(), text, PosX, PosY, running, mineSpeed, 6, 20, "Vorndale Beta 1.2.2", drawInventory,
         chosenSlot, inventory, wasdmode, reScreen, world.biomes());
    frame();
    flushConsole();
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(active, &info);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(active, &cursor);
    const std::wstring words = textAt(active, 0, 26, 30);
    CloseHandle(active);
    useScreenReader(false);
    stopConsole();
    // View distance 6: 25 rows of frame at its tallest, the saving
    // warning's row, then the words.
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, 26);
    EXPECT_TRUE(cursor.bVisible);
    EXPECT_EQ(words.substr(0, 26), L"X: 11 Y: 199. Walking mode") << "a step right of column 10";
}

// Windows ends the program as soon as the handler of a close, logoff or
// shutdown returns: the handler asks the game to end, as a signal does, and
// then waits until the game says it has saved its world and is done.
TEST(WindowsConsoleEvents, ClosingTheWindowEndsPlayAndIsAnsweredOnlyOnceTheWorldIsSaved) {
    for (const DWORD event :
         {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
        SCOPED_TRACE(event);
        startTerminalConsole();
        std::atomic<bool> answered{false};
        std::thread windows([&] {
            answerConsoleControlEvent(event);
            answered = true;
        });
        for (int look = 0; look < 200 && !terminationRequested(); ++look) {
            Sleep(10);
            checkForTermination();
        }
        EXPECT_TRUE(terminationRequested()) << "the game is asked to end";
        EXPECT_EQ(terminationExitStatus(), event == CTRL_CLOSE_EVENT ? 129 : 143);
        // The leaving save takes its time; Windows must not end the game meanwhile.
        Sleep(300);
        EXPECT_FALSE(answered) << "answered before the world was saved";
        stopConsole();
        consoleFinished();
        windows.join();
        EXPECT_TRUE(answered);
    }
}

} // namespace
