/*
 * Picks a main biome's name from a number the caller has drawn, and turns names into ids by exact,
 * case-sensitive comparison.
 */
#include "worldgen/biomes.h"

std::string randomBiome(int rng) {
    switch (rng) {
    case 1:
        return "desert";
    case 2:
        return "forest";
    default:
        return "plains";
    }
}

std::int16_t biomeID(const std::string& biomeName) {
    if (biomeName == "beach" || biomeName == "beach_end") return 1;
    if (biomeName == "lake") return 2;
    if (biomeName == "desert") return 3;
    if (biomeName == "forest") return 4;
    return 0;
}
