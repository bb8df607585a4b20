// Wide worlds made, left, opened and left again by the real game, its keys
// from a pipe, on a set of processors: the widths where the save writer's
// helpers and the loader's shares engage. Every run is bounded by a timeout
// that fails the test, and the same keys must give the same save in every
// round. The tests run it on one, two, four and all of the processors.
#pragma once

#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The processor set of `count` processors ("0", "0-1", ...; 0 for all the
// machine has), or empty when the machine has fewer.
inline std::string processorSet(int count) {
    const int all = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (count == 0) count = all;
    if (count > all) return {};
    return count == 1 ? "0" : "0-" + std::to_string(count - 1);
}

// `game` gives the command that starts the game with its worlds in the
// working directory (asked for in each round's own), reading keys from
// standard input; `normalised` makes a save comparable across
// platforms (line endings).
inline void saveAndOpenWideWorlds(const std::string& processors, const std::function<std::string()>& game,
                                  const std::function<std::string(const std::string&)>& normalised) {
    struct Width {
        int columns;
        int rounds;
    };
    for (const Width width : {Width{2048, 3}, Width{3000, 2}, Width{100000, 1}, Width{1000000, 1}}) {
        std::string first;
        for (int round = 0; round < width.rounds; ++round) {
            const std::string what = std::to_string(width.columns) + " columns on processors " + processors +
                                     ", round " + std::to_string(round);
            SCOPED_TRACE(what);
            ScratchDirectory scratch;
            // Enter as a line feed: a pipe on Windows brings CR LF, and the
            // game there drops the CR.
            const auto play = [&](const std::string& keys) {
                scratch.write("keys", keys);
                return runCommand("timeout 180 taskset -c " + processors + " " + game() +
                                  " < keys > /dev/null 2>&1; echo $?");
            };
            // Made (and saved at once, by the autosave), a step, left.
            ASSERT_EQ(play("\nwide\n5\n" + std::to_string(width.columns) + "\nd\x1bw\n"), "0\n")
                << "made and left (124: it hung)";
            const std::string made = normalised(scratch.read("Saves/wide.txtsave"));
            ASSERT_EQ(made.substr(0, made.find('\n')), std::to_string(width.columns));
            if (round == 0) first = made;
            EXPECT_TRUE(made == first) << "another world from the same keys";
            // Opened from the world list, a step, left again.
            ASSERT_EQ(play("\n\nd\x1bw\n"), "0\n") << "opened and left (124: it hung)";
            const std::string opened = normalised(scratch.read("Saves/wide.txtsave"));
            EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'),
                      std::count(made.begin(), made.end(), '\n'))
                << "the save read back and written again is whole";
            EXPECT_EQ(opened.substr(0, opened.find('\n')), std::to_string(width.columns));
        }
    }
}

// One, two, four and all of the machine's processors.
class OnProcessors : public ::testing::TestWithParam<int> {
  protected:
    // The set, or the test is skipped where the machine has fewer.
    std::string processors() const { return processorSet(GetParam()); }
};

inline std::string processorsName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "All" : std::to_string(info.param);
}
