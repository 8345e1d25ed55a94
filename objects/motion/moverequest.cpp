// The move operation's route request and the move-target front.
#include "objects/motion/moverequest.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectpredicates.h"
#include "map/level/currentlevel.h"
#include "movement/movement.h"
#include "movement/routeserver.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Turns a move order into a series of route server steps; no route is searched here.
// do_obj_setMoveTarget stores the destination, works out the due time and stops the unit if asked.
// do_obj_moveTo then fills a MoveRequest from its arguments and the shared settings, and
// queueMoveRequest queues the steps. All steps of one request carry the same time, and their order
// matters: the origin first, then the optional turning legs, the main route, its tidying, and last
// the copy to the unit.
constexpr int16_t kColTurnLeg = 15;
constexpr int16_t kColGroundPlanning = 194;
constexpr int16_t kColSimplify = 372;
constexpr int16_t kEdgeOffset = 1024;
constexpr int32_t kAttributeCell = 16;
constexpr int32_t kMaxTurnLegs = 3;
constexpr int32_t kHalfTurn = 8;
constexpr float kStandingSpeed = 0.001f;
constexpr float kLegFactor = 1.41421356f;
constexpr int32_t kPlayerPartyLead = 20000;
constexpr int32_t kOtherPartyLead = 40000;
constexpr int16_t kRouteModeNoLead = 2;

// These bits are or-ed into the 16-bit command word beside the RA_CMD code, so they must stay
// clear of the code and of the kRoute bits used with it.
constexpr uint16_t kPlanGround = 0x08;
constexpr uint16_t kPlanTerrainAtTarget = 0x10;
constexpr uint16_t kPlanTerrainAtStart = 0x20;
constexpr uint16_t kPlanVia = 0x40;
constexpr uint16_t kPlanKeepSquad = 0x80;
constexpr uint16_t kPlanNoBand = 0x100;
constexpr uint16_t kPlanNoObjects = 0x400;

// The offset from the target toward the map edge nearer to it: along y when the x distance is
// not the smaller one.
void edgeOffset(const MoveRequest& r, int16_t& dx, int16_t& dy)
{
    const int32_t x = r.targetX;
    const int32_t y = r.targetY;
    const int32_t toX = std::min(x, r.levelWidth - x);
    const int32_t toY = std::min(y, r.levelHeight - y);
    dx = dy = 0;
    // With a level of 4096 x 4096 and a target at (3000, 500), the distances are 1096 and 500, so
    // dy becomes -1024 and dx stays 0. Equal distances take the y branch.
    if (toX >= toY)
        dy = y < r.levelHeight - y ? -kEdgeOffset : kEdgeOffset;
    else
        dx = x < r.levelWidth - x ? -kEdgeOffset : kEdgeOffset;
}

// 8 when the unit plans as a flier (airborne, unless the order asks for its type's planning, or a
// type that plans so), else 0.
uint16_t groundFlag(const _OBJECT& object, uint32_t flags)
{
    if (do_obj_isAirborne(&object) && !(flags & kMoveGroundPlanning))
        return kPlanGround;
    // An airborne unit ordered to plan as its type does also ends here, so its type column can
    // still give it the flier's flag.
    return typeLong(object.sGroup, kColGroundPlanning) != 0 ? kPlanGround : 0;
}

// The turn of the leg direction toward t: one step off keeps it, up to 8 takes t, more turns 8
// steps the shorter way (an opposite t the decreasing way).
int32_t turnLeg(int32_t dir, int32_t t)
{
    const int32_t diff = CDirection32::dirDiff32(dir, t);
    if (diff <= 1)
        return dir;
    if (diff <= kHalfTurn)
        return t;
    const int32_t sign = diff == 16 ? -1 : CDirection32::turnSign32(t, dir);
    // The added 32 keeps the result in 0 to 31 when the turn passes below zero: direction 3 turned
    // by -8 gives -5, which becomes 27.
    return ((dir + sign * kHalfTurn) % 32 + 32) % 32;
}

