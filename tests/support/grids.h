// Grids for the tests of the save writer and the decoder: the grid section as
// plainly as the save file's description writes it, and random grids of every
// kind of run.
#pragma once

#include "core/blocks.h"
#include "core/game_state.h"

#include <random>
#include <string>

// Row by row, cell by cell: the world border and bedrock a token a cell,
// every other id a token and its run's length.
inline std::string referenceGrid(Map map, int Xsize, const std::string& lineEnd) {
    std::string text;
    for (int y = 0; y < Ysize; ++y) {
        for (int x = 0; x < Xsize;) {
            const BlockId id = map[x][y];
            if (id == worldBorderId || id == bedrockId) {
                text += std::to_string(id) + ' ';
                ++x;
                continue;
            }
            int length = 1;
            while (x + length < Xsize && map[x + length][y] == id) ++length;
            text += std::to_string(id) + ' ' + std::to_string(length) + ' ';
            x += length;
        }
        text += "-1000" + lineEnd;
    }
    return text;
}

// Runs of random length (mostly short, some across the whole row) of ids of
// every width, and rows of nothing but world border or bedrock.
inline void fillRandomly(World& world, std::mt19937& random) {
    const int width = world.width;
    std::uniform_int_distribution<int> anyId(-32768, 32767);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int y = 0; y < Ysize; ++y) {
        const int rowKind = kind(random);
        for (int x = 0; x < width;) {
            int length = 1;
            BlockId id = 0;
            switch (rowKind) {
            case 0:
                id = worldBorderId;
                length = width;
                break;
            case 1:
                id = kind(random) < 5 ? worldBorderId : bedrockId;
                break;
            case 2:
                id = static_cast<BlockId>(anyId(random));
                break;
            default:
                id = kind(random) < 3 ? static_cast<BlockId>(anyId(random))
                                      : static_cast<BlockId>(kind(random));
                length = 1 + static_cast<int>(random() % (random() % 3 == 0 ? 1000 : 8));
                break;
            }
            for (int i = 0; i < length && x < width; ++i, ++x) world.columns[x][y] = id;
        }
    }
}
