#include "persistence/cell_runs.h"

#include <algorithm>
#include <cstdlib>

void storeRowRun(Map map, int Xsize, int y, int first, int last, BlockId block) {
    if (first < 0 || last > Xsize || y < 0 || y >= Ysize) std::abort();
    for (int x = first; x < last; ++x) map[x][y] = block;
}

void storeBiomeRun(std::int16_t* biomeMap, int Xsize, int first, int last, std::int16_t id) {
    if (first < 0 || last > Xsize) std::abort();
    std::fill(biomeMap + first, biomeMap + std::max(first, last), id);
}
