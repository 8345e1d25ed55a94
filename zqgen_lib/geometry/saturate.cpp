// The saturating float-to-integer conversion.

#include "zqgen_lib/geometry/saturate.h"

#include <cmath>
#include <limits>

namespace zq {

int32_t truncateToLong(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // whose result is undefined for NaN.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace zq
