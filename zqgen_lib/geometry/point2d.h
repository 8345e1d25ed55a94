#pragma once
// Integer 2-D map point with an unset value.

#include <cstdint>

namespace zq {

struct _point2D {
    // Both coordinates at this value: the point is unset.
    static constexpr int32_t kUnset = 0x7FFFFFFF;

    int32_t x = kUnset;
    int32_t y = kUnset;

    // False only when both coordinates are kUnset; (kUnset, 0) is a set point.
    bool isSet() const { return !(x == kUnset && y == kUnset); }
    void reset()
    {
        x = kUnset;
        y = kUnset;
    }
};
static_assert(sizeof(_point2D) == 8);

}  // namespace zq
