// How long play waits because of an autosave, beside the time of a full
// save of the same world measured in the same run. The autosave starts a
// snapshot and returns; the key after it writes a cell (the first write to
// a page the snapshot shares costs a copy) and looks for the result. The
// longest of these waits is the pause a player could feel. 100,000 columns
// always; 1,000,000 only when asked for with VORNDALE_BENCH_MILLION=1.
#include "bench_support.h"
#include "persistence/autosave.h"
#include "persistence/save_world.h"
#include "virtual_console.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

namespace {

std::string saveBenchWorld(BenchWorld& w, int width) {
    return saveWorldQuietly(w.world.map(), "bench", width, w.PosX, w.PosY, w.inventory, "Saves/bench.txtsave",
                            0, 5, 0, 5000, w.world.biomes());
}

void autosavePause(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const TextTable text = benchText();
    VirtualConsole console;
    BenchWorld w = generateBenchWorld(text, width, 5);
    double fullSave = 0;
    double longestPause = 0;
    double pauses = 0;
    int runs = 0;
    for (auto _ : state) {
        auto start = BenchClock::now();
        if (!saveBenchWorld(w, width).empty()) state.SkipWithError("the full save failed");
        fullSave += secondsSince(start);

        Autosave autosave;
        beginAutosaves(autosave, 1);
        const AutosaveWork work = [&](const std::function<void()>&) {
            return BackgroundResult{saveBenchWorld(w, width), {}};
        };
        // The autosave itself, then the next key: a cell changes and the
        // finished autosave is looked for.
        start = BenchClock::now();
        autosaveNow(autosave, work);
        w.world.map()[width / 2][150] = static_cast<BlockId>(w.world.map()[width / 2][150] ^ 1);
        autosaveTick(autosave, work);
        const double pause = secondsSince(start);
        w.world.map()[width / 2][150] = static_cast<BlockId>(w.world.map()[width / 2][150] ^ 1);
        longestPause = std::max(longestPause, pause);
        pauses += pause;
        ++runs;
        // Keys go on while it writes; wait for it before the next round.
        while (autosave.job.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            autosaveTick(autosave, work);
        }
        if (!autosave.failure.empty())
            state.SkipWithError(("the autosave failed: " + autosave.failure).c_str());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["full_save_ms"] = fullSave / iterations * 1e3;
    state.counters["mean_pause_ms"] = pauses / runs * 1e3;
    state.counters["longest_pause_ms"] = longestPause * 1e3;
    state.counters["pause_ratio"] = longestPause / (fullSave / iterations);
}

const auto* const registered = [] {
    auto* bench = benchmark::RegisterBenchmark("autosavePause", autosavePause)->ArgName("width")->Arg(100000);
    if (millionColumnsAsked()) bench->Arg(1000000);
    return bench->Unit(benchmark::kMillisecond)->Iterations(5);
}();

} // namespace

BENCHMARK_MAIN();
