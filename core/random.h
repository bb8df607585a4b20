// The game's own random source. Worlds must come out the same on every
// machine, so the generator is fixed here instead of borrowed from the C
// library: a linear congruential generator with draws from 0 to 32767.
#pragma once

#include <cstdint>

namespace game {

void srand(std::uint32_t seed);
int rand();
// Draws taken since the program started; lets benchmarks match a world's work.
std::uint64_t drawCount();

} // namespace game
