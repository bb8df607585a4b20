// The fuzzers' corpora and kept inputs, loaded and replayed under the
// sanitizers.
#include "fuzz/journal_harness.h"
#include "fuzz/load_harness.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

// Hands every kept input of `folders` (the fuzzer's starting corpus and what
// it found) to `harness`; returns how many there were.
template <typename Harness>
int forEachKeptInput(std::initializer_list<const char*> folders, Harness harness) {
    VirtualConsole console;
    int inputs = 0;
    for (const char* folder : folders) {
        const std::filesystem::path path = std::filesystem::path(VORNDALE_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(path)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            SCOPED_TRACE(entry.path().string());
            harness(bytes.str());
            ++inputs;
        }
    }
    return inputs;
}

// Every input the fuzzer ever found to crash the loader stays here, and so
// do the real save files it starts from.
TEST(LoaderRegressions, EveryKeptInputLoadsWithoutFault) {
    EXPECT_GT(forEachKeptInput({"tests/fuzz/corpus", "tests/fuzz/regressions"},
                               [](const std::string& bytes) { loadSaveBytes(bytes); }),
              0);
}

// The same for journals of keys: read, and replayed on a small world.
TEST(JournalRegressions, EveryKeptJournalReplaysWithoutFault) {
    EXPECT_GT(forEachKeptInput({"tests/fuzz/journal_corpus", "tests/fuzz/journal_regressions"},
                               [](const std::string& bytes) { replayJournalBytes(bytes); }),
              0);
}

// And for worlds' recordings: read or refused, and replayed on a small world.
TEST(RecordingRegressions, EveryKeptRecordingReplaysWithoutFault) {
    EXPECT_GT(forEachKeptInput({"tests/fuzz/recording_corpus", "tests/fuzz/recording_regressions"},
                               [](const std::string& bytes) { replayRecordingBytes(bytes); }),
              0);
}

} // namespace
