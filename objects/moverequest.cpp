// The step sequence of a move request.
#include "objects/moverequest.h"

#include "movement/routeserver.h"
#include "objects/typeprops.h"

#include <cstdlib>

namespace zq {

namespace {

// Turns one move request into a fixed series of route server commands for the object.
// do_obj_moveTo packs its arguments into a MoveRequest, and queueMoveRequest translates that into
// queued steps, a preparing group followed by the search group. No path is computed here; the
// calls only queue work, all stamped with the request's time, and their order is the order in
// which the commands enter the queue.
constexpr int16_t kColSpline = 372;
constexpr int16_t kEdgeOffset = 1024;

// The offset toward the level edge nearest to the target: along x when a left or right edge is
// nearer than a top or bottom one.
void edgeOffset(const MoveRequest& r, int16_t& dx, int16_t& dy)
{
    const int32_t toLeft = r.targetX;
    const int32_t toRight = r.levelWidth - r.targetX;
    const int32_t toTop = r.targetY;
    const int32_t toBottom = r.levelHeight - r.targetY;
    // One axis stays 0. In a 4000 by 3000 level, target (500, 2000) is 500 from the left and 1000
    // from the bottom, so the result is (-1024, 0). Equal x and y distances choose y; a tie within
    // an axis goes right or down.
    dx = dy = 0;
    if (std::min(toLeft, toRight) < std::min(toTop, toBottom))
        dx = toLeft < toRight ? -kEdgeOffset : kEdgeOffset;
    else
        dy = toTop < toBottom ? -kEdgeOffset : kEdgeOffset;
}

}  // namespace

void queueMoveRequest(CRouteServer& server, const _OBJECT& object, const MoveRequest& r)
{
    const int32_t t = r.time;
    const uint32_t m = r.options;
    const int32_t tolerance = typeLong(object.sGroup, kColSpline);

    server.queueStep(object, t, RA_CMD_STEPBEGIN);
    // Queued ahead of the origin command, which refers to the object's position.
    if (m & kMoveWaitAndClear) {
        server.queueStep(object, t, RA_CMD_WAITFORSPEED0);
        server.queueStep(object, t, RA_CMD_CLEARNAVPOINTS);
    }
    server.queueStep(object, t, RA_CMD_IP_SETORIGIN_OBJPOS);
    server.queueStep2(object, t, RA_CMD_SETERRORHANDLING, 1, 1);
    server.queueStep2(object, t, RA_CMD_SETFORMATIONWIDTH, r.formationWidth, 0);
    server.queueStep(object, t, RA_CMD_IP_CLEAR);
    server.queueStep2(object, t, RA_CMD_IP_STRAIGHTENPATH, tolerance, 0);
    server.queueStep2(object, t, RA_CMD_IP_DELETELASTNPS, 1, 0);

    // These flags share the 16-bit command word with the command code, so they are ORed in rather
    // than passed as arguments.
    uint16_t plan = 0;
    if (m & kMoveKeepSquad)
        plan |= kRouteKeepSquad;
    if (m & kMoveNoBand)
        plan |= kRouteNoBand2;
    if (m & kMoveNoObjects)
        plan |= kRouteNoObjects;
    // Without r.direct both terrain options are ignored. The same bits go to the map preparation
    // and the destination lookup, while plan goes to the preparation alone.
    uint16_t direct = 0;
    if (r.direct) {
        direct = kRouteDirect;
        if (m & kMoveDirectAtTarget)
            direct |= kRouteTerrainAtTarget;
        if (m & kMoveDirectAtStart)
            direct |= kRouteTerrainAtStart;
    }
    server.queueStep(object, t, RA_CMD_STEPBEGIN);
    server.queueStep2(object, t, RA_CMD_IP_SETDESTINATION, r.targetX, r.targetY);
    if (m & kMoveSecondaryDest)
        server.queueStep2(object, t, RA_CMD_IP_SETSECONDARYDEST, r.targetX, r.targetY);
    server.queueStep3(object, r.doorA, r.doorB, t, uint16_t(RA_CMD_IP_PREPAREMAPS | plan | direct));
    server.queueStep(object, t, RA_CMD_BREAK);
    server.queueStep(object, t, RA_CMD_IP_FILLMAP);
    server.queueStep2(object, t, uint16_t(RA_CMD_IP_GETDESTINATION | direct), (m & kMoveUnitGoalStep) ? 1 : 0, 0);
    server.queueStep(object, t, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
    server.queueStep2(object, t, RA_CMD_IP_STRAIGHTENPATH, tolerance, 0);
    if (m & kMoveTowardEdge) {
        int16_t dx = 0;
        int16_t dy = 0;
        edgeOffset(r, dx, dy);
        server.queueStep2(object, t, RA_CMD_IP_APPENDNP, dx, dy);
    }
    // kMoveNoSmoothing overrides the request's own smoothing setting.
    if (r.smoothing && !(m & kMoveNoSmoothing))
        server.queueStep(object, t, RA_CMD_IP_SMOOTHPATH);
    server.queueStep(object, t, uint16_t(RA_CMD_IP_COPYPATH | kRouteMarkFirstSegment));
    server.queueStep(object, t, RA_CMD_BREAK);
}

bool do_obj_moveTo(_OBJECT& object, int32_t time, int32_t x, int32_t y, int32_t /*value*/, uint32_t options,
                   const _OBJECT* doorA, const _OBJECT* doorB)
{
    MoveRequest request;
    request.targetX = x;
    request.targetY = y;
    request.options = options;
    request.doorA = doorA;
    request.doorB = doorB;
    request.time = time;
    // The true returned below means the steps were queued, not that a route exists.
    queueMoveRequest(routeServer(), object, request);
    return true;
}

}  // namespace zq
