#pragma once
// Live main-pool objects inside an area of the map, in object-number order: the least area queries
// that obstacle marking and the type handlers need until the store's sector-based queries serve
// them.

#include "objects/records/object.h"

#include "objects/world/objectptrs.h"

#include <cstdint>
#include <vector>

namespace zq {

// Appends every live, valid object whose position lies in [x0, x1] x [y0, y1] (map units).
void collectObjectsInArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::vector<_OBJECT*>& out);

// Appends to the list every live object filed in a party grid whose map point lies within the
// radius of (x, y) (both differences truncated to 16 bits, the square root truncated).
void collectObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius);
// The same for the objects hostile to the party; with visibleOnly only those the party sees.
void collectHostileObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party,
                                   bool visibleOnly);

}  // namespace zq
