// The random draws that choose each new piece.
#include "game/game.h"

namespace {
std::uint32_t state = 1;
}

void seedRandom(std::int32_t seed) {
    state = static_cast<std::uint32_t>(seed);
}

int randomInt() {
    state = state * 214013u + 2531011u; // unsigned: wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFF);
}

float randomRange(float a, float b) {
    // The scale is a double and the product is kept in double, so r = 32767
    // gives exactly 1.0 and the draw gives exactly b.
    const double unit = static_cast<double>(randomInt()) * (1.0 / 32767.0);
    return static_cast<float>(a + unit * (b - a));
}

std::uint32_t randomState() {
    return state;
}
