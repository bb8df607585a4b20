/*
 * Fills one run of the biome map, checking its bounds before anything is written.
 */
#include "persistence/cell_runs.h"

#include <algorithm>
#include <cstdlib>

void storeBiomeRun(std::int16_t* biomeMap, int Xsize, int first, int last, std::int16_t id) {
    if (first < 0 || last > Xsize) std::abort();
    // With last below first the range becomes empty.
    std::fill(biomeMap + first, biomeMap + std::max(first, last), id);
}
