// generateWorld beside a loop that takes the same number of draws and writes
// the same number of cells; and its peak memory beside the grid's own 600
// bytes a column.
#include "bench_support.h"
#include "core/random.h"
#include "virtual_console.h"

#include <benchmark/benchmark.h>

namespace {

// Draws as many numbers and writes as many cells as generation does.
void baselineWork(Map map, int width, std::uint64_t draws) {
    game::srand(1);
    std::uint64_t taken = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < Ysize; ++y) {
            int value = 0;
            if (taken < draws) {
                value = game::rand() % 500;
                ++taken;
            }
            map[x][y] = static_cast<BlockId>(value);
        }
    }
    for (; taken < draws; ++taken) benchmark::DoNotOptimize(game::rand());
}

// The peak resident memory of a child that runs `work`, in bytes.
void generation(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const TextTable text = benchText();
    VirtualConsole console;
    double generateSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        World world = allocateWorld(width);
        BenchWorld w{std::move(world)};
        const std::uint64_t drawsBefore = game::drawCount();
        auto start = BenchClock::now();
        generateWorld(w.world.map(), text, 77, w.PosX, w.PosY, width, w.inventory, w.loadMap, w.reScreen,
                      w.world.biomes());
        generateSeconds += secondsSince(start);
        const std::uint64_t draws = game::drawCount() - drawsBefore;
        World other = allocateWorld(width);
        start = BenchClock::now();
        baselineWork(other.map(), width, draws);
        baselineSeconds += secondsSince(start);
        state.counters["draws"] = static_cast<double>(draws);
    }
    state.counters["ratio"] = generateSeconds / baselineSeconds;

    const long empty = childPeakBytes([] {});
    const long generated = childPeakBytes([&] {
        BenchWorld w{allocateWorld(width)};
        generateWorld(w.world.map(), text, 77, w.PosX, w.PosY, width, w.inventory, w.loadMap, w.reScreen,
                      w.world.biomes());
    });
    state.counters["peak_MB"] = static_cast<double>(generated - empty) / 1e6;
    state.counters["grid_MB"] = 600.0 * width / 1e6;
    state.counters["memory_ratio"] = static_cast<double>(generated - empty) / (600.0 * width);
}

// 1,000,000 columns only when asked for with VORNDALE_BENCH_MILLION=1.
const auto* const registered = [] {
    auto* bench =
        benchmark::RegisterBenchmark("generation", generation)->ArgName("width")->Arg(10000)->Arg(100000);
    if (millionColumnsAsked()) bench->Arg(1000000);
    return bench->Unit(benchmark::kMillisecond)->Iterations(3);
}();

} // namespace

BENCHMARK_MAIN();
