// The approach point of an object towards a target point.
#include "behaviour/orders/approachpoint.h"

#include "zqgen_lib/geometry/line.h"

#include <algorithm>

namespace zq {

namespace {

// Truncated, kept inside the range of map coordinates a caller can store.
int32_t truncateCoord(float value)
{
    return int32_t(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

MapPoint do_obj_getApproachPoint(const _OBJECT* object, int32_t x, int32_t y, int32_t d)
{
    if (!object)
        return {};
    return approachPointFrom(objectMapX(*object), objectMapY(*object), x, y, d);
}

MapPoint approachPointFrom(float px, float py, int32_t x, int32_t y, int32_t d)
{
    CLine line(px, py, float(x), float(y));
    const float length = line.getLength();
    if (length == 0.0f)
        return {truncateCoord(px), truncateCoord(py)};
    const float along = length - float(d);
    return {truncateCoord(px + line.getDirX() * along), truncateCoord(py + line.getDirY() * along)};
}

}  // namespace zq
