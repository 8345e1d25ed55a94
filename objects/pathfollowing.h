#pragma once
// The path an object follows and the least steps of path following that movement needs until the
// default unit update lands: the path store behind hPathPoints (the far end in entry 0, the next
// point in the last entry still counted by sPathCount), taking the next waypoint (sRouteX, sRouteY
// and the unit direction toward it in the movement vector), the speed control and the speed
// setter. The movement simulation switch suppresses the setter's side effects.

#include "objects/object.h"
#include "objects/slotstore.h"
#include "zqgen_lib/vector2d.h"

#include <cstdint>
#include <vector>

namespace zq {

// Per path point: the length to the next point and the segment flags (1 tight, 2 medium, 4 first).
struct _PATHSEGMENT {
    float length = 0.0f;
    uint16_t flags = 0;
};

struct _PATHPOINTS {
    std::vector<_vector2D> points;
    std::vector<_PATHSEGMENT> segments;  // empty or one per point
};

// The program's store of object paths.
CSlotStore<_PATHPOINTS>& objectPathStore();

// Gives the object a path (replacing its old one): sPathCount := the point count; no waypoint is
// taken yet.
void setObjectPath(_OBJECT& object, const std::vector<_vector2D>& points);
// Frees the object's path; sPathCount := 0.
void freeObjectPath(_OBJECT& object);
// The object's path points; null when it has none.
const _PATHPOINTS* objectPath(const _OBJECT& object);

// The next waypoint and the unit vector toward it.
inline float waypointDirX(const _OBJECT& object) { return readRecordView<float>(object, kMovementVectorX); }
inline float waypointDirY(const _OBJECT& object) { return readRecordView<float>(object, kMovementVectorY); }

// Takes entry sPathCount - 1 as the next waypoint: with place, the object first stands on the
// waypoint it reached. False (nothing changed but the placing) when there is no such entry or the
// waypoint lies on the object's position, so that no direction leads to it.
bool do_obj_popPathPoint(_OBJECT& object, bool place);

// The length still to go: from the position to the waypoint, then along the counted entries down
// to the far end. 0 without a path.
float remainingPathLength(const _OBJECT& object);
inline float do_obj_getPathRemain(const _OBJECT& object) { return remainingPathLength(object); }
// Drops the path (send: tell the clients, once path following lands).
inline void do_obj_clearPath(_OBJECT& object, bool /*send*/) { freeObjectPath(object); }
// Moves the object along its path by distance, taking the next waypoints as it reaches them; it
// stops on the far end.
void advanceAlongPath(_OBJECT& object, float distance);

// The speed control at an absolute game time; the least form keeps the wanted speed.
void do_obj_speedControl(_OBJECT& object, int32_t gameTime);
// Sets the wanted speed.
void do_obj_stepSpeed(_OBJECT& object, float wantedSpeed);

// Set while movement runs a prediction on a record copy.
void setMovementSimulation(bool on);
bool movementSimulation();

}  // namespace zq
