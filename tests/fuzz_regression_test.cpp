#include "console/virtual_console.h"
#include "fuzz/journal_harness.h"
#include "fuzz/load_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every input the fuzzer ever found to crash the loader stays here, and so
// do the real save files it starts from.
TEST(LoaderRegressions, EveryKeptInputLoadsWithoutFault) {
    VirtualConsole console;
    int inputs = 0;
    for (const char* folder : {"tests/fuzz/corpus", "tests/fuzz/regressions"}) {
        const std::filesystem::path path = std::filesystem::path(VORNDALE_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(path)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            SCOPED_TRACE(entry.path().string());
            loadSaveBytes(bytes.str());
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

// The same for journals of keys: read, and replayed on a small world.
TEST(JournalRegressions, EveryKeptJournalReplaysWithoutFault) {
    VirtualConsole console;
    int inputs = 0;
    for (const char* folder : {"tests/fuzz/journal_corpus", "tests/fuzz/journal_regressions"}) {
        const std::filesystem::path path = std::filesystem::path(VORNDALE_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(path)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            SCOPED_TRACE(entry.path().string());
            replayJournalBytes(bytes.str());
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

} // namespace
