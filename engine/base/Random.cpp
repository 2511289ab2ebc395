#include "engine/base/Random.h"

#include <random>

namespace eng {

namespace {
std::mt19937& generator() {
    static std::mt19937 gen(5489u);
    return gen;
}
bool g_fixed = false;
}  // namespace

void seedRandom(uint32_t seed) {
    if (!g_fixed) generator().seed(seed);
}

void fixRandomSeed(uint32_t seed) {
    g_fixed = true;
    generator().seed(seed);
}

bool isRandomSeedFixed() {
    return g_fixed;
}

int randomInt() {
    return static_cast<int>(generator()() >> 1);
}

int randomRange(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // Multiply-shift keeps the mapping independent of the standard library's distributions,
    // so a seed gives the same run everywhere.
    uint64_t r = (static_cast<uint64_t>(generator()()) * span) >> 32;
    return static_cast<int>(lo + static_cast<int64_t>(r));
}

float random01() {
    return static_cast<float>(generator()() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace eng
