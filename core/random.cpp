#include "core/random.h"

namespace {
std::uint32_t randomState = 1;
}

namespace game {

void srand(std::uint32_t seed) {
    randomState = seed;
}

int rand() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

} // namespace game
