#pragma once
// What the movement orders ask of path finding before they build commands: one probe path for a
// whole squad planned through the route server's flush run, a free landing spot, and where the
// push circles place a formation (narrowing it where it does not fit, keeping it reachable).

#include "objects/records/object.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace zq {

// Destinations further than this are planned once for the whole squad.
inline constexpr float kPlanningDistance = 1024.0f;
// The settings column (row 524) of the waypoint spacing of planned paths.
inline constexpr int16_t kColWaypointSpacing = 562;

// The probe's route request: due at once, value 1, without smoothing and without object obstacles.
inline constexpr uint32_t kProbeTime = 0x80000000u;
inline constexpr int32_t kProbeValue = 1;
inline constexpr uint32_t kProbeOptions = 0x900;

// A route probe of the type for the party at (x, y): not announced to the clients, its paths not
// sent (bit 23 of lObjAttribs4); null when no record is free or the point is outside 16 bits.
_OBJECT* createRouteProbe(int16_t party, int16_t type, int32_t x, int32_t y);

// The path a probe of the object's type finds from (fromX, fromY) to (toX, toY), the start first;
// empty when it finds none. The route server's queue runs to completion before and after the
// request, inside the call; the probe is flagged for removal afterwards. The options are those of
// the route request (a building order's probe asks 0x100 instead, with object obstacles: the
// object and its squad, standing at the start, are none).
std::vector<_vector2D> planProbePath(const _OBJECT& object, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                     uint32_t options = kProbeOptions);

// Moves (x, y) to the nearest point whose 5 x 5 route cells all lie in path regions (2048 spiral
// offsets in steps of 5 cells); the point stays when none does or without a level.
void nearestLandingSpot(int32_t& x, int32_t& y);

// Where the push circles put a formation: the offset to add and the crowding measure.
struct PushPlacement {
    int32_t dx = 0;
    int32_t dy = 0;
    float crowding = 0.0f;
    // Whole units.
    int32_t length() const { return int32_t(std::hypot(float(dx), float(dy))); }
};

// The placement step; tests install their own (null: the game's push circles).
using PushPlacer = std::function<PushPlacement(_OBJECT& object, int32_t x, int32_t y, int32_t heading)>;
void setPushPlacer(PushPlacer placer);
PushPlacement placeWithPush(_OBJECT& object, int32_t x, int32_t y, int32_t heading);

// Narrows the squad's formation from its present width down in steps of 2 while above the type's
// minimum (column 31 value 0), keeping the width with the smallest offset and stopping at one of
// at most 32 units with crowding at most 5.0. The best width stays in the extension record.
PushPlacement narrowFormation(_OBJECT& object, int32_t x, int32_t y, int32_t heading, PushPlacement first);

// When no path-sector route leads from the start to (x, y), moves (x, y) to the reached path node
// nearest to it (and places the formation there again).
void keepReachable(_OBJECT& object, int32_t heading, int32_t startX, int32_t startY, int32_t& x, int32_t& y);

}  // namespace zq
