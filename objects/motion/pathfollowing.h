#pragma once
// The path an object follows: its point array (entry 0 the destination, the highest entry the
// first point reached) and, on the host and in single play, the parallel segment records, kept in
// two stores behind hPathPoints and hPathLengths; sPathCount entries, of which sPathIndex are
// still to reach. The routines that aim at the next point, measure, cut, edit and drop the path,
// the wanted-speed setter, stopping and placing an object, and the client's path handlers.

#include "objects/records/object.h"
#include "objects/records/slotstore.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <cstdint>
#include <vector>

namespace zq {

// Segment record i: the length from point i to point i + 1, the segment mark (1 tight, 2 medium,
// 4 first) and 16 bits the route server uses.
struct _PATHSEGMENT {
    float length = 0.0f;
    uint16_t flags = 0;
    uint16_t route = 0;
};
static_assert(sizeof(_PATHSEGMENT) == 8);

using PathPointArray = std::vector<_vector2D>;
using PathSegmentArray = std::vector<_PATHSEGMENT>;

// Bits of the object record read and written here.
inline constexpr uint32_t kAttr3LimitA = 1u << 11;        // limit A caps the wanted speed
inline constexpr uint32_t kAttr3LimitB = 1u << 12;        // limit B caps the wanted speed
inline constexpr uint32_t kAttr3AwaitingPath = 1u << 13;  // no acceleration until the next path arrives
inline constexpr uint32_t kAttr3SpeedLocked = 1u << 28;   // the wanted speed may not be raised
inline constexpr uint32_t kAttr4NoPathMessages = (1u << 22) | (1u << 23);
inline constexpr uint32_t kAttr4KeepPath = 1u << 22;

// The program's stores of path points and segment records.
CSlotStore<PathPointArray>& pathPointStore();
CSlotStore<PathSegmentArray>& pathSegmentStore();

// The object's sPathCount points and segment records; null when it has none (a client keeps no
// segment records).
_vector2D* pathPoints(const _OBJECT& object);
_PATHSEGMENT* pathSegments(const _OBJECT& object);
// Paths carry segment records on the host and in single play.
bool pathsKeepSegments();
// Copies of the object's sPathCount points and segment records (empty without them).
std::vector<_vector2D> pathPointList(const _OBJECT& object);
std::vector<_PATHSEGMENT> pathSegmentList(const _OBJECT& object);

// Array management. allocPath sets the count and allocates the arrays without freeing the old
// ones; dropPathPoints removes min(n, index) entries from the front; insertPathPoints makes room
// for n entries in front of the index entries still to reach and raises the index by n.
void do_obj_allocPath(int32_t count, _OBJECT& object);
void do_obj_dropPathPoints(int32_t n, _OBJECT& object);
void do_obj_insertPathPoints(_OBJECT& object, int32_t n);

// Gives the object a path of these points, all still to reach (replacing its old one); on the
// host and in single play the segment lengths are the distances between the points. No point is
// aimed at yet.
void setObjectPath(_OBJECT& object, const std::vector<_vector2D>& points);
// Frees both arrays; count and index 0.
void freeObjectPath(_OBJECT& object);

// The movement vector (toward the next point).
inline float waypointDirX(const _OBJECT& object) { return readRecordView<float>(object, kMovementVectorX); }
inline float waypointDirY(const _OBJECT& object) { return readRecordView<float>(object, kMovementVectorY); }

// Aims at point index - 1 (the next point, truncated to whole units, in sMapPointX/Y): with place
// the object first stands on point index, the one just reached. The movement vector points at
// the next point and the wanted drive direction follows it. False when there is no next point or
// it lies on the position.
bool do_obj_popPathPoint(_OBJECT& object, bool place);

// Drops the path; with send, the host tells the clients (172) unless the object sends no path
// messages. The destination becomes (0, 0).
void do_obj_clearPath(_OBJECT& object, bool send);
// The length still to go: to the next point, then the segments down to the destination (on a
// client the distances between the points truncated to whole units). 0 without a path.
float do_obj_getPathRemain(const _OBJECT& object);
// The sum of all stored segment lengths, truncated; 0 without segment records.
int32_t do_obj_getPathLength(const _OBJECT& object);
struct PathPoint {
    int32_t x = 0;
    int32_t y = 0;
};
inline constexpr int32_t kNoPathPoint = INT32_MAX;
// The point at distance along the path from its first point; the first point for 0 or less, the
// destination past the end, (kNoPathPoint, kNoPathPoint) without points.
PathPoint do_obj_getPathPoint(const _OBJECT* object, float distance);

// The wanted-speed setter every stop and start goes through: 0 is always taken, a lower speed is
// taken unchanged, a raise is refused under kAttr3AwaitingPath and capped by the active limits.
// False when refused (also under kAttr3SpeedLocked).
bool do_obj_stepSpeed(_OBJECT& object, float speed);
// The path speed limit, run by the speed review while a path is followed: the wanted speed goes to
// the maximum speed, or less ahead of a tight corner (the slowest corner within 512 units whose
// braking distance has been reached) and within the braking distance of the destination (the
// approach speed); a cap below the maximum is kept as limit A.
void do_obj_speedControl(_OBJECT& object, int32_t gameTime);
// The slowest corner speed ahead of (x, y) within lookAhead units along the path whose braking
// distance from the maximum speed has been reached; false when there is none. A type that cannot
// decelerate has no such corner.
bool slowDownSearch(const _OBJECT& object, float x, float y, float lookAhead, float& speed);

// Stops the object (or with wholeSquad 1 every member of its squad) where braking for brakeTime
// ms ends, and cancels its queued route requests.
void do_obj_stopMoving(_OBJECT& object, int32_t brakeTime, int32_t wholeSquad);
// Cuts the path at the point where braking for brakeTime ms ends (host and single play).
void do_obj_cutPath(_OBJECT& object, int32_t brakeTime);
// Host and single play: the object turns aside over (x, y) before the points still to reach (the
// point truncated to whole units, as the path messages carry it; its segment marked as a detour).
// The host gives the clients the whole path again. False without a path to turn aside from.
bool do_obj_detourVia(_OBJECT& object, float x, float y);
// The same, but a detour in progress is dropped: the object turns over (x, y) instead of its
// detour point, then on to the points after it.
bool do_obj_turnDetour(_OBJECT& object, float x, float y);
// The point the object aims at next is a detour of do_obj_detourVia.
bool do_obj_isDetouring(const _OBJECT& object);
// Places the object at (x, y): its path is dropped, the sector grids follow, the host tells the
// clients.
void do_obj_setPos(_OBJECT& object, float x, float y);

// Client handlers of the path messages, on the object the dispatcher selected.
// Received 16-bit points go in front of the points still to reach, as the host's delivery does.
void do_obj_setNavPoints(_OBJECT& object, const std::vector<_vector2D>& points);
// The host cut the path: n points nearest the destination dropped, (x, y) the new first point.
void do_obj_applyCutPath(_OBJECT& object, int32_t n, float x, float y);
// Moves the object along its path by distance, aiming at the next point as it passes points; past
// the destination it stands on it with index 0 and no movement vector.
void do_obj_advanceAlongPath(_OBJECT& object, float distance);

// Map position accessors.
inline float do_obj_getMapXf(const _OBJECT& object) { return objectMapX(object); }
inline int32_t do_obj_getMapX(const _OBJECT& object) { return int32_t(objectMapX(object)); }
inline float do_obj_getMapYf(const _OBJECT& object) { return objectMapY(object); }
float do_obj_getScreenY(const _OBJECT& object);
// Speed, wanted speed or a path, or route requests still queued.
bool do_obj_isMoving(const _OBJECT& object);

// Set while movement runs a prediction on a record copy: nothing a copy does is sent.
void setMovementSimulation(bool on);
bool movementSimulation();

}  // namespace zq
