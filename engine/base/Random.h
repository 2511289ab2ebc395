// The game's pseudo-random generator (one per process, main thread only).
// fixRandomSeed() comes from the command line (--seed): afterwards seedRandom() calls made by
// the game are ignored, so a whole run can be repeated.
#pragma once

#include <cstdint>

namespace eng {

void seedRandom(uint32_t seed);
void fixRandomSeed(uint32_t seed);
bool isRandomSeedFixed();
// A non-negative integer in [0, RANDOM_MAX].
int randomInt();
inline constexpr int RANDOM_MAX = 0x7fffffff;
// Uniform in [lo, hi] (inclusive); lo when hi < lo.
int randomRange(int lo, int hi);
// Uniform in [0, 1).
float random01();

}  // namespace eng
