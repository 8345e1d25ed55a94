#pragma once
// MapPoint: a point in map units as the map searches answer it, with the "none" point.

#include <cstdint>

namespace zq {

// Both coordinates of the point a search answers when it finds nothing.
inline constexpr int32_t kNoMapCoord = 0x7FFFFFFF;

struct MapPoint {
    int32_t x = kNoMapCoord;
    int32_t y = kNoMapCoord;

    bool isNone() const { return x == kNoMapCoord && y == kNoMapCoord; }
    bool operator==(const MapPoint&) const = default;
};

}  // namespace zq
