// The grid's memory: zeroed, whole and apart for any size.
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

TEST(GridMemory, ZeroedWholeAndApartForAnySize) {
    // Sizes below, at and past the point where whole 2 MiB pages are mapped,
    // most of them not a whole number of pages. Each allocation is filled to
    // its last byte; none may reach into another.
    const std::size_t page = std::size_t{2} << 20;
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, 4 * page - 1, 4 * page, 4 * page + 1,
                                    5 * page + 12345, 9 * page + 600}) {
        auto* memory = static_cast<unsigned char*>(allocateGridMemory(bytes));
        ASSERT_NE(memory, nullptr) << bytes;
        if (bytes >= 4 * page) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % page, 0u) << bytes << " starts on a page";
        }
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [](unsigned char c) { return c == 0; })) << bytes;
        std::fill(memory, memory + bytes, static_cast<unsigned char>(taken.size() + 1));
        taken.emplace_back(memory, bytes);
    }
    for (std::size_t i = 0; i < taken.size(); i += 2) freeGridMemory(taken[i].first, taken[i].second);
    for (std::size_t i = 1; i < taken.size(); i += 2) {
        const auto [memory, bytes] = taken[i];
        const auto mark = static_cast<unsigned char>(i + 1);
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [&](unsigned char c) { return c == mark; })) << bytes;
        freeGridMemory(memory, bytes);
    }
    EXPECT_EQ(allocateGridMemory(SIZE_MAX - 4096), nullptr) << "a size past the address space";
}

} // namespace