struct Start {
    int32_t direction = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Steps 0x9000 .. 0x8000: where the unit will stand when the route begins and how it faces.
Start queueStart(CRouteServer& server, const _OBJECT& object, int32_t t, uint32_t flags)
{
    Start start{object.sDriveDirection, object.fSubX, object.fSubY};
    const bool simulate = (flags & kMoveWaitAndClear) || object.sPathIndex > 0;
    if (flags & kMoveWaitAndClear) {
        // The step order matters: the origin is read after the unit has come to rest and lost its
        // old points, not while it is still rolling.
        server.queueStep(object, t, RA_CMD_WAITFORSPEED0);
        server.queueStep(object, t, RA_CMD_CLEARNAVPOINTS);
        server.queueStep(object, t, RA_CMD_IP_SETORIGIN_OBJPOS);
    }
    // A unit with points still to reach, or one about to be stopped, will not start from its
    // present place, so its rest position and direction are predicted from the current game time.
    // Otherwise the record's own position and drive direction serve.
    if (simulate) {
        const MovementPrediction rest = simulateMovement(object, getGameTime(), motionParamsOf(object));
        start = {rest.direction, float(rest.x), float(rest.y)};
    }
    if (!(flags & kMoveWaitAndClear))
        server.queueStep(object, t, RA_CMD_IP_SETORIGIN_OBJPOS);
    return start;
}

// Up to three legs of √2 × L, each turned toward the target, so that the route begins in a curve.
void queueTurnLegs(CRouteServer& server, const _OBJECT& object, int32_t t, const MoveRequest& r, Start start,
                   float leg, uint16_t g)
{
    // The first leg keeps the start direction; turning begins after it. From direction 0 with the
    // target at 20, the difference is 12, so the next leg runs at 24. If the target is still near
    // 20 then, the turn takes it and the loop ends after two legs.
    int32_t dir = start.direction;
    float wx = 0.0f;
    float wy = 0.0f;
    for (int32_t marker = 1;; ++marker) {
        server.queueStep(object, t, RA_CMD_STEPBEGIN);
        // After a third leg that still does not face the target, one more step begin is queued and
        // the legs end there.
        if (marker > kMaxTurnLegs)
            return;
        const float vx = kLegFactor * leg * CDirection32::dirX32(dir);
        const float vy = kLegFactor * leg * CDirection32::dirY32(dir);
        server.queueStep2(object, t, RA_CMD_IP_SETDESTINATION_OFFSET, int32_t(vx - wx), int32_t(vy - wy));
        server.queueStep3(object, nullptr, nullptr, t, uint16_t(RA_CMD_IP_PREPAREMAPS | kRouteNoBand | g));
        server.queueStep(object, t, RA_CMD_IP_FILLMAP);
        server.queueStep2(object, t, uint16_t(RA_CMD_IP_GETDESTINATION | g), 0, 0);
        server.queueStep(object, t, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
        server.queueStep(object, t, RA_CMD_BREAK);
        wx = vx;
        wy = vy;
        const int32_t target =
            CDirection32::vectorToDir32(float(r.targetX) - (start.x + vx), float(r.targetY) - (start.y + vy));
        dir = turnLeg(dir, target);
        // One step off counts as facing the target, the same tolerance as in turnLeg. Without it a
        // small remaining difference would cost further legs.
        if (CDirection32::dirDiff32(dir, target) < 2)
            return;
    }
}

uint16_t planFlags(uint32_t m, uint16_t g)
{
    uint16_t p = g;
    // The two terrain bits have a meaning for flier planning alone, so they are ignored for a unit
    // that plans on the ground, even when the order sets them.
    if (g == kPlanGround) {
        if (m & kMoveDirectAtTarget)
            p |= kPlanTerrainAtTarget;
        if (m & kMoveDirectAtStart)
            p |= kPlanTerrainAtStart;
    }
    if (m & kMoveSecondaryDest)
        p |= kPlanVia;
    if (m & kMoveKeepSquad)
        p |= kPlanKeepSquad;
    if (m & kMoveNoBand)
        p |= kPlanNoBand;
    if (m & kMoveNoObjects)
        p |= kPlanNoObjects;
    return p;
}

bool playerControlled(int16_t party)
{
    const _PARTY* record = partyRecord(party);
    // A party without a record counts as not controlled and so gets the longer lead in
    // do_obj_setMoveTarget.
    return record && record->bControlled;
}

}  // namespace

MoveOrderSettings& moveOrderSettings()
{
    // One shared instance: a change through the returned reference affects every later
    // do_obj_moveTo, while requests already queued keep the values they were given.
    static MoveOrderSettings settings;
    return settings;
}

void queueMoveRequest(CRouteServer& server, const _OBJECT& object, const MoveRequest& r)
{
    const int32_t t = r.time;
    const uint32_t m = r.options;
    const int32_t simplify = typeLong(object.sGroup, kColSimplify);

    server.queueStep(object, t, RA_CMD_STEPBEGIN);
    const Start start = queueStart(server, object, t, m);
    server.queueStep2(object, t, RA_CMD_SETERRORHANDLING, 1, 1);
    server.queueStep2(object, t, RA_CMD_SETFORMATIONWIDTH, r.value, 0);
    server.queueStep(object, t, RA_CMD_IP_CLEAR);

    const uint16_t g = groundFlag(object, m);
    // Both the present and the wanted speed must be near zero. A unit about to start, or one still
    // braking, uses the type's second leg length, a standing one the first. A length of 0 skips
    // the legs altogether.
    const bool standing = object.fWantedSpeed <= kStandingSpeed && object.fSpeed <= kStandingSpeed;
    const float leg = typeFloat(object.sGroup, kColTurnLeg, standing ? 0 : 1);
    if (leg != 0.0f)
        queueTurnLegs(server, object, t, r, start, leg, g);
    server.queueStep2(object, t, RA_CMD_IP_STRAIGHTENPATH, simplify, 0);
    server.queueStep2(object, t, RA_CMD_IP_DELETELASTNPS, 1, 0);

    // The same plan bits go to the map preparation and to the goal search, so that both work by
    // the same obstacle rules.
    const uint16_t p = planFlags(m, g);
    server.queueStep(object, t, RA_CMD_STEPBEGIN);
    server.queueStep2(object, t, RA_CMD_IP_SETDESTINATION, r.targetX, r.targetY);
    if (m & kMoveSecondaryDest)
        server.queueStep2(object, t, RA_CMD_IP_SETSECONDARYDEST, r.viaX, r.viaY);
    server.queueStep3(object, r.doorA, r.doorB, t, uint16_t(RA_CMD_IP_PREPAREMAPS | p));
    server.queueStep(object, t, RA_CMD_BREAK);
    server.queueStep(object, t, RA_CMD_IP_FILLMAP);
    server.queueStep2(object, t, uint16_t(RA_CMD_IP_GETDESTINATION | p), (m & kMoveUnitGoalStep) ? 1 : 0, 0);
    server.queueStep(object, t, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
    server.queueStep2(object, t, RA_CMD_IP_STRAIGHTENPATH, simplify, 0);
    // kMoveTowardEdge is a mask of four bits, and one of them being set is enough. The extra point
    // is appended after the path is straightened and before it is smoothed and copied.
    if (m & kMoveTowardEdge) {
        int16_t dx = 0;
        int16_t dy = 0;
        edgeOffset(r, dx, dy);
        server.queueStep2(object, t, RA_CMD_IP_APPENDNP, dx, dy);
    }
    // Smoothing needs both the shared setting and an order that does not forbid it.
    if (r.smoothing && !(m & kMoveNoSmoothing))
        server.queueStep(object, t, RA_CMD_IP_SMOOTHPATH);
    server.queueStep(object, t, uint16_t(RA_CMD_IP_COPYPATH | kRouteMarkFirstSegment));
    server.queueStep(object, t, RA_CMD_BREAK);
}

bool do_obj_moveTo(_OBJECT& object, int32_t time, int32_t x, int32_t y, int32_t value, uint32_t flags,
                   const _OBJECT* planA, const _OBJECT* planB)
{
    // The last position is stored when the order is given, before a route is known to exist. The
    // returned true likewise means that the request was queued, not that the target can be
    // reached.
    if (flags & kMoveStoreLastPos)
        objExtSetLastPos(getObjExt(&object), x, y);
    const MoveOrderSettings& settings = moveOrderSettings();
    MoveRequest request;
    request.targetX = x;
    request.targetY = y;
    request.options = flags;
    request.value = value;
    request.doorA = planA;
    request.doorB = planB;
    request.time = time;
    request.smoothing = settings.smoothing;
    // The grid counts cells of 16 map units, so 256 cells make a level 4096 units wide. Without a
    // grid both sizes stay 0.
    if (CMemRectBuffer* grid = currentAttributeGrid()) {
        request.levelWidth = grid->getWidth() * kAttributeCell;
        request.levelHeight = grid->getHeight() * kAttributeCell;
    }
    request.viaX = settings.viaX;
    request.viaY = settings.viaY;
    queueMoveRequest(routeServer(), object, request);
    return true;
}

bool do_obj_setMoveTarget(_OBJECT& object, int32_t x, int32_t time, int32_t y, uint32_t flags,
                          const _OBJECT* planA, const _OBJECT* planB)
{
    // Repeating the current destination queues nothing. do_obj_clearPath zeroes the stored
    // destination, so the same target can be ordered again once the path is gone.
    if (x == object.sPathDestX && y == object.sPathDestY)
        return true;
    object.sMoveTargetX = object.sPathDestX = int16_t(x);
    object.sMoveTargetY = object.sPathDestY = int16_t(y);
    if (!(flags & kMoveKeepTime) && object.sRouteMode != kRouteModeNoLead && time != kRouteDueNow) {
        const int32_t lead = playerControlled(object.sParty) ? kPlayerPartyLead : kOtherPartyLead;
        // A request at 30000 ms becomes 10000 for a player's party, while one at 5000 would become
        // -15000 and is held at one above kRouteDueNow if that is higher. The floor keeps a
        // computed time from matching that special value, and the 64-bit subtraction cannot
        // overflow.
        time = int32_t(std::max<int64_t>(int64_t(time) - lead, int64_t(kRouteDueNow) + 1));
    }
    if (flags & kMoveWaitAndClear) {
        // A speed of 0 is accepted in every state, and the flag set next makes do_obj_stepSpeed
        // refuse raises while the unit waits. Cancelling has to come before do_obj_moveTo, or it
        // would remove the new request as well.
        do_obj_stepSpeed(object, 0.0f);
        object.lObjAttribs3 |= kAttr3AwaitingPath;
        routeServer().cancelRouteRequests(object);
    }
    return do_obj_moveTo(object, time, x, y, 0, flags, planA, planB);
}

}  // namespace zq
