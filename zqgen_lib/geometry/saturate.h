#pragma once
// The one float-to-integer conversion for values that can be NaN, infinite or out of range.

#include <cstdint>

namespace zq {

// Float to integer, truncating toward zero and saturating at the int32 limits (NaN gives 0).
int32_t truncateToLong(double value);

}  // namespace zq
