#pragma once
// The point from which an object approaches a target point: on the line from the object to the
// target, a given distance short of the target.

#include "map/search/mappoint.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The point d map units short of (x, y) on the line from the object's map point to (x, y), each
// coordinate truncated; behind the object when the target is nearer than d. A target on the
// object's own point answers the object's point; no object answers none.
MapPoint do_obj_getApproachPoint(const _OBJECT* object, int32_t x, int32_t y, int32_t d);
// The same from the point (px, py).
MapPoint approachPointFrom(float px, float py, int32_t x, int32_t y, int32_t d);

}  // namespace zq
