// Object paths in their store and the least path-following steps.
#include "objects/pathfollowing.h"

#include "zqgen_lib/geometry.h"

#include <algorithm>
#include <memory>

namespace zq {

namespace {

bool g_simulation = false;

}  // namespace

CSlotStore<_PATHPOINTS>& objectPathStore()
{
    static CSlotStore<_PATHPOINTS> store("path points");
    return store;
}

void setObjectPath(_OBJECT& object, const std::vector<_vector2D>& points)
{
    // Releases the old entry first; once hPathPoints is overwritten, nothing here could find it in
    // the store again.
    freeObjectPath(object);
    auto path = std::make_unique<_PATHPOINTS>();
    path->points = points;
    object.hPathPoints = objectPathStore().add(std::move(path));
    // Handle 0 stands for no path, so the count stays 0 with it.
    object.sPathCount = object.hPathPoints ? int16_t(points.size()) : 0;
}

void freeObjectPath(_OBJECT& object)
{
    if (object.hPathPoints)
        objectPathStore().remove(object.hPathPoints);
    object.hPathPoints = 0;
    object.sPathCount = 0;
}

const _PATHPOINTS* objectPath(const _OBJECT& object)
{
    return object.hPathPoints ? objectPathStore().get(object.hPathPoints) : nullptr;
}

bool do_obj_popPathPoint(_OBJECT& object, bool place)
{
    if (place) {
        object.fSubX = float(object.sRouteX);
        object.fSubY = float(object.sRouteY);
    }
    const _PATHPOINTS* path = objectPath(object);
    // The count is not lowered here; advanceAlongPath does that before it calls. With sPathCount
    // 3, entry 2 becomes the waypoint.
    const int32_t index = object.sPathCount - 1;
    if (!path || index < 0 || index >= int32_t(path->points.size()))
        return false;
    const _vector2D next = path->points[size_t(index)];
    // Cut to whole numbers like sRouteX and sRouteY below, so the direction leads to the waypoint
    // as stored: 10.7 is aimed at as 10.
    const float dx = float(int16_t(next.x)) - object.fSubX;
    const float dy = float(int16_t(next.y)) - object.fSubY;
    const float length = length2D(dx, dy);
    // Also guards the divisions below against a zero length.
    if (length == 0.0f)
        return false;
    object.sRouteX = int16_t(next.x);
    object.sRouteY = int16_t(next.y);
    writeRecordView<float>(object, kMovementVectorX, dx / length);
    writeRecordView<float>(object, kMovementVectorY, dy / length);
    return true;
}

float remainingPathLength(const _OBJECT& object)
{
    const _PATHPOINTS* path = objectPath(object);
    const int32_t count = std::min<int32_t>(object.sPathCount, path ? int32_t(path->points.size()) : 0);
    if (count <= 0)
        return 0.0f;
    // Expects entry count - 1 to be the current waypoint already. With three counted entries this
    // is the leg from the position to entry 2, and the loop adds the legs between entries 0 and 1
    // and between 1 and 2.
    float length = length2D(float(object.sRouteX) - object.fSubX, float(object.sRouteY) - object.fSubY);
    for (int32_t k = 1; k < count; ++k) {
        const _vector2D& a = path->points[size_t(k)];
        const _vector2D& b = path->points[size_t(k - 1)];
        length += length2D(b.x - a.x, b.y - a.y);
    }
    return length;
}

void advanceAlongPath(_OBJECT& object, float distance)
{
    while (distance > 0.0f && object.sPathCount > 0) {
        const float dx = float(object.sRouteX) - object.fSubX;
        const float dy = float(object.sRouteY) - object.fSubY;
        const float toWaypoint = length2D(dx, dy);
        // Since distance is above 0 here, toWaypoint is too, and the divisions are defined.
        // Reaching the waypoint exactly takes the path below instead.
        if (distance < toWaypoint) {
            object.fSubX += dx / toWaypoint * distance;
            object.fSubY += dy / toWaypoint * distance;
            return;
        }
        // What is left carries over to the next leg: with distance 10 and the waypoint 4 away, the
        // object lands on it and has 6 to go.
        distance -= toWaypoint;
        object.fSubX = float(object.sRouteX);
        object.fSubY = float(object.sRouteY);
        // The count stays at 1 on the far end, where the remaining length comes out as 0.
        if (object.sPathCount <= 1)
            return;
        --object.sPathCount;
        // A false result for a point on the current position is harmless: the waypoint stays the
        // one just reached, so the next pass covers a zero length and moves on to the following
        // entry.
        do_obj_popPathPoint(object, false);
    }
}

void do_obj_speedControl(_OBJECT&, int32_t) {}

void do_obj_stepSpeed(_OBJECT& object, float wantedSpeed)
{
    object.fWantedSpeed = wantedSpeed;
}

void setMovementSimulation(bool on)
{
    g_simulation = on;
}

bool movementSimulation()
{
    return g_simulation;
}

}  // namespace zq
