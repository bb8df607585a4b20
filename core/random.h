// The game's own random source. Worlds must come out the same on every
// machine, so the generator is fixed here instead of borrowed from the C
// library: a linear congruential generator with draws from 0 to 32767.
// Generation draws some 190 numbers a column, so a draw is inline: its state
// stays in a register through the loops that draw.
#pragma once

#include <cstdint>

namespace game {

namespace detail {
inline std::uint32_t randomState = 1;
inline std::uint64_t draws = 0;
} // namespace detail

inline void srand(std::uint32_t seed) {
    detail::randomState = seed;
}

inline int rand() {
    ++detail::draws;
    detail::randomState = detail::randomState * 214013u + 2531011u;
    return static_cast<int>((detail::randomState >> 16) & 0x7FFFu);
}

// Draws taken since the program started; lets benchmarks match a world's work.
inline std::uint64_t drawCount() {
    return detail::draws;
}

} // namespace game
