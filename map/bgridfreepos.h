#pragma once
// Free positions on the building grid: whether a point's cell holds no building, and the nearest
// such point in a spiral of cells around a wanted one.

#include <cstdint>

namespace zq {

// The answer of a search that found nothing (both coordinates).
inline constexpr int32_t kNoFreePos = 0x7FFFFFFF;
inline constexpr int32_t kFreePosSpiral = 256;
inline constexpr int32_t kFreePosMapMargin = 64;

// Whether the building-grid cell of (x, y) holds no building.
bool do_bgrid_isFree(int32_t x, int32_t y);
// (x, y) when its cell is free, else the first free point of 256 spiral cell offsets that lies
// inside the map with a 64-unit margin; (kNoFreePos, kNoFreePos) when none is.
void do_bgrid_findFreePos(int32_t x, int32_t y, int32_t& outX, int32_t& outY);

}  // namespace zq
