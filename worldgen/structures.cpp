#include "worldgen/structures.h"

#include "console/loading_screen.h"
#include "core/random.h"

#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr BlockId woodId = 8;
// Generous bounds for a hand-made shape; anything larger is a broken file.
constexpr int maxShapeSide = 1000;

const char* treeFile(int rng) {
    switch (rng) {
    case 0:
    case 5:
        return "Structures/tree1.txtstruct";
    case 1:
    case 6:
        return "Structures/tree2.txtstruct";
    case 2:
    case 7:
        return "Structures/tree3.txtstruct";
    case 3:
        return "Structures/tree4.txtstruct";
    case 4:
        return "Structures/tree5.txtstruct";
    default:
        return nullptr;
    }
}

bool insideGrid(long long x, long long y, int Xsize) {
    return x >= 0 && x < Xsize && y >= 0 && y < Ysize;
}

void buildTree(int rng, Map map, int height, int x, int Xsize) {
    const char* path = treeFile(rng);
    if (!path) return;
    std::ifstream file(path);
    int sheight = 0;
    int swidth = 0;
    if (!(file >> sheight >> swidth) || sheight <= 0 || swidth <= 0 || sheight > maxShapeSide ||
        swidth > maxShapeSide)
        return;
    if (static_cast<long long>(x) + swidth >= Xsize || static_cast<long long>(x) - swidth <= 0) {
        std::cout << ' ';
        return;
    }
    // Read the whole shape before touching the grid, so that a file that
    // breaks off half-way places nothing at all.
    std::vector<int> shape(static_cast<std::size_t>(sheight) * static_cast<std::size_t>(swidth));
    for (int& block : shape)
        if (!(file >> block)) return;
    for (int i = 0; i < sheight; ++i) {
        for (int j = 0; j < swidth; ++j) {
            const int block = shape[static_cast<std::size_t>(i) * static_cast<std::size_t>(swidth) + j];
            const long long row = static_cast<long long>(height) - sheight + i;
            const long long column = static_cast<long long>(x) - 3 + j;
            if (block == -1 || !insideGrid(column, row, Xsize)) continue;
            BlockId& cell = map[column][row];
            if (cell != woodId) cell = static_cast<BlockId>(block);
        }
    }
}

void setCell(Map map, int x, int y, int Xsize, BlockId block) {
    if (insideGrid(x, y, Xsize)) map[x][y] = block;
}

} // namespace

void build(std::string structure, int rng, Map map, int height, int x, int Xsize) {
    if (structure == "tree") {
        buildTree(rng, map, height, x, Xsize);
    } else if (structure == "grass") {
        setCell(map, x, height - 1, Xsize, static_cast<BlockId>(-6 - rng));
    } else if (structure == "dead grass") {
        setCell(map, x, height - 1, Xsize, static_cast<BlockId>(-12 - rng));
    } else if (structure == "cactus") {
        setCell(map, x, height - 4, Xsize, -11);
        for (int y = height - 3; y <= height - 1; ++y) setCell(map, x, y, Xsize, 5);
    }
}

void showColumnProgress(int x, int Xsize, const std::string& caption, GenerationProgress progress) {
    // 64-bit: x * 100 overflows 32 bits for the widest worlds.
    const int percent = static_cast<int>(static_cast<long long>(x) * 100 / Xsize);
    if (percent == progress.displayedProgress) return;
    loadingScreen(progress.loadMap, progress.reScreen, "    " + caption);
    progress.displayedProgress = percent;
}

void vegetationPass(Map map, const std::int16_t* heightmap, const std::int16_t* biomeMap, int Xsize,
                    const TextTable& text, GenerationProgress progress) {
    constexpr std::int16_t plains = 0;
    constexpr std::int16_t desert = 3;
    constexpr std::int16_t forest = 4;
    int treeCooldown = 0;
    int cactiCooldown = 0;
    for (int x = 1; x <= Xsize - 2; ++x) {
        const int height = heightmap[x];
        const std::int16_t biome = biomeMap[x];
        showColumnProgress(x, Xsize, text[11], progress);
        int rng = game::rand() % 15;
        if (rng <= 4 && (biome == plains || biome == forest)) build("grass", rng, map, height, x, Xsize);
        if (rng <= 4 && biome == desert) build("dead grass", rng, map, height, x, Xsize);
        rng = game::rand() % 20;
        if (treeCooldown > 0) --treeCooldown;
        if (rng == 0 && biome == plains && treeCooldown <= 0) {
            rng = game::rand() % 4;
            build("tree", rng, map, height, x, Xsize);
            treeCooldown = game::rand() % 10 + 5;
        }
        if (rng <= 3 && biome == forest && treeCooldown <= 0) {
            rng = game::rand() % 8;
            build("tree", rng, map, height, x, Xsize);
            treeCooldown = game::rand() % 5 + 1;
        }
        if (cactiCooldown > 0) --cactiCooldown;
        if (rng <= 0 && biome == desert && cactiCooldown <= 0) {
            build("cactus", rng, map, height, x, Xsize);
            cactiCooldown = 1;
        }
    }
}
