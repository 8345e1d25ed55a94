#pragma once
// Movement orders: the move operation that queues a unit's route request on the route server (a
// few turning legs from where the unit will stand, then the route to the target, simplified,
// smoothed and handed to the unit) and its front that sets the move target. The route server
// runs the requests later in time order.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CRouteServer;

// Flag bits of a move order.
enum MoveRequestOption : uint32_t {
    kMoveWaitAndClear = 0x1,       // wait for standstill, drop the old path, stop and cancel first
    kMoveDirectAtTarget = 0x2,     // airborne planning: terrain restored around the target
    kMoveDirectAtStart = 0x4,      // airborne planning: terrain restored around the start
    kMoveSecondaryDest = 0x8,      // plans by way of the via point
    kMoveKeepSquad = 0x10,         // no squad or flag filters on the obstacles
    kMoveStoreLastPos = 0x20,      // the extension record keeps the target as last position
    kMoveNoBand = 0x40,            // no cost band around obstacles
    kMoveGroundPlanning = 0x80,    // an airborne unit plans as its type does
    kMoveNoSmoothing = 0x100,      // no curve smoothing
    kMoveUnitGoalStep = 0x200,     // goal search with a grid step of 1
    kMoveKeepTime = 0x400,         // the request keeps its time (no priority lowering)
    kMoveNoObjects = 0x800,        // no object obstacles
    kMoveTowardEdge = 0xF0000000u, // the unit drives on 1024 units toward the nearer map edge
};

struct MoveRequest {
    int32_t targetX = 0;
    int32_t targetY = 0;
    uint32_t options = 0;
    int32_t value = 0;    // the formation width the route server plans with
    const _OBJECT* doorA = nullptr;  // plan objects
    const _OBJECT* doorB = nullptr;
    int32_t time = 0;     // ms until the request is due
    bool smoothing = true;
    int32_t levelWidth = 0;   // map units, for the edge offset
    int32_t levelHeight = 0;
    int16_t viaX = 0;     // the via point of kMoveSecondaryDest
    int16_t viaY = 0;
};

// The settings every move order reads: path smoothing (developer variable 3, on by default) and the
// via point. The map size for the edge offset comes from the running level's attribute grid.
struct MoveOrderSettings {
    bool smoothing = true;
    int16_t viaX = 0;
    int16_t viaY = 0;
};
MoveOrderSettings& moveOrderSettings();

// Queues the request's steps for the object on the server, all with the request's time.
void queueMoveRequest(CRouteServer& server, const _OBJECT& object, const MoveRequest& request);

// Queues the route request for a move to (x, y) on the game's route server with the program's
// move settings; value is the formation width, planA and planB the plan objects. True.
bool do_obj_moveTo(_OBJECT& object, int32_t time, int32_t x, int32_t y, int32_t value, uint32_t flags,
                   const _OBJECT* planA, const _OBJECT* planB);

// The time of a move order given now. Route requests carry a delay relative to the present (the
// route server counts it down), so an order for now passes 0, never the game clock: that would hold
// the request back by the whole time played so far.
inline constexpr int32_t kRouteNow = 0;

// Sets the move target and orders the move unless (x, y) is the current destination. Player
// parties' requests run 20000 ms sooner, other parties' 40000, unless kMoveKeepTime is set or the
// unit's route mode is 2. True.
bool do_obj_setMoveTarget(_OBJECT& object, int32_t x, int32_t time, int32_t y, uint32_t flags,
                          const _OBJECT* planA, const _OBJECT* planB);

}  // namespace zq
