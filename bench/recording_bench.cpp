// An hour of play's recording: its size, and the time to play it to its end
// (vorndale --replay FILE --to-save OUT) beside the time to make its world
// alone, in the same run. The hour: a round of walking, mining, building, a
// teleport typed on two lines and the inventory, played over and over by
// the game itself for 7,200 keys and lines, one every half second, on a
// world of 10,000 columns (1,000,000 with VORNDALE_BENCH_MILLION=1), with
// autosaves along the way and a save on leaving.
#include "bench_support.h"
#include "core/game.h"
#include "core/recording_player.h"
#include "persistence/recording.h"
#include "virtual_console.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

constexpr std::size_t hourOfKeys = 7200;

// The recording with every entry half a second after the one before, as a
// player's hour has it (the game played it faster than that here).
std::string atAPlayersPace(const std::string& recording) {
    const RecordingRead read = parseRecording(recording);
    std::string out = recording.substr(0, recording.find("\nk ") + 1);
    std::size_t entry = 0;
    std::size_t checkpoint = 0;
    const RecordingContents& contents = *read.contents;
    while (entry < contents.entries.size() || checkpoint < contents.checkpoints.size()) {
        if (checkpoint < contents.checkpoints.size() && contents.checkpoints[checkpoint].entries == entry) {
            out += recordingSavedText(entry, contents.checkpoints[checkpoint].save);
            ++checkpoint;
            continue;
        }
        RecordedEntry paced = contents.entries[entry++];
        paced.milliseconds = 500;
        out += recordingEntryText(paced);
    }
    return out;
}

void hourOfPlay(benchmark::State& state) {
    const int width = millionColumnsAsked() ? 1000000 : 10000;
    enterBenchDirectory();
    setenv("VORNDALE_DATA_DIR", ".", 1);
    // 27 entries a round (the teleport's key and its two lines are three).
    const std::string round = "dddwdLsdsaKdaLaKKT12\r7\rEKLEdda";
    std::string keys;
    for (std::size_t entries = 0; entries < hourOfKeys; entries += 27) keys += round;
    {
        // Autosaves by the console's clock, which moves only in sleeps: one
        // every 600 keys or so, twelve in the hour.
        VirtualConsole console("\rw\r42\r" + std::to_string(width) + "\r" + keys + "\x1Bw\r");
        GameState game;
        game.autosaveSeconds = 6;
        playGame(game);
    }
    std::ifstream made("Saves/w.recording", std::ios::binary);
    std::ostringstream madeText;
    madeText << made.rdbuf();
    const std::string recording = atAPlayersPace(madeText.str());
    std::ofstream("hour.recording", std::ios::binary) << recording;
    const RecordingContents contents = *parseRecording(recording).contents;
    double replaySeconds = 0;
    double generateSeconds = 0;
    for (auto _ : state) {
        auto start = BenchClock::now();
        const std::string refusal = replayRecordingToSave("hour.recording", "out.txtsave");
        replaySeconds += secondsSince(start);
        if (!refusal.empty()) state.SkipWithError(refusal.c_str());
        start = BenchClock::now();
        {
            const TextTable text = benchText();
            BenchWorld w = generateBenchWorld(text, width, 42);
            benchmark::DoNotOptimize(w.world.map());
        }
        generateSeconds += secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(contents.entries.size());
    state.counters["saves_noted"] = static_cast<double>(contents.checkpoints.size());
    state.counters["recording_KB"] = static_cast<double>(recording.size()) / 1024.0;
    state.counters["bytes_per_entry"] =
        static_cast<double>(recording.size()) / static_cast<double>(contents.entries.size());
    state.counters["replay_s"] = replaySeconds / runs;
    state.counters["generate_s"] = generateSeconds / runs;
    state.counters["replay_per_generate"] = replaySeconds / generateSeconds;
}

BENCHMARK(hourOfPlay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
