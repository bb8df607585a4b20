/*
 * Advances one shared 32-bit state per draw; reseeding restarts the sequence but leaves the draw
 * count running.
 */
#include "core/random.h"

namespace {
std::uint32_t randomState = 1;
std::uint64_t draws = 0;
} // namespace

namespace game {

void srand(std::uint32_t seed) {
    randomState = seed;
}

int rand() {
    ++draws;
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

std::uint64_t drawCount() {
    return draws;
}

} // namespace game
