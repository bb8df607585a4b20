// One frame of play: draw plus flush through ncurses, beside writing the same
// frame's characters and attributes into a plain buffer; and the bytes sent
// per step while walking along the surface, beside a naive full repaint.
#include "bench_support.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "interaction/movement.h"

#include <benchmark/benchmark.h>

namespace {

// The baseline: the frame's cells as attribute and glyph bytes in a buffer.
std::size_t frameIntoBuffer(std::string& buffer, Map map, int PosX, int PosY, int viewDistance, int Xsize) {
    buffer.clear();
    for (int y = PosY - viewDistance; y <= PosY + viewDistance; ++y) {
        // The view reaches two columns further to each side than up and down: a distance of 6
        // gives 17 columns by 13 rows, 221 cells.
        for (int x = PosX - viewDistance - 2; x <= PosX + viewDistance + 2; ++x) {
            // The range test guards the map lookup on the next line: a cell beyond the world's
            // edge counts as block 0, so the frame keeps its full size there.
            const bool inside = x >= 0 && y >= 0 && x < Xsize && y < Ysize;
            const BlockInfo& info = blockInfo(inside ? map[x][y] : 0);
            buffer += static_cast<char>(info.attribute & 0xFF);
            buffer += info.glyph ? info.glyph : "";
        }
        buffer += '\n';
    }
    return buffer.size();
}

void drawAndFlush(benchmark::State& state) {
    const int viewDistance = static_cast<int>(state.range(0));
    const TextTable text = benchText();
    FileTerminal terminal(200, 100);
    BenchWorld w = generateBenchWorld(text, 2000, 21);
    bool drawInventory = false;
    bool reScreen = true;
    std::string buffer;
    double drawSeconds = 0;
    double baselineSeconds = 0;
    int column = w.PosX;
    for (auto _ : state) {
        // Alternate between two columns so every flush has something to send.
        column = column == w.PosX ? w.PosX + 1 : w.PosX;
        // Each side has its own clock readings, because the time the benchmark library reports for
        // an iteration covers both.
        auto start = BenchClock::now();
        draw(w.world.map(), text, column, w.PosY, viewDistance, 2000, "Vorndale Beta 1.2.2", drawInventory, 0,
             w.inventory, 0, reScreen, w.world.biomes());
        flushConsole();
        drawSeconds += secondsSince(start);
        start = BenchClock::now();
        // Handing the size to DoNotOptimize keeps the compiler from dropping the baseline, whose
        // result nothing else uses.
        benchmark::DoNotOptimize(frameIntoBuffer(buffer, w.world.map(), column, w.PosY, viewDistance, 2000));
        baselineSeconds += secondsSince(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = drawSeconds / frames * 1e6;
    state.counters["baseline_us"] = baselineSeconds / frames * 1e6;
    state.counters["ratio"] = drawSeconds / baselineSeconds;
}
BENCHMARK(drawAndFlush)->ArgName("view")->Arg(6)->Arg(29)->Unit(benchmark::kMicrosecond);

void walkFiftyColumns(benchmark::State& state) {
    const TextTable text = benchText();
    FileTerminal terminal(120, 50);
    std::size_t bytes = 0;
    std::size_t naive = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchWorld w = generateBenchWorld(text, 400, 5);
        w.PosX = 100;
        // Starting at row 0, the loop below goes down while the block underneath is 0, so the walk
        // begins on top of the first block that is not.
        w.PosY = 0;
        while (w.world.map()[w.PosX][w.PosY + 1] == 0) ++w.PosY;
        PlayLoop play{text, w, 400};
        play.drawFrame();
        state.ResumeTiming();
        for (int step = 0; step < 50; ++step) {
            // The first frame was drawn before this reading, so only what a step changes is
            // counted, not the first painting of the screen.
            const std::size_t before = terminal.bytesWritten();
            play.move('d');
            play.drawFrame();
            bytes += terminal.bytesWritten() - before;
            const ScreenModel& model = consoleModel();
            // The size is taken from the model the step has just drawn, so both totals describe
            // the same frames.
            naive += naiveRepaint(model, model.usedWidth, model.usedHeight).size();
            ++steps;
        }
    }
    // Five iterations of 50 steps make the divisor 250.
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / steps;
    state.counters["naive_bytes_per_step"] = static_cast<double>(naive) / steps;
    state.counters["ratio_to_naive"] = static_cast<double>(bytes) / static_cast<double>(naive);
}
BENCHMARK(walkFiftyColumns)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
