// Object paths in their store and the least path-following steps.
#include "objects/pathfollowing.h"

#include "zqgen_lib/geometry.h"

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
    freeObjectPath(object);
    auto path = std::make_unique<_PATHPOINTS>();
    path->points = points;
    object.hPathPoints = objectPathStore().add(std::move(path));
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
    const int32_t index = object.sPathCount - 1;
    if (!path || index < 0 || index >= int32_t(path->points.size()))
        return false;
    const _vector2D next = path->points[size_t(index)];
    const float dx = float(int16_t(next.x)) - object.fSubX;
    const float dy = float(int16_t(next.y)) - object.fSubY;
    const float length = length2D(dx, dy);
    if (length == 0.0f)
        return false;
    object.sRouteX = int16_t(next.x);
    object.sRouteY = int16_t(next.y);
    writeRecordView<float>(object, kMovementVectorX, dx / length);
    writeRecordView<float>(object, kMovementVectorY, dy / length);
    return true;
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
