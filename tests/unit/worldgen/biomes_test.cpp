// Biomes: names, ids and the random choice.
#include "console/loading_screen.h"
#include "core/blocks.h"
#include "core/random.h"
#include "test_support.h"
#include "virtual_console.h"
#include "worldgen/biomes.h"
#include "worldgen/structures.h"
#include "worldgen/terrain.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

// Checks two separate numberings: the number given to randomBiome picks a name, and biomeID turns
// a name into its id. They differ, as desert is choice 1 but id 3, and beach and beach_end share
// id 1.
TEST(Biomes, NamesAndIds) {
    EXPECT_EQ(randomBiome(0), "plains");
    EXPECT_EQ(randomBiome(1), "desert");
    EXPECT_EQ(randomBiome(2), "forest");
    const std::vector<std::pair<std::string, int>> ids = {{"plains", 0},    {"beach", 1},  {"lake", 2},
                                                          {"beach_end", 1}, {"desert", 3}, {"forest", 4}};
    for (const auto& [name, id] : ids) EXPECT_EQ(biomeID(name), id) << name;
}

} // namespace
