// Stamping structures into the grid, and the vegetation pass that decorates a
// freshly laid terrain.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

// A hash of the five tree files as generation reads them: with the seed and
// the width, they fix a world.
std::uint64_t treeFilesHash();

// Places one structure ("tree", "grass", "dead grass", "cactus") anchored at
// column x on a surface at row `height`.
void build(std::string structure, int rng, Map map, int height, int x, int Xsize);

struct GenerationProgress {
    LoadMap& loadMap;
    bool& reScreen;
    int& displayedProgress;
};

// Grass, dead grass, cacti and trees over columns 1 to Xsize-2, drawing from
// the game's random source.
void vegetationPass(Map map, const std::int16_t* heightmap, const std::int16_t* biomeMap, int Xsize,
                    const TextTable& text, GenerationProgress progress);

// Shows the loading screen when the whole-number percentage of column x has
// changed since the last one shown.
void showColumnProgress(int x, int Xsize, const std::string& caption, GenerationProgress progress);
