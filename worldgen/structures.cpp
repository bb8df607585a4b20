#include "worldgen/structures.h"

#include "core/blocks.h"
#include "core/text_table.h"
#include "persistence/content_hash.h"
#include "platform/data_paths.h"
#include "platform/files.h"

#include "console/loading_screen.h"
#include "core/random.h"

#include <array>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

constexpr BlockId woodId = 8;
// Generous bounds for a hand-made shape; anything larger is a broken file.
constexpr int maxShapeSide = 1000;
constexpr std::size_t maxStructureFileBytes = std::size_t{16} << 20;

// Which of the five files a tree variant uses: 0 to 4, or -1.
int treeFileIndex(int rng) {
    if (rng >= 0 && rng <= 4) return rng;
    if (rng >= 5 && rng <= 7) return rng - 5;
    return -1;
}

std::string treeFilePath(int index) {
    return findGameDataFile("Structures/tree" + std::to_string(index + 1) + ".txtstruct");
}

// A tree shape as read from its file. A file whose sizes cannot be read
// places nothing; one whose cells break off places nothing either, but only
// after the placement check has had its say.
struct TreeShape {
    bool sizesValid = false;
    bool cellsValid = false;
    int sheight = 0;
    int swidth = 0;
    std::vector<int> cells;
};

TreeShape readTreeShape(const std::string& path) {
    TreeShape shape;
    // Only a regular file, and only as far as the largest shape reaches
    // (a million cells of a few digits each).
    const std::optional<std::string> bytes = readRegularFile(path, maxStructureFileBytes);
    if (!bytes) return shape;
    std::istringstream file(*bytes);
    if (!(file >> shape.sheight >> shape.swidth) || shape.sheight <= 0 || shape.swidth <= 0 ||
        shape.sheight > maxShapeSide || shape.swidth > maxShapeSide)
        return shape;
    shape.sizesValid = true;
    shape.cells.resize(static_cast<std::size_t>(shape.sheight) * static_cast<std::size_t>(shape.swidth));
    for (int& block : shape.cells)
        if (!(file >> block)) return shape;
    shape.cellsValid = true;
    return shape;
}

void stampTree(const TreeShape& shape, Map map, int height, int x, int Xsize) {
    if (!shape.sizesValid) return;
    if (static_cast<long long>(x) + shape.swidth >= Xsize || static_cast<long long>(x) - shape.swidth <= 0) {
        std::cout << ' ';
        return;
    }
    if (!shape.cellsValid) return;
    for (int i = 0; i < shape.sheight; ++i) {
        for (int j = 0; j < shape.swidth; ++j) {
            const int block =
                shape.cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(shape.swidth) + j];
            const long long row = static_cast<long long>(height) - shape.sheight + i;
            const long long column = static_cast<long long>(x) - 3 + j;
            // -1 leaves the cell as it is; so does a value no cell can hold
            // (beyond 16 bits, or the save file's row terminator).
            if (block == -1 || !storableBlockId(block) || !insideWorld(column, row, Xsize)) continue;
            BlockId& cell = map[column][row];
            if (cell != woodId) cell = static_cast<BlockId>(block);
        }
    }
}

void setCell(Map map, int x, int y, int Xsize, BlockId block) {
    if (insideWorld(x, y, Xsize)) map[x][y] = block;
}

} // namespace

std::uint64_t treeFilesHash() {
    ContentHash hash;
    for (int index = 0; index < 5; ++index) {
        const std::optional<std::string> bytes = readRegularFile(treeFilePath(index), maxStructureFileBytes);
        // Each file's length first, so that bytes cannot move between files
        // unnoticed; a missing file is not an empty one.
        const std::string length = bytes ? std::to_string(bytes->size()) + ':' : std::string("missing:");
        hash.update(length);
        if (bytes) hash.update(*bytes);
    }
    return hash.digest();
}

void build(std::string structure, int rng, Map map, int height, int x, int Xsize) {
    if (structure == "tree") {
        const int index = treeFileIndex(rng);
        if (index >= 0) stampTree(readTreeShape(treeFilePath(index)), map, height, x, Xsize);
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
    // Each shape is read once for the whole pass instead of once per tree;
    // the trees placed are the same.
    std::array<TreeShape, 5> shapes;
    for (int index = 0; index < 5; ++index) shapes[index] = readTreeShape(treeFilePath(index));
    const auto plantTree = [&](int variant, int height, int x) {
        stampTree(shapes[static_cast<std::size_t>(treeFileIndex(variant))], map, height, x, Xsize);
    };
    int treeCooldown = 0;
    int cactiCooldown = 0;
    for (int x = 1; x <= Xsize - 2; ++x) {
        const int height = heightmap[x];
        const std::int16_t biome = biomeMap[x];
        showColumnProgress(x, Xsize, text[textEntry::growingPlants], progress);
        int rng = game::rand() % 15;
        if (rng <= 4 && (biome == plains || biome == forest)) build("grass", rng, map, height, x, Xsize);
        if (rng <= 4 && biome == desert) build("dead grass", rng, map, height, x, Xsize);
        rng = game::rand() % 20;
        if (treeCooldown > 0) --treeCooldown;
        if (rng == 0 && biome == plains && treeCooldown <= 0) {
            rng = game::rand() % 4;
            plantTree(rng, height, x);
            treeCooldown = game::rand() % 10 + 5;
        }
        if (rng <= 3 && biome == forest && treeCooldown <= 0) {
            rng = game::rand() % 8;
            plantTree(rng, height, x);
            treeCooldown = game::rand() % 5 + 1;
        }
        if (cactiCooldown > 0) --cactiCooldown;
        if (rng <= 0 && biome == desert && cactiCooldown <= 0) {
            build("cactus", rng, map, height, x, Xsize);
            cactiCooldown = 1;
        }
    }
}
