// What one flush of a play frame costs through ncurses, beside a naive full
// repaint with a colour change per cell.
#include "bench_support.h"
#include "console/world_view.h"

#include <benchmark/benchmark.h>

namespace {

// Times flushConsole alone for three kinds of difference between what the terminal shows and what
// the model holds. Each iteration prepares that difference with the timer paused, paints the frame
// into the model, then flushes. The bytes sent are the growth of the terminal's output file across
// the flush.
enum class Change { Nothing, OneColumnMove, ClearedScreen };

void flushFrame(benchmark::State& state) {
    const int viewDistance = static_cast<int>(state.range(0));
    const auto change = static_cast<Change>(state.range(1));
    const TextTable text = benchText();
    // Must precede the world: its constructor starts the console that generation runs on.
    FileTerminal terminal(200, 100);
    BenchWorld w = generateBenchWorld(text, 400, 11);
    bool drawInventory = false;
    int column = w.PosX;
    const auto paint = [&](bool reScreen) {
        draw(w.world.map(), text, column, w.PosY, viewDistance, 400, "Vorndale Beta 1.2.2", drawInventory, 0,
             w.inventory, 0, reScreen, w.world.biomes());
    };
    // The first full frame goes out here, unmeasured, so that iterations start from a screen
    // already shown.
    paint(true);
    flushConsole();
    std::size_t bytes = 0;
    double flushSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates between PosX and PosX + 1, so each frame differs from the last by one step
        // and the view never drifts.
        if (change == Change::OneColumnMove) column = column == w.PosX ? w.PosX + 1 : w.PosX;
        if (change == Change::ClearedScreen) {
            // The terminal shows an empty screen (a menu's clear reached it),
            // so the whole frame must be sent again.
            clearConsole();
            flushConsole();
        }
        paint(false);
        // bytesWritten() flushes the stdio buffer first, so bytes left from the clear are not
        // charged to this flush.
        const std::size_t before = terminal.bytesWritten();
        state.ResumeTiming();
        // A separate clock, since pausing and resuming adds its own cost to the library's time.
        const auto start = BenchClock::now();
        flushConsole();
        flushSeconds += secondsSince(start);
        state.PauseTiming();
        bytes += terminal.bytesWritten() - before;
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    const ScreenModel& model = consoleModel();
    const double naive = static_cast<double>(naiveRepaint(model, model.usedWidth, model.usedHeight).size());
    state.counters["bytes_per_flush"] = static_cast<double>(bytes) / frames;
    state.counters["naive_bytes"] = naive;
    // 500 bytes a flush against 20,000 naive gives 0.025.
    state.counters["ratio_to_naive"] = static_cast<double>(bytes) / frames / naive;
    state.counters["us_per_flush"] = flushSeconds / frames * 1e6;
}

// Two views times three changes give six runs; the order must match range(0) and range(1).
BENCHMARK(flushFrame)
    ->ArgNames({"view", "change"})
    ->ArgsProduct({{6, 29},
                   {static_cast<int>(Change::Nothing), static_cast<int>(Change::OneColumnMove),
                    static_cast<int>(Change::ClearedScreen)}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
