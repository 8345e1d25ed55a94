#pragma once
// The move operation's route request: the step sequence that takes a unit from where it stands
// (or from the end of its path) to a target through the route server. The least form of the unit
// update's move operation: no turning legs and the small-unit grid.

#include "objects/object.h"

#include <cstdint>

namespace zq {

class CRouteServer;

// Option bits of a move request.
enum MoveRequestOption : uint32_t {
    kMoveWaitAndClear = 0x1,     // wait for standstill and drop the old path first
    kMoveDirectAtTarget = 0x2,   // direct planning: terrain restored around the target
    kMoveDirectAtStart = 0x4,    // direct planning: terrain restored around the start
    kMoveSecondaryDest = 0x8,    // keeps the target as secondary destination
    kMoveKeepSquad = 0x10,       // no squad or flag filters on the obstacles
    kMoveNoBand = 0x40,          // no cost band around obstacles
    kMoveNoSmoothing = 0x100,    // no curve smoothing
    kMoveUnitGoalStep = 0x200,   // goal search with a grid step of 1
    kMoveNoObjects = 0x800,      // no object obstacles
    kMoveTowardEdge = 0xF0000000u, // the path runs on 1024 units toward the nearest level edge
};

struct MoveRequest {
    int32_t targetX = 0;
    int32_t targetY = 0;
    uint32_t options = 0;
    int32_t formationWidth = 0;
    bool direct = false;  // the type plans straight (fliers)
    const _OBJECT* doorA = nullptr;
    const _OBJECT* doorB = nullptr;
    int32_t time = 0;     // ms until the request is due
    bool smoothing = true;
    int32_t levelWidth = 0;   // map units, for the edge offset
    int32_t levelHeight = 0;
};

// Queues the request's steps for the object, all with the request's time.
void queueMoveRequest(CRouteServer& server, const _OBJECT& object, const MoveRequest& request);

// The unit's move operation in its least form until path following lands: queues the route
// request for (x, y) on the program's route server, with the option bits above and the two doors.
// value is not used yet. Answers true.
bool do_obj_moveTo(_OBJECT& object, int32_t time, int32_t x, int32_t y, int32_t value, uint32_t options,
                   const _OBJECT* doorA, const _OBJECT* doorB);

}  // namespace zq
