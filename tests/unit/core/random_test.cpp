// The random source: the classic run-time library's sequences.
#include "core/blocks.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/text_table.h"
#include "platform/data_paths.h"
#include "platform/memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

// Seeds the generator and collects its first draws, which are compared with fixed sequences; a
// longer run checks their range. The generator keeps its state between calls, so seeding must come
// before drawing for a result to be repeatable.
std::vector<int> draws(std::uint32_t seed, int count) {
    game::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(game::rand());
    return out;
}

TEST(Random, MatchesTheClassicRunTimeSequences) {
    EXPECT_EQ(draws(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(draws(12345, 5), (std::vector<int>{7584, 19164, 25795, 22125, 5828}));
}

TEST(Random, DrawsStayWithinFifteenBits) {
    // The largest seed 32 bits can hold; 32767 below is 2^15 - 1.
    game::srand(0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        const int draw = game::rand();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 32767);
    }
}

} // namespace
