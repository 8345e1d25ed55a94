// Random floats and integers in a range from the game's generator.

#include "zqgen_lib/random/randomrange.h"

#include "zqgen_lib/random/random.h"

namespace zq {

float randomFloat(float a, float b)
{
    const int32_t r = zq::rand();
    return a + float(r % 1001) / 1000.0f * (b - a);
}

int32_t randomInt(int32_t lo, int32_t hi)
{
    const int64_t span = int64_t(hi) - int64_t(lo) + 1;
    const int32_t r = zq::rand();
    if (span <= 0)
        return lo;
    return int32_t(int64_t(lo) + r % span);
}

}  // namespace zq
