// Biome names, their ids in the biome map, and the random choice of a main
// biome.
#pragma once

#include <cstdint>
#include <string>

// 0 plains, 1 desert, 2 forest; anything else also gives plains.
std::string randomBiome(int rng);
// plains 0, beach and beach_end 1, lake 2, desert 3, forest 4; other names 0.
std::int16_t biomeID(const std::string& biomeName);
