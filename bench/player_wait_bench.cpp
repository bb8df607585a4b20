// What a player waits for, from the key to the screen: the real game in a
// pseudo-terminal, timed from the key's bytes written to the bytes of the
// message that ends the wait read from its output (the stream is read as it
// comes; the screen is never polled, which would take a core from the game):
// - Enter on the width to the new world's first frame ("Walking mode");
// - Escape to "World saved.": with the new world's autosave still running,
//   once it has finished (both hold every key of play), and with a key
//   played after it (a full save);
// - Enter on the world list to "World loaded.";
// - Escape at once in the world just opened, where nothing changed.
// Each beside its floor, measured in the same run on the same files, on as
// many threads as the game takes here:
// - leaving: every cell of a grid of that width read on those threads while
//   the save file's bytes are written (a temporary file, sync_file_range as
//   it goes, fsync, rename), plus the Escape wait;
// - opening: the save file's bytes read while a fresh grid is written on
//   those threads.
//   build/bench/player_wait_bench [RUNS]
// 10,000 and 100,000 columns; 1,000,000 too with VORNDALE_BENCH_MILLION=1;
// only the widths VORNDALE_WAIT_WIDTHS lists, when it is set.
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"
#include "platform/memory.h"
#include "platform/processors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the terminal backend waits after an Escape to tell it from
// Alt and a letter: part of every leave, whatever is saved.
constexpr int escapeWaitMs = 25;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The game in a terminal of its own, 100 x 45.
class Game {
  public:
    Game(const fs::path& dataDirectory, const std::vector<std::string>& arguments) {
        winsize size{};
        size.ws_row = 45;
        size.ws_col = 100;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("VORNDALE_DATA_DIR", dataDirectory.c_str(), 1);
            std::vector<char*> argv;
            // A profiler or tracer to run the game under, for a look at
            // where the wait goes: VORNDALE_WAIT_WRAPPER="strace -f -tt -o trace".
            std::vector<std::string> wrapper;
            if (const char* words = std::getenv("VORNDALE_WAIT_WRAPPER")) {
                std::istringstream in(words);
                for (std::string word; in >> word;) wrapper.push_back(word);
            }
            for (std::string& word : wrapper) argv.push_back(word.data());
            std::string binary = VORNDALE_BINARY;
            argv.push_back(binary.data());
            std::vector<std::string> copies = arguments;
            for (std::string& argument : copies) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0) {
            // Asked to end first, so that a profiler it runs under can write
            // what it saw; killed if it does not.
            kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
                drain();
                usleep(10000);
            }
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Writes a key's bytes; the moment just before is when the wait starts.
    Clock::time_point send(const std::string& bytes) {
        const Clock::time_point now = Clock::now();
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("the game's terminal took no key");
        return now;
    }

