// generateWorld beside its floor, a bare loop that takes the same number of
// draws of the same generator and writes every cell of a fresh grid; and its
// peak memory beside the grid's own 600 bytes a column. Each run's figures
// are kept: the least and the greatest are printed.
#include "bench_support.h"
#include "core/random.h"
#include "virtual_console.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The floor: as many draws of the same generator, inline as the game's
// are, spread over the columns as generation spreads them (most of them in
// the rows under 112, one a row), and every cell of the ground of a fresh
// grid written.
void floorWork(Map map, int width, std::uint64_t draws) {
    game::srand(1);
    // The ground begins at about row 100; the air above it is the fresh
    // grid's own.
    constexpr int ground = 100;
    const auto perColumn =
        static_cast<int>(std::min<std::uint64_t>(draws / static_cast<unsigned>(width), Ysize - ground));
    for (int x = 0; x < width; ++x) {
        BlockId* column = map[x];
        int y = ground;
        for (; y < Ysize - perColumn; ++y) column[y] = 1;
        for (; y < Ysize; ++y) column[y] = static_cast<BlockId>(game::rand() % 500);
    }
    for (std::uint64_t taken = static_cast<std::uint64_t>(perColumn) * static_cast<unsigned>(width);
         taken < draws; ++taken)
        benchmark::DoNotOptimize(game::rand());
    benchmark::DoNotOptimize(map[width / 2][Ysize / 2]);
}

// The peak resident memory of a child that runs `work`, in bytes.
void generation(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const TextTable text = benchText();
    VirtualConsole console;
    double generateSeconds = 0;
    double baselineSeconds = 0;
    // Each run's times and ratio, for their least and greatest.
    std::vector<double> generateRuns, floorRuns, ratios;
    // Both sides take memory the system has handed out before.
    touchMemoryOnce(width);
    for (auto _ : state) {
        World world = allocateWorld(width);
        BenchWorld w{std::move(world)};
        const std::uint64_t drawsBefore = game::drawCount();
        auto start = BenchClock::now();
        generateWorld(w.world.map(), text, 77, w.PosX, w.PosY, width, w.inventory, w.loadMap, w.reScreen,
                      w.world.biomes());
        const double generated = secondsSince(start);
        const std::uint64_t draws = game::drawCount() - drawsBefore;
        World other = allocateWorld(width);
        start = BenchClock::now();
        floorWork(other.map(), width, draws);
        const double floor = secondsSince(start);
        generateSeconds += generated;
        baselineSeconds += floor;
        generateRuns.push_back(generated * 1e3);
        floorRuns.push_back(floor * 1e3);
        ratios.push_back(generated / floor);
        state.counters["draws"] = static_cast<double>(draws);
    }
    state.counters["ratio"] = generateSeconds / baselineSeconds;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["ms_min"] = *std::min_element(generateRuns.begin(), generateRuns.end());
    state.counters["ms_max"] = *std::max_element(generateRuns.begin(), generateRuns.end());
    state.counters["floor_ms_min"] = *std::min_element(floorRuns.begin(), floorRuns.end());
    state.counters["floor_ms_max"] = *std::max_element(floorRuns.begin(), floorRuns.end());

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
