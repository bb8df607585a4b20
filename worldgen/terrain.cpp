#include "worldgen/terrain.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "core/blocks.h"
#include "core/random.h"
#include "core/text_table.h"
#include "worldgen/biomes.h"
#include "worldgen/structures.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr BlockId stone = 1, dirt = 2, grassBlock = 3, sand = 6;

// How a main biome's surface drifts. Smoothing draws start at smoothingBase, above the values
// movesDown and movesUp accept, so the ground stays level meanwhile.
struct MainBiomeRules {
    int freeDraw;
    int smoothingDraw;
    int smoothingBase;
    bool (*movesDown)(int);
    bool (*movesUp)(int);
    int smoothenAfterMove;
    // Both limits are row numbers: ground lower than upperLimit is pulled up, ground at or above
    // lowerLimit is pulled down.
    int upperLimit;
    int pullUpBase;
    int lowerLimit;
    int pullDownBase;
};

const MainBiomeRules plainsRules{
    12,  6,  6, [](int r) { return r == 0 || r == 1; }, [](int r) { return r == 2 || r == 3; }, 1, 107,
    -20, 92, 15};
const MainBiomeRules desertRules{
    18,  12, 6, [](int r) { return r == 0 || r == 1; }, [](int r) { return r == 2 || r == 3; }, 3, 105,
    -10, 94, 5};
const MainBiomeRules forestRules{
    10, 5, 5, [](int r) { return r == 0; }, [](int r) { return r == 2; }, 2, 105, -10, 94, 5};

enum class Biome { plains, beach, lake, beachEnd, desert, forest, empty };

struct Generator {
    // The biome in force, by name as biomes.h knows it; kept as an enum with
    // its map id beside it because it is tested several times per column.
    Biome biome = Biome::empty;
    std::int16_t biomeId = 0;
    int biomeLength = 0;
    int subbiomeLength = 0;
    int height = 0;
    int smoothen = 0;
    // Columns left of a pull: negative raises the ground, positive lowers it, 0 leaves it to
    // random drift.
    int rtsl = 0;
    int lakeCooldown = 10;
};

// Writes `count` cells of `block` from row y down; y ends below them.
void layer(BlockId* column, int& y, int count, BlockId block) {
    for (int i = 0; i < count; ++i) column[y++] = block;
}

// Moves the height by at most one row. While smoothen runs, the draw is at least 5, so neither
// drift nor pull moves the ground, yet rtsl still counts down.
void mainBiomeStep(Generator& g, const MainBiomeRules& rules) {
    if (g.lakeCooldown > 0) --g.lakeCooldown;
    int rng;
    if (g.smoothen > 0) {
        rng = game::rand() % rules.smoothingDraw + rules.smoothingBase;
        --g.smoothen;
    } else {
        rng = game::rand() % rules.freeDraw;
    }
    // Past a limit the pull is drawn afresh each column, so it runs out only after the ground is
    // back inside. In plains, height 108 gives rtsl -20 to -16.
    if (g.height > rules.upperLimit)
        g.rtsl = game::rand() % 5 + rules.pullUpBase;
    else if (g.height <= rules.lowerLimit)
        g.rtsl = game::rand() % 5 + rules.pullDownBase;

    if (g.rtsl == 0) {
        if (rules.movesDown(rng)) {
            ++g.height;
            g.smoothen = rules.smoothenAfterMove;
        } else if (rules.movesUp(rng)) {
            --g.height;
            g.smoothen = rules.smoothenAfterMove;
        }
    } else if (g.rtsl < 0) {
        if (rng <= 3) --g.height;
        ++g.rtsl;
    } else {
        if (rng <= 3) ++g.height;
        --g.rtsl;
    }
}

// Lays the surface of one column and moves the surface for the next one.
void enterBiome(Generator& g, const std::string& name) {
    g.biome = name == "plains"      ? Biome::plains
              : name == "beach"     ? Biome::beach
              : name == "lake"      ? Biome::lake
              : name == "beach_end" ? Biome::beachEnd
              : name == "desert"    ? Biome::desert
              : name == "forest"    ? Biome::forest
                                    : Biome::empty;
    if (g.biome != Biome::empty) g.biomeId = biomeID(name);
}

// Writes the surface from y down and leaves y at the first row beneath it. Beaches and lakes leave
// biomeLength alone, so plains resume with the length they had left.
void biomeStep(Generator& g, BlockId* column, int& y) {
    if (g.biome == Biome::plains || g.biome == Biome::forest) {
        layer(column, y, 1, grassBlock);
        layer(column, y, 5, dirt);
        const bool plains = g.biome == Biome::plains;
        mainBiomeStep(g, plains ? plainsRules : forestRules);
        if (plains && g.height == 100 && g.lakeCooldown <= 0 && game::rand() % 2 == 0) {
            enterBiome(g, "beach");
            g.subbiomeLength = game::rand() % 3 + 5;
        }
        --g.biomeLength;
    } else if (g.biome == Biome::desert) {
        layer(column, y, 4, sand);
        mainBiomeStep(g, desertRules);
        --g.biomeLength;
    } else if (g.biome == Biome::lake) {
        layer(column, y, 4, waterId);
        layer(column, y, 2, sand);
        layer(column, y, 1, dirt);
        if (--g.subbiomeLength <= 0) {
            --g.height;
            enterBiome(g, "beach_end");
            g.subbiomeLength = game::rand() % 3 + 5;
        }
    } else { // beach, beach_end
        layer(column, y, 6, sand);
        layer(column, y, 1, dirt);
        // A beach ends below 0, so a draw of 5 gives 6 columns; a lake ends at 0, so 25 gives 25.
        if (--g.subbiomeLength < 0) {
            if (g.biome == Biome::beach) {
                ++g.height;
                enterBiome(g, "lake");
                g.subbiomeLength = game::rand() % 5 + 25;
            } else {
                enterBiome(g, "plains");
                g.lakeCooldown = game::rand() % 20 + 40;
            }
        }
    }
}

