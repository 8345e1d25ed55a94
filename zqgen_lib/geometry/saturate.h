#pragma once
// The one float-to-integer conversion for values that can be NaN, infinite or out of range.

#include <cmath>
#include <cstdint>
#include <limits>

namespace zq {

// Float to integer, truncating toward zero and saturating at the int32 limits (NaN gives 0).
// Inline: the area queries and the route server take it per object and per cell.
inline int32_t truncateToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace zq