    // Reads until `text` stands in the output after what was matched last;
    // the moment the bytes that complete it were read.
    Clock::time_point waitFor(const std::string& text,
                              int timeoutMs = std::getenv("VORNDALE_WAIT_TIMEOUT_MS")
                                                  ? std::atoi(std::getenv("VORNDALE_WAIT_TIMEOUT_MS"))
                                                  : 120000) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::size_t found = output_.find(text, matched_);
            if (found != std::string::npos) {
                matched_ = found + text.size();
                return lastRead_;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 && std::getenv("VORNDALE_WAIT_DUMP"))
                std::ofstream(std::getenv("VORNDALE_WAIT_DUMP"), std::ios::binary) << output_;
            if (left.count() <= 0)
                throw std::runtime_error(
                    "\"" + text + "\" did not come; the last it wrote: " +
                    output_.substr(output_.size() - std::min<std::size_t>(output_.size(), 300)));
            pollfd input{master_, POLLIN, 0};
            if (poll(&input, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[65536];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) throw std::runtime_error("the game's terminal closed before \"" + text + "\"");
            lastRead_ = Clock::now();
            output_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Reads what has come, without waiting.
    void drain() {
        for (;;) {
            pollfd input{master_, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0) return;
            char buffer[65536];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return;
            output_.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    std::size_t matched_ = 0;
    Clock::time_point lastRead_ = Clock::now();
};

// `work(share, from, to)` on each of `count` threads' shares of `cells`, the
// threads started now; joined by the caller. The floors take as many threads
// as the game's writer (gridEncoderThreads) and decoder (gridDecoderThreads)
// take on the processors this process may run on.
template <typename Work> std::vector<std::thread> onShares(int count, std::size_t cells, Work work) {
    const auto threads = static_cast<std::size_t>(count);
    std::vector<std::thread> started;
    for (std::size_t t = 0; t < threads; ++t)
        started.emplace_back([=] { work(t, cells * t / threads, cells * (t + 1) / threads); });
    return started;
}

// The floor of leaving: every cell of a grid of `columns` read once, on as
// many threads as the game may use (the writer's source), while the save
// file's bytes are written to a new file beside it, their pages handed to
// the disk as they go (sync_file_range, as the game does), then synced and
// renamed into place.
double saveBaseline(const fs::path& save, int columns) {
    std::ifstream in(save, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string bytes = contents.str();
    const std::size_t cells = static_cast<std::size_t>(columns) * 300;
    // The game's own grid memory, its pages in place as a played world's are.
    auto* grid = static_cast<std::int16_t*>(allocateGridMemory(cells * 2));
    for (std::size_t i = 0; i < cells; i += 2048) grid[i] = 1;
    const fs::path temporary = save.string() + ".baseline";
    std::vector<std::int64_t> sums(static_cast<std::size_t>(gridEncoderThreads()));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> readers = onShares(
        gridEncoderThreads(), cells, [grid, &sums](std::size_t share, std::size_t from, std::size_t to) {
            std::int64_t local = 0;
            for (std::size_t i = from; i < to; ++i) local += grid[i];
            sums[share] = local;
        });
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    constexpr std::size_t piece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + at, std::min(bytes.size() - at, piece));
        if (put <= 0) break;
        sync_file_range(fd, static_cast<off_t>(at), put, SYNC_FILE_RANGE_WRITE);
        at += static_cast<std::size_t>(put);
    }
    for (std::thread& reader : readers) reader.join();
    fsync(fd);
    close(fd);
    fs::rename(temporary, save.string() + ".baseline-done");
    const double ms = msBetween(start, Clock::now());
    fs::remove(save.string() + ".baseline-done");
    freeGridMemory(grid, cells * 2);
    volatile std::int64_t kept = 0;
    for (const std::int64_t sum : sums) kept = kept + sum;
    return ms;
}

// The floor of opening: the save file's bytes read, while every cell of a
// fresh grid is written once on as many threads as the game may use.
double loadBaseline(const fs::path& save, int columns) {
    const std::size_t cells = static_cast<std::size_t>(columns) * 300;
    const Clock::time_point start = Clock::now();
    // A fresh grid of the game's own memory, as a world opened is given.
    auto* grid = static_cast<std::int16_t*>(allocateGridMemory(cells * 2));
    std::vector<std::thread> writers =
        onShares(gridDecoderThreads(), cells, [grid](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) grid[i] = static_cast<std::int16_t>(i);
        });
    const int fd = open(save.c_str(), O_RDONLY);
    std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t total = 0;
    for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(got);
    close(fd);
    for (std::thread& writer : writers) writer.join();
    const double ms = msBetween(start, Clock::now());
    volatile std::size_t kept = total + static_cast<std::size_t>(grid[cells / 2]);
    (void)kept;
    freeGridMemory(grid, cells * 2);
    return ms;
}

// The new world's autosave is done: its file is in place and no temporary
// file of it is left.
void waitForAutosave(const fs::path& saves, const std::string& world) {
    for (int i = 0; i < 6000; ++i) {
        bool temporary = false;
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().extension() == ".tmp") temporary = true;
        // The dialog left an empty file at the name; the autosave fills it.
        const fs::path save = saves / (world + ".txtsave");
        if (!temporary && fs::exists(save) && fs::file_size(save) > 0) return;
        usleep(10000);
    }
    throw std::runtime_error("the autosave did not finish");
}

// The journal holds `entry`: the game has taken the key.
void waitForJournalEntry(const fs::path& journal, const std::string& entry) {
    for (int i = 0; i < 3000; ++i) {
        std::ifstream file(journal);
        std::ostringstream contents;
        contents << file.rdbuf();
        if (contents.str().find(entry) != std::string::npos) {
            usleep(100000);
            return;
        }
        usleep(10000);
    }
    throw std::runtime_error("the key did not reach the journal");
}

struct Times {
    double firstFrame = 0;
    double leave = 0;
    double open = 0;
    // Escape at once in the world just opened, in which nothing changed.
    double leaveUnchanged = 0;
    double leaveBaseline = 0;
    double openBaseline = 0;
};

