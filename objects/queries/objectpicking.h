#pragma once
// Picking the object under a map point: the marker and pool-2 objects by their boxes, then the
// main pool's objects by their screen rectangles, units before every other class.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// A class-3 object (a unit) scores its distance alone; every other class adds this.
inline constexpr int32_t kPickOtherClassScore = 0x70000000;
// Half the side of the square around the point whose main-pool objects are candidates.
inline constexpr int32_t kPickReach = 256;

// The object under the map point: mode 1 keeps only selectable, active objects the local party
// sees; mode 2 or less takes the candidates of the 512-unit square, mode 3 the whole main pool,
// a higher mode none (pool 2 still answers).
_OBJECT* pickObjectAt(int32_t x, int32_t y, int32_t mode);
// The first marker whose box contains the point, or overlaps the box.
_OBJECT* findPoolObjectAt(int32_t x, int32_t y);
_OBJECT* findPoolObjectInBox(int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace zq
