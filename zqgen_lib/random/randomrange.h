#pragma once
// Random numbers in a range, drawn from the game's generator (zq::rand()).

#include <cstdint>

namespace zq {

// One of 1001 evenly spaced values from a to b: a + (r mod 1001) / 1000 * (b - a).
float randomFloat(float a, float b);
// lo + r mod (hi - lo + 1); lo when the range is empty.
int32_t randomInt(int32_t lo, int32_t hi);

}  // namespace zq