constexpr BlockId black = 10, grey = 11, yellow = 12, cyan = 13, darkYellow = 14;

// What each draw of a band of ore rows gives: a draw that indexes `ores`
// that ore, any other draw stone. Looked up, so the fill compares nothing.
template <unsigned Modulus, std::size_t OreDraws>
constexpr std::array<BlockId, Modulus> bandCells(const std::array<BlockId, OreDraws>& ores) {
    std::array<BlockId, Modulus> cells{};
    for (BlockId& cell : cells) cell = stone;
    for (std::size_t i = 0; i < OreDraws; ++i) cells[i] = ores[i];
    return cells;
}

constexpr auto band1 = bandCells<50>(std::array<BlockId, 1>{black});
constexpr auto band2 = bandCells<100>(std::array<BlockId, 3>{black, black, grey});
constexpr auto band3 =
    bandCells<200>(std::array<BlockId, 9>{black, black, black, grey, grey, grey, grey, yellow, yellow});
constexpr auto band4 = bandCells<400>(std::array<BlockId, 12>{black, black, black, grey, grey, grey, grey,
                                                              yellow, yellow, darkYellow, darkYellow, cyan});
constexpr auto band5 =
    bandCells<500>(std::array<BlockId, 13>{black, grey, grey, grey, yellow, yellow, yellow, darkYellow,
                                           darkYellow, darkYellow, darkYellow, cyan, cyan});

// One band of ore rows, down to lastRow: each row draws from 0 to Modulus-1.
// The modulus is a template argument so that no division is left in the loop.
template <std::size_t Modulus>
void fillBand(BlockId* column, int& y, int lastRow, const std::array<BlockId, Modulus>& cells) {
    for (; y <= lastRow; ++y)
        column[y] = cells[static_cast<unsigned>(game::rand()) % static_cast<unsigned>(Modulus)];
}

// Stone and ores from row y down to the bottom: stone without a draw down to
// row 112, then one draw per row in fixed bands of rows.
void fillUnderground(BlockId* column, int y) {
    for (; y <= 112; ++y) column[y] = stone;
    fillBand(column, y, 124, band1);
    fillBand(column, y, 160, band2);
    fillBand(column, y, 200, band3);
    fillBand(column, y, 260, band4);
    fillBand(column, y, Ysize - 1, band5);
}

} // namespace

void generateWorld(Map map, const TextTable& text, std::uint32_t seed, int& PosX, int& PosY, int Xsize,
                   InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen, std::int16_t* biomeMap) {
    for (InventorySlot& slot : Inventory) slot = emptySlot();
    setConsoleAttribute(attribute::cyan);
    game::srand(seed);
    Generator g;
    g.biomeLength = game::rand() % 200 + 100;
    enterBiome(g, randomBiome(game::rand() % 2));
    g.height = game::rand() % 5 + 100;
    std::vector<std::int16_t> heightmap(static_cast<std::size_t>(Xsize));
    biomeMap[0] = 0;
    biomeMap[Xsize - 1] = 0;

    int displayedProgress = -1;
    const GenerationProgress progress{loadMap, reScreen, displayedProgress};
    for (int x = 1; x <= Xsize - 2; ++x) {
        heightmap[x] = static_cast<std::int16_t>(g.height);
        showColumnProgress(x, Xsize, text[textEntry::shapingTheLand], progress);
        if (g.biome == Biome::empty) {
            g.lakeCooldown = 10;
            enterBiome(g, randomBiome(game::rand() % 3));
            g.biomeLength = game::rand() % 200 + 100;
        }
        biomeMap[x] = g.biomeId;
        int y = g.height;
        BlockId* column = map[x];
        biomeStep(g, column, y);
        if (g.biomeLength <= 0) g.biome = Biome::empty;
        fillUnderground(column, y);
    }

    vegetationPass(map, heightmap.data(), biomeMap, Xsize, text, progress);

    for (int x = 0; x < Xsize; ++x) map[x][0] = worldBorderId;
    for (int y = 1; y < Ysize; ++y) {
        map[0][y] = worldBorderId;
        map[Xsize - 1][y] = worldBorderId;
    }
    for (int x = 0; x < Xsize; ++x) map[x][Ysize - 1] = bedrockId;

    const int j = (game::rand() % Xsize) / 8;
    PosX = game::rand() % 2 == 0 ? Xsize / 2 + j : Xsize / 2 - j;
    PosY = 0;
    while (PosY + 1 < Ysize && map[PosX][PosY + 1] == 0) ++PosY;

    clearConsole();
    std::cout << std::string(10, ' ') << text[textEntry::worldReady];
    narrate(text[textEntry::worldReady]);
    sleepMilliseconds(500);
}
