// What the journal of keys costs a key of play: the world loop's work for a
// key (a frame drawn and flushed through ncurses, then Move) with the key
// recorded in the world's journal before it acts, against the same work
// without a journal, measured in turns in one run. The world is 1,000,000
// columns wide with VORNDALE_BENCH_MILLION=1, 10,000 otherwise. Sleeps (the
// frame's 10 ms, the mining bar's steps) are waits, not work: the terminal
// here does not wait.
#include "bench_support.h"
#include "console/world_view.h"
#include "interaction/movement.h"
#include "persistence/journal.h"

#include <benchmark/benchmark.h>

namespace {

// The ncurses terminal into a file, whose sleeps return at once.
class NoWaitTerminal : public ConsoleBackend {
  public:
    explicit NoWaitTerminal(std::unique_ptr<ConsoleBackend> terminal) : terminal_(std::move(terminal)) {}
    void present(const ScreenModel& model, int fontSize) override { terminal_->present(model, fontSize); }
    bool readKey(std::vector<unsigned char>& bytes) override { return terminal_->readKey(bytes); }
    void sleep(int) override {}
    int terminalRows() override { return terminal_->terminalRows(); }
    int terminalColumns() override { return terminal_->terminalColumns(); }

  private:
    std::unique_ptr<ConsoleBackend> terminal_;
};

// Keys that leave the world as they found it, so every round is alike:
// walking one step right and back on the sand where the player starts;
// mining the stone to the left in a hollow deep down and putting it back
// from building mode.
const std::string walking = "da";
const std::string mining = "LaLaKK";

void keysWithAndWithoutJournal(benchmark::State& state, const std::string& keys) {
    const int width = millionColumnsAsked() ? 1000000 : 10000;
    const TextTable text = benchText();
    setenv("COLUMNS", "100", 1);
    setenv("LINES", "40", 1);
    startConsole(std::make_unique<NoWaitTerminal>(
        makeCursesBackend("xterm-256color", std::tmpfile(), std::fopen("/dev/null", "r"), false)));
    BenchWorld w = generateBenchWorld(text, width, 42);
    if (keys == mining) {
        w.PosY = 200;
        w.world.map()[w.PosX][w.PosY] = 0;
    }
    PlayLoop play{text, w, width};
    Journal journal;
    JournalBase base;
    journal.start("Vorndale Beta 1.2.2", "bench", base);
    double withSeconds = 0;
    double withoutSeconds = 0;
    std::size_t rounds = 0;
    for (auto _ : state) {
        // In turns, so that whatever the machine does meanwhile falls on both.
        auto start = BenchClock::now();
        for (const char key : keys) play.key(key);
        withoutSeconds += secondsSince(start);
        setInputRecorder(&journal);
        start = BenchClock::now();
        for (const char key : keys) {
            play.key(key);
            journal.keyDone();
        }
        withSeconds += secondsSince(start);
        setInputRecorder(nullptr);
        // What an autosave does now and then: the journal starts again.
        if (++rounds % 1000 == 0) journal.start("Vorndale Beta 1.2.2", "bench", base);
    }
    journal.finish();
    stopConsole();
    const double keyCount = static_cast<double>(rounds * keys.size());
    state.counters["us_per_key"] = withoutSeconds / keyCount * 1e6;
    state.counters["journal_us_per_key"] = (withSeconds - withoutSeconds) / keyCount * 1e6;
    state.counters["ratio"] = withSeconds / withoutSeconds;
}

void walkingKeys(benchmark::State& state) {
    keysWithAndWithoutJournal(state, walking);
}
BENCHMARK(walkingKeys)->Unit(benchmark::kMicrosecond)->MinTime(3);

void miningKeys(benchmark::State& state) {
    keysWithAndWithoutJournal(state, mining);
}
BENCHMARK(miningKeys)->Unit(benchmark::kMicrosecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