enum class Leaving { AutosaveRunning, AutosaveFinished, KeyAfterAutosave };

const char* nameOf(Leaving leaving) {
    switch (leaving) {
    case Leaving::AutosaveRunning:
        return "autosave running";
    case Leaving::AutosaveFinished:
        return "autosave finished";
    case Leaving::KeyAfterAutosave:
        return "a key after it";
    }
    return "";
}

// One player's steps at `columns` columns: a new world, leaving it, and
// opening it again.
Times play(int columns, Leaving leaving) {
    const fs::path data = fs::temp_directory_path() / ("vorndale-wait-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    Times times;
    {
        Game game(data, {});
        game.waitFor("Settings");
        game.send("\r");
        game.waitFor("Name your world:");
        game.send("w\r");
        game.waitFor("Seed");
        game.send("5\r");
        game.waitFor("columns");
        game.send(std::to_string(columns));
        game.drain();
        Clock::time_point key = game.send("\r");
        times.firstFrame = msBetween(key, game.waitFor("Walking mode"));
        if (leaving != Leaving::AutosaveRunning) waitForAutosave(data / "Saves", "w");
        if (leaving == Leaving::KeyAfterAutosave) {
            // The next action mode: the autosave does not hold this key,
            // which is in the journal once the game has taken it.
            game.send("L");
            waitForJournalEntry(data / "Saves" / "w.journal", "k 76");
            game.drain();
        }
        game.drain();
        key = game.send("\x1b");
        times.leave = msBetween(key, game.waitFor("World saved."));
        game.waitFor("Settings");
        game.send("\r");
        game.waitFor("-w-");
        game.drain();
        key = game.send("\r");
        times.open = msBetween(key, game.waitFor("World loaded."));
        // Play again (in the mode the world was left in).
        game.waitFor("Vorndale Beta");
        usleep(200000);
        game.drain();
        key = game.send("\x1b");
        times.leaveUnchanged = msBetween(key, game.waitFor("World saved."));
    }
    const fs::path save = data / "Saves" / "w.txtsave";
    // The floor: the least of three, as the machine allows at its best.
    times.leaveBaseline =
        std::min({saveBaseline(save, columns), saveBaseline(save, columns), saveBaseline(save, columns)});
    times.openBaseline =
        std::min({loadBaseline(save, columns), loadBaseline(save, columns), loadBaseline(save, columns)});
    fs::remove_all(data);
    return times;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<int> widths = {10000, 100000};
    const char* million = std::getenv("VORNDALE_BENCH_MILLION");
    if (million && std::string(million) == "1") widths.push_back(1000000);
    // Other widths, for a closer look: VORNDALE_WAIT_WIDTHS="100000 300000".
    if (const char* chosen = std::getenv("VORNDALE_WAIT_WIDTHS")) {
        widths.clear();
        std::istringstream in(chosen);
        for (int width = 0; in >> width;) widths.push_back(width);
    }
    // The floors read and write on the threads the game takes here.
    std::printf("processors %d, floor threads %d (leave) and %d (open); the leave's floor adds the Escape "
                "wait (%d ms)\n",
                processorsAvailable(), gridEncoderThreads(), gridDecoderThreads(), escapeWaitMs);
    std::printf(
        "| columns | leaving | first frame | leave | leave floor + Escape | leave / floor | open | open "
        "floor | open / floor | leave unchanged |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const int columns : widths) {
        for (const Leaving leaving :
             {Leaving::KeyAfterAutosave, Leaving::AutosaveRunning, Leaving::AutosaveFinished}) {
            for (int run = 0; run < runs; ++run) {
                try {
                    const Times t = play(columns, leaving);
                    const double leaveFloor = t.leaveBaseline + escapeWaitMs;
                    std::printf(
                        "| %d | %s | %.0f ms | %.0f ms | %.0f ms | %.2f | %.0f ms | %.0f ms | %.2f | %.0f ms "
                        "|\n",
                        columns, nameOf(leaving), t.firstFrame, t.leave, leaveFloor, t.leave / leaveFloor,
                        t.open, t.openBaseline, t.open / t.openBaseline, t.leaveUnchanged);
                    std::fflush(stdout);
                } catch (const std::exception& error) {
                    std::printf("| %d | %s | %s |\n", columns, nameOf(leaving), error.what());
                    return 1;
                }
            }
        }
    }
    return 0;
}
