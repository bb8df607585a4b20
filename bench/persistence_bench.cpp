// Saving and loading a generated world, each beside its baseline measured in
// the same run:
// - save: reading every grid cell once, plus writing the file's bytes raw
//   (temporary file, fsync, rename);
// - load: reading the file's bytes, plus writing every cell of a freshly
//   allocated grid once (its pages faulted in as it goes);
// - load into a grid whose pages are in place: the same, into that grid.
// And the peak memory of each, in a child process, beside the grid's own
// 600 bytes a column. 100,000 columns always; 1,000,000 only when asked for
// with VORNDALE_BENCH_MILLION=1 (it needs about 1.3 GB and a minute).
#include "bench_support.h"
#include "persistence/load_world.h"
#include "persistence/save_world.h"
#include "platform/files.h"
#include "virtual_console.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Reads a file through a 1 MiB buffer, as the loader does; returns its size.
std::size_t streamFile(const std::string& path) {
    std::vector<char> buffer(std::size_t{1} << 20);
    const int fd = open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(got);
    close(fd);
    return total;
}

struct Settings {
    int wasdmode = 0;
    int chosenSlot = 0;
    int mineSpeed = 5000;
    std::uint32_t seed = 5;
};

bool save(BenchWorld& w, const TextTable& text, int width, Settings& s) {
    return saveWorld(w.world.map(), text, "bench", width, w.PosX, w.PosY, w.inventory, w.loadMap, w.reScreen,
                     "Saves/bench.txtsave", s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed, w.world.biomes())
        .ok();
}

bool load(World& world, BenchWorld& w, const TextTable& text, int width, Settings& s) {
    return LoadResult::Loaded == loadWorld(world.map(), text, w.PosX, w.PosY, width, "Saves/bench.txtsave",
                                           w.inventory, w.loadMap, w.reScreen, s.wasdmode, s.seed,
                                           s.chosenSlot, s.mineSpeed, world.biomes());
}

void saveAndLoad(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const TextTable text = benchText();
    VirtualConsole console;
    BenchWorld w = generateBenchWorld(text, width, 5);
    Settings settings;
    double saveSeconds = 0, loadSeconds = 0, saveBaseline = 0, loadBaseline = 0;
    double touchedLoadSeconds = 0, touchedBaseline = 0;
    std::size_t fileBytes = 0;
    // Both sides take memory the system has handed out before.
    touchMemoryOnce(width);
    for (auto _ : state) {
        auto start = BenchClock::now();
        if (!save(w, text, width, settings)) state.SkipWithError("the save failed");
        saveSeconds += secondsSince(start);

        // Save baseline: every cell read once, then the same bytes written raw.
        const std::string bytes = readAll("Saves/bench.txtsave");
        fileBytes = bytes.size();
        start = BenchClock::now();
        long long sum = 0;
        for (const BlockId cell : w.world.cells) sum += cell;
        benchmark::DoNotOptimize(sum);
        std::string error;
        replaceFileAtomically("Saves/raw.txtsave", bytes, error);
        saveBaseline += secondsSince(start);

        start = BenchClock::now();
        {
            World loaded = allocateWorld(width);
            if (!load(loaded, w, text, width, settings)) state.SkipWithError("the load failed");
            loadSeconds += secondsSince(start);
            if (loaded.cells != w.world.cells) state.SkipWithError("the loaded world differs");
        }

        // Load baseline: the file's bytes read, then every cell of a fresh grid written once.
        start = BenchClock::now();
        benchmark::DoNotOptimize(streamFile("Saves/raw.txtsave"));
        {
            World fresh = allocateWorld(width);
            BlockId value = 0;
            for (BlockId& cell : fresh.cells) cell = value++;
            benchmark::DoNotOptimize(fresh.cells.data());
            loadBaseline += secondsSince(start);
        }

        // The same two into a grid whose pages are in place already.
        World touched = allocateWorld(width);
        std::fill(touched.cells.begin(), touched.cells.end(), BlockId{1});
        start = BenchClock::now();
        if (!load(touched, w, text, width, settings)) state.SkipWithError("the load failed");
        touchedLoadSeconds += secondsSince(start);
        start = BenchClock::now();
        benchmark::DoNotOptimize(streamFile("Saves/raw.txtsave"));
        {
            BlockId value = 0;
            for (BlockId& cell : touched.cells) cell = value++;
            benchmark::DoNotOptimize(touched.cells.data());
        }
        touchedBaseline += secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["save_ms"] = saveSeconds / runs * 1e3;
    state.counters["load_ms"] = loadSeconds / runs * 1e3;
    state.counters["save_ratio"] = saveSeconds / saveBaseline;
    state.counters["load_ratio"] = loadSeconds / loadBaseline;
    state.counters["load_touched_ms"] = touchedLoadSeconds / runs * 1e3;
    state.counters["load_touched_ratio"] = touchedLoadSeconds / touchedBaseline;

    // Peak memory beside the grid, each in a fresh child.
    const double grid = 600.0 * width;
    const long empty = childPeakBytes([] {});
    const long saving = childPeakBytes([&] {
        BenchWorld copy{allocateWorld(width)};
        copy.world.cells = w.world.cells;
        VirtualConsole quiet;
        save(copy, text, width, settings);
    });
    const long loading = childPeakBytes([&] {
        World loaded = allocateWorld(width);
        BenchWorld other{allocateWorld(3)};
        VirtualConsole quiet;
        load(loaded, other, text, width, settings);
    });
    state.counters["save_memory_ratio"] = static_cast<double>(saving - empty) / grid;
    state.counters["load_memory_ratio"] = static_cast<double>(loading - empty) / grid;
}

// 1,000,000 columns only when asked for.
const auto* const registered = [] {
    auto* bench = benchmark::RegisterBenchmark("saveAndLoad", saveAndLoad)->ArgName("width")->Arg(100000);
    if (millionColumnsAsked()) bench->Arg(1000000);
    return bench->Unit(benchmark::kMillisecond)->Iterations(3);
}();

} // namespace

BENCHMARK_MAIN();
