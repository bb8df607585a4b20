// What showing progress costs: generating, saving and loading a world of
// 100,000 columns with an ncurses terminal attached (its output going to a
// file), beside the same work with the output discarded, in the same run.
// Pauses are skipped on both sides so that only the work and the flushes count.
#include "bench_support.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int width = 100000;

// Shows the model on `inner` (or nowhere), reads no keys, waits for nothing.
class NoPauseBackend : public ConsoleBackend {
  public:
    explicit NoPauseBackend(std::unique_ptr<ConsoleBackend> inner) : inner_(std::move(inner)) {}
    void present(const ScreenModel& model, int fontSize) override {
        ++presents;
        const auto start = BenchClock::now();
        if (inner_) inner_->present(model, fontSize);
        presentSeconds += secondsSince(start);
    }
    bool readKey(std::vector<unsigned char>&) override { return false; }
    void sleep(int) override {}
    void restoreTerminal() override {
        if (inner_) inner_->restoreTerminal();
    }
    static inline int presents = 0;
    static inline double presentSeconds = 0;

  private:
    std::unique_ptr<ConsoleBackend> inner_;
};

struct Timings {
    double generate = 0;
    double save = 0;
    double load = 0;
};

// One generation, save and load on a console that shows to `terminal` when
// it is given, else to nothing.
void runOnce(const TextTable& text, std::FILE* terminal, std::FILE* keys, Timings& timings) {
    startConsole(std::make_unique<NoPauseBackend>(
        terminal ? makeCursesBackend("xterm-256color", terminal, keys, false) : nullptr));
    BenchWorld w{allocateWorld(width)};
    w.reScreen = true;
    auto start = BenchClock::now();
    generateWorld(w.world.map(), text, 77, w.PosX, w.PosY, width, w.inventory, w.loadMap, w.reScreen,
                  w.world.biomes());
    timings.generate += secondsSince(start);
    int wasdmode = 0, chosenSlot = 0, mineSpeed = 5000;
    std::uint32_t seed = 77;
    w.reScreen = true;
    start = BenchClock::now();
    saveWorld(w.world.map(), text, "progress", width, w.PosX, w.PosY, w.inventory, w.loadMap, w.reScreen,
              "Saves/progress.txtsave", wasdmode, seed, chosenSlot, mineSpeed, w.world.biomes());
    timings.save += secondsSince(start);
    World loaded = allocateWorld(width);
    w.reScreen = true;
    start = BenchClock::now();
    loadWorld(loaded.map(), text, w.PosX, w.PosY, width, "Saves/progress.txtsave", w.inventory, w.loadMap,
              w.reScreen, wasdmode, seed, chosenSlot, mineSpeed, loaded.biomes());
    timings.load += secondsSince(start);
    stopConsole();
}

void progressFlushes(benchmark::State& state) {
    const TextTable text = benchText();
    setenv("COLUMNS", "80", 1);
    setenv("LINES", "30", 1);
    std::FILE* terminal = std::tmpfile();
    std::FILE* keys = std::fopen("/dev/null", "r");
    Timings attached;
    Timings discarded;
    double terminalSeconds = 0;
    int presents = 0;
    NoPauseBackend::presentSeconds = 0;
    for (auto _ : state) {
        // Alternate the two so that drift in the machine hits both alike.
        runOnce(text, nullptr, keys, discarded);
        NoPauseBackend::presents = 0;
        const double discardedPresents = NoPauseBackend::presentSeconds;
        runOnce(text, terminal, keys, attached);
        presents = NoPauseBackend::presents;
        terminalSeconds += NoPauseBackend::presentSeconds - discardedPresents;
    }
    std::fflush(terminal);
    state.counters["presents"] = presents;
    state.counters["terminal_kB"] = static_cast<double>(std::ftell(terminal)) / 1e3;
    // The time spent drawing on the terminal, as a share of all the work:
    // steadier than the ratios on a busy machine.
    state.counters["flush_share"] = terminalSeconds / (attached.generate + attached.save + attached.load);
    state.counters["generate_ratio"] = attached.generate / discarded.generate;
    state.counters["save_ratio"] = attached.save / discarded.save;
    state.counters["load_ratio"] = attached.load / discarded.load;
    std::fclose(terminal);
    std::fclose(keys);
}
BENCHMARK(progressFlushes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
