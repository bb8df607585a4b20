// Saving and loading a generated world of 100,000 columns, beside writing and
// reading the same bytes raw.
#include "bench_support.h"
#include "console/virtual_console.h"
#include "persistence/load_world.h"
#include "persistence/atomic_file.h"
#include "persistence/save_world.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

constexpr int width = 100000;

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void saveAndLoad(benchmark::State& state) {
    const TextTable text = benchText();
    VirtualConsole console;
    BenchWorld w = generateBenchWorld(text, width, 5);
    int wasdmode = 0, chosenSlot = 0, mineSpeed = 5000;
    std::uint32_t seed = 5;
    double saveSeconds = 0, loadSeconds = 0, rawWriteSeconds = 0, rawReadSeconds = 0;
    std::size_t fileBytes = 0;
    for (auto _ : state) {
        auto start = BenchClock::now();
        saveWorld(w.world.map(), text, "bench", width, w.PosX, w.PosY, w.inventory, w.loadMap, w.reScreen,
                  "Saves/bench.txtsave", wasdmode, seed, chosenSlot, mineSpeed, w.world.biomes());
        saveSeconds += secondsSince(start);

        World loaded = allocateWorld(width);
        start = BenchClock::now();
        loadWorld(loaded.map(), text, w.PosX, w.PosY, width, "Saves/bench.txtsave", w.inventory, w.loadMap,
                  w.reScreen, wasdmode, seed, chosenSlot, mineSpeed, loaded.biomes());
        loadSeconds += secondsSince(start);
        if (loaded.cells != w.world.cells) state.SkipWithError("the loaded world differs");

        const std::string bytes = readAll("Saves/bench.txtsave");
        fileBytes = bytes.size();
        start = BenchClock::now();
        std::string error;
        replaceFileAtomically("Saves/raw.txtsave", bytes, error);
        rawWriteSeconds += secondsSince(start);
        start = BenchClock::now();
        benchmark::DoNotOptimize(readAll("Saves/raw.txtsave"));
        rawReadSeconds += secondsSince(start);
    }
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["save_ms"] = saveSeconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["load_ms"] = loadSeconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["save_ratio"] = saveSeconds / rawWriteSeconds;
    state.counters["load_ratio"] = loadSeconds / rawReadSeconds;
}
BENCHMARK(saveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
