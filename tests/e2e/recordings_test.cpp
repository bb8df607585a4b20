// The library of recordings (tests/recordings/): each, played to its end by
// the real game, gives the world saved beside it.
#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened gives an empty
// string.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(RecordingLibrary, EveryRecordingGivesItsWorld) {
    ScratchDirectory scratch(true);
    int played = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(VORNDALE_SOURCE_DIR) / "tests/recordings")) {
        if (entry.path().extension() != ".recording") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++played;
        const fs::path out = scratch.path() / "replayed.txtsave";
        // All replays write to this one path, so the previous world goes first: a replay that
        // wrote nothing must not be compared with it.
        fs::remove(out);
        // The echo puts the game's exit status last, after its output and errors.
        const std::string said =
            runCommand("'" + std::string(VORNDALE_BINARY) + "' --replay '" + entry.path().string() +
                       "' --to-save '" + out.string() + "' 2>&1; echo \"exit $?\"");
        EXPECT_TRUE(said.ends_with("exit 0\n")) << said;
        fs::path expected = entry.path();
        expected.replace_extension(".txtsave");
        // EXPECT_TRUE on the comparison, as EXPECT_EQ would print both whole saves on failure.
        EXPECT_TRUE(withLineFeeds(fileText(out)) == withLineFeeds(fileText(expected)))
            << "the world differs from the save kept beside the recording";
    }
    // Without this, a folder with no recordings would pass unchecked.
    EXPECT_GE(played, 2);
}

TEST(RecordingLibrary, EveryHostileRecordingIsRefusedWithItsReason) {
    // The kept hostile recordings (a save noted out of order, a carried save
    // that claims a gigabyte): status 1 and the reason, within 400 MB of
    // address space, and nothing written, not even the file the replay
    // checks its saves in.
    ScratchDirectory scratch(true);
    int refused = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(VORNDALE_SOURCE_DIR) / "tests/fuzz/recording_regressions")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++refused;
        const fs::path out = scratch.path() / "replayed.txtsave";
#if defined(VORNDALE_SANITIZED)
        // The sanitizers reserve more address space than the limit.
        const std::string limit;
#else
        const std::string limit = "ulimit -v 400000; ";
#endif
        const std::string said =
            runCommand(limit + "'" + std::string(VORNDALE_BINARY) + "' --replay '" + entry.path().string() +
                       "' --to-save '" + out.string() + "' 2>&1; echo \"exit $?\"");
        EXPECT_TRUE(said.starts_with("vorndale: " + entry.path().string() + ": ")) << said;
        EXPECT_TRUE(said.ends_with("\nexit 1\n")) << said;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(scratch.path() / "replayed.txtsave.checking"));
    }
    EXPECT_GE(refused, 3);
}

} // namespace
