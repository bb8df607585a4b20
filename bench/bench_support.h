// Helpers shared by the benchmarks: a working directory with the game's data,
// a generated world, and a real ncurses terminal writing into a file.
#pragma once

#include "console/backends/curses.h"
#include "console/console.h"
#include "console/world_view.h"
#include "core/game_state.h"
#include "core/text_table.h"
#include "interaction/movement.h"
#include "worldgen/terrain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline void enterBenchDirectory() {
    namespace fs = std::filesystem;
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path dir = fs::temp_directory_path() / ("vorndale-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Saves");
    fs::copy(fs::path(VORNDALE_SOURCE_DIR) / "data/Languages", dir / "Languages",
             fs::copy_options::recursive);
    fs::copy(fs::path(VORNDALE_SOURCE_DIR) / "data/Structures", dir / "Structures",
             fs::copy_options::recursive);
    fs::current_path(dir);
}

inline TextTable benchText() {
    enterBenchDirectory();
    TextTable text{};
    loadLanguagefile(text, "English");
    return text;
}

// Memory touched once, untimed, and given back: on a virtual machine the
// first touch of memory the host has not backed yet costs several times
// more (600 MB took 650 ms instead of 135, and 1.5 s instead of 0.1 s on
// the 15-processor machine), and whichever side of a measure came first
// would pay it. After it both sides take memory the system has handed out
// before, as on a machine that has been running a while.
inline void touchMemoryOnce(int width, int grids = 4) {
    std::vector<World> warm;
    for (int grid = 0; grid < grids; ++grid) {
        warm.push_back(allocateWorld(width));
        std::fill(warm.back().cells.begin(), warm.back().cells.end(), BlockId{1});
    }
}

struct BenchWorld {
    World world;
    int PosX = 0;
    int PosY = 0;
    InventorySlots inventory{};
    LoadMap loadMap = initialLoadMap();
    bool reScreen = false;
};

// The world loop's state and its two steps, at view distance 6.
struct PlayLoop {
    const TextTable& text;
    BenchWorld& w;
    int width;
    bool running = true;
    int mineSpeed = 5000;
    bool drawInventory = false;
    int chosenSlot = 0;
    int wasdmode = 0;
    bool reScreen = true;

    // The frame, drawn and flushed.
    void drawFrame() {
        draw(w.world.map(), text, w.PosX, w.PosY, 6, width, "Vorndale Beta 1.2.2", drawInventory, chosenSlot,
             w.inventory, static_cast<std::int16_t>(wasdmode), reScreen, w.world.biomes());
        flushConsole();
    }
    // Move acting on `key`.
    void move(char key) {
        consoleTypeAhead(std::string(1, key));
        Move(w.world.map(), text, w.PosX, w.PosY, running, mineSpeed, 6, width, "Vorndale Beta 1.2.2",
             drawInventory, chosenSlot, w.inventory, wasdmode, reScreen, w.world.biomes());
    }
    // One pass of the world loop for `key`.
    void key(char key) {
        drawFrame();
        move(key);
    }
};

// Generation on whatever console is started.
inline BenchWorld generateBenchWorld(const TextTable& text, int width, std::uint32_t seed) {
    BenchWorld w{allocateWorld(width)};
    generateWorld(w.world.map(), text, seed, w.PosX, w.PosY, width, w.inventory, w.loadMap, w.reScreen,
                  w.world.biomes());
    return w;
}

// A console whose ncurses output lands in a temporary file of a terminal of
// the given size; bytesWritten() tells how much reached it.
struct FileTerminal {
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");

    FileTerminal(int columns, int rows) {
        setenv("COLUMNS", std::to_string(columns).c_str(), 1);
        setenv("LINES", std::to_string(rows).c_str(), 1);
        startConsole(makeCursesBackend("xterm-256color", out, in, false));
    }
    ~FileTerminal() {
        stopConsole();
        std::fclose(out);
        std::fclose(in);
    }
    std::size_t bytesWritten() const {
        std::fflush(out);
        struct stat status {};
        fstat(fileno(out), &status);
        return static_cast<std::size_t>(status.st_size);
    }
};

// The bytes of the simplest way to show a model: home the cursor, then for
// every cell one colour change and its character.
inline std::string naiveRepaint(const ScreenModel& model, int columns, int rows) {
    std::string bytes = "\x1b[H";
    for (int y = 0; y < rows && y < ScreenModel::height; ++y) {
        bytes += "\x1b[" + std::to_string(y + 1) + ";1H";
        for (int x = 0; x < columns && x < ScreenModel::width; ++x) {
            const ScreenCell& cell = model.at(x, y);
            bytes += "\x1b[38;5;" + std::to_string(cell.attribute & 15) + ";48;5;" +
                     std::to_string((cell.attribute >> 4) & 15) + "m";
            bytes += encodeUtf8(cell.ch);
        }
    }
    return bytes;
}

// The peak resident memory of a child process that runs `work`, in bytes.
// The parent's free heap is given back first: otherwise the child's peak
// depends on which of its allocations happen to land in pages the parent
// touched before (and counted as its own), by as much as 5 MB.
template <typename Work> long childPeakBytes(Work work) {
    malloc_trim(0);
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

// Whether the 1,000,000-column cases were asked for (VORNDALE_BENCH_MILLION=1):
// they need over a gigabyte and a minute, so they never run unasked.
inline bool millionColumnsAsked() {
    const char* million = std::getenv("VORNDALE_BENCH_MILLION");
    return million && std::string(million) == "1";
}

using BenchClock = std::chrono::steady_clock;
inline double secondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}
