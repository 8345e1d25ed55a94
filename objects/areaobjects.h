#pragma once
// Live main-pool objects inside an area of the map, in object-number order: the least area query
// that obstacle marking needs until the store's sector-based queries serve it.

#include "objects/object.h"

#include <cstdint>
#include <vector>

namespace zq {

// Appends every live, valid object whose position lies in [x0, x1] x [y0, y1] (map units).
void collectObjectsInArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::vector<_OBJECT*>& out);

}  // namespace zq
