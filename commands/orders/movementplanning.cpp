// The path-finding side of the movement orders: the probe path of a squad, landing spots, the
// push-circle placement of a formation, its narrowing and its reachability.
#include "commands/orders/movementplanning.h"

#include "movement/pathnode.h"
#include "movement/pathworld.h"
#include "movement/pushcircles.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/geometry.h"

#include <limits>
#include <utility>

namespace zq {

namespace {

constexpr int16_t kColFormationWidths = 31;
constexpr int32_t kCell = 16;
// Serves both as the side of the tested block and as the step of the spiral, so neighbouring
// blocks touch without overlapping.
constexpr int32_t kLandingCells = 5;
constexpr int32_t kGoodPush = 32;
constexpr float kCrowdingLimit = 5.0f;

// Built on the first call and empty until setPushPlacer() fills it; placeWithPush() takes an empty
// function to mean the game's push circles.
PushPlacer& installedPlacer()
{
    static PushPlacer placer;
    return placer;
}

// A probe of the object's type at the point.
_OBJECT* createProbe(const _OBJECT& object, int32_t x, int32_t y)
{
    return createRouteProbe(object.sParty, object.sGroup, x, y);
}

// The path the route server last gave the probe, from the probe's position to the far end (the
// server's path buffer holds the far end first); empty when the probe got none.
std::vector<_vector2D> probePath(const _OBJECT& probe, const CRouteServer& server)
{
    std::vector<_vector2D> line;
    // The remaining path belongs to the probe, the point count to the server's shared buffer. This
    // has to run before the server handles another request.
    if (do_obj_getPathRemain(probe) <= 0.0f || server.pathCount() <= 0)
        return line;
    line.push_back({probe.fSubX, probe.fSubY});
    const _curvepoint* points = server.pathBuffer();
    for (int32_t k = server.pathCount() - 1; k >= 0; --k)
        line.push_back({points[k].x, points[k].y});
    return line;
}

CPathSectors& sectorsFor(const _OBJECT& object)
{
    // Value 0 of the type's column 11 picks the sector map: 2 or more gives the large units' map,
    // anything lower the small units'. keepReachable() takes its regions and nodes from the one
    // map chosen here.
    CPathWorld& paths = pathWorld();
    return getTypeCol11Value0(object.sGroup) > 1 ? paths.largeUnits : paths.smallUnits;
}

_regionref regionNear(CPathSectors& sectors, int32_t x, int32_t y)
{
    // The answer can still be unset when the search finds nothing, so callers test it.
    const _regionref own = sectors.getRegionAt(x, y);
    return own.isSet() ? own : sectors.findNearestRegion(x, y);
}

// The reached node whose cell lies nearest to the cell (cx, cy); null when none was reached.
const _pathnode* nearestReachedNode(const _pathnodesystem& nodes, int32_t cx, int32_t cy)
{
    const _pathnode* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < nodes.getNodeCount(); ++i) {
        const _pathnode* node = nodes.pathNode(size_t(i));
        if (!node || !node->reached())
            continue;
        const float distance = std::hypot(float(node->cellX - cx), float(node->cellY - cy));
        // The strict comparison keeps the node with the lowest index when several are equally
        // near. Distances are in cells.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = node;
        }
    }
    return best;
}

bool landingCellsFree(CPathSectors& sectors, int32_t cx, int32_t cy)
{
    // -5 / 2 truncates to -2, so both loops run from -2 to 2 and cover 5 x 5 cells centred on (cx,
    // cy).
    for (int32_t dy = -kLandingCells / 2; dy <= kLandingCells / 2; ++dy) {
        for (int32_t dx = -kLandingCells / 2; dx <= kLandingCells / 2; ++dx) {
            if (!sectors.getRegionAtCell(cx + dx, cy + dy).isSet())
                return false;
        }
    }
    return true;
}

}  // namespace

_OBJECT* createRouteProbe(int16_t party, int16_t type, int32_t x, int32_t y)
{
    // Guards the narrowing casts below: 40000 would wrap to -25536 and put the probe somewhere
    // else.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
        return nullptr;
    CObjectWorld& world = objectWorld();
    // Announcing is off for this one creation. The old value goes back before the null test, so a
    // failed creation restores it too.
    const int32_t announce = std::exchange(world.announce, 0);
    _OBJECT* probe = createMainObject(world, party, type, int16_t(x), int16_t(y));
    world.announce = announce;
    if (probe)
        probe->lObjAttribs4 |= kAttr4Probe;
    return probe;
}

std::vector<_vector2D> planProbePath(const _OBJECT& object, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                     uint32_t options)
{
    _OBJECT* probe = createProbe(object, fromX, fromY);
    if (!probe)
        return {};
    CRouteServer& server = routeServer();
    // Serves the requests already queued before the subjects are set; otherwise they would be
    // planned with this squad left out of the obstacles. The second flush then serves the probe's
    // request.
    server.run(CRouteServer::kFlush);
    do_obj_moveTo(*probe, int32_t(kProbeTime), toX, toY, kProbeValue, options, nullptr, nullptr);
    // The object and its squad stand where the probe starts: no obstacles to its own path.
    std::vector<const _OBJECT*> subjects;
    for (_OBJECT* member : squadMembersOrSelf(const_cast<_OBJECT*>(&object)))
        subjects.push_back(member);
    subjects.push_back(&object);
    server.setProbeSubjects(std::move(subjects));
    server.run(CRouteServer::kFlush);
    server.setProbeSubjects({});
    // Copied before the clean-up, because clearing the path would take away the remaining length
    // that probePath() tests.
    std::vector<_vector2D> line = probePath(*probe, server);
    server.cancelRouteRequests(*probe);
    do_obj_clearPath(*probe, false);
    probe->bDeleted = 1;  // hidden: the store's sweep removes it
    return line;
}

void nearestLandingSpot(int32_t& x, int32_t& y)
{
    CPathWorld& paths = pathWorld();
    if (!paths.isReady())
        return;
    for (int32_t i = 0; i < kSpiralEntries; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        // Offsets count blocks of 5 cells: from x = 100 an offset of 1 gives cell 100 / 16 + 5 =
        // 11.
        const int32_t cx = x / kCell + offset[0] * kLandingCells;
        const int32_t cy = y / kCell + offset[1] * kLandingCells;
        if (landingCellsFree(paths.smallUnits, cx, cy)) {
            // Answers the middle cell's centre, for cell 11 that is 11 * 16 + 8 = 184. The point
            // therefore snaps to a centre even when its own block is free.
            x = cx * kCell + kCell / 2;
            y = cy * kCell + kCell / 2;
            return;
        }
    }
}

void setPushPlacer(PushPlacer placer)
{
    installedPlacer() = std::move(placer);
}

PushPlacement placeWithPush(_OBJECT& object, int32_t x, int32_t y, int32_t heading)
{
    if (const PushPlacer& placer = installedPlacer())
        return placer(object, x, y, heading);
    CPushCircleFuncs& push = pushCircleFuncs();
    // The result stays in the shared push-circle object, so it is read straight after the call,
    // before another placement replaces it.
    push.placeWithPushCircles(x, y, object, heading);
    return {push.lastPushX(), push.lastPushY(), push.crowding()};
}

PushPlacement narrowFormation(_OBJECT& object, int32_t x, int32_t y, int32_t heading, PushPlacement first)
{
    _OBJEXT* ext = getObjExt(&object);
    if (!ext)
        return first;
    const int32_t minimum = typeLong(object.sGroup, kColFormationWidths, 0);
    PushPlacement best = first;
    int16_t bestWidth = ext->sFormationWidth;
    bool placed = false;
    // The present width is tried again but the minimum itself is not: width 8 with minimum 4 tries
    // 8 and 6. At or below the minimum nothing is tried and `first` is the answer.
    for (int32_t width = ext->sFormationWidth; width > minimum; width -= 2) {
        // placeWithPush() has no width parameter, so the trial width travels through the record.
        ext->sFormationWidth = int16_t(width);
        const PushPlacement p = placeWithPush(object, x, y, heading);
        // The first trial replaces `first` even with a longer offset. After that a width must be
        // strictly better, so the wider one wins a tie.
        if (!placed || p.length() < best.length()) {
            best = p;
            bestWidth = int16_t(width);
            placed = true;
        }
        // Crowding decides when to stop, not what is kept: after an offset of 20 with crowding
        // 7.0, one of 30 with 4.0 ends the loop, and the 20 is returned.
        if (p.length() <= kGoodPush && p.crowding <= kCrowdingLimit)
            break;
    }
    ext->sFormationWidth = bestWidth;
    return best;
}

void keepReachable(_OBJECT& object, int32_t heading, int32_t startX, int32_t startY, int32_t& x, int32_t& y)
{
    if (!pathWorld().isReady())
        return;
    CPathSectors& sectors = sectorsFor(object);
    const _regionref from = regionNear(sectors, startX, startY);
    _regionref to = sectors.getRegionAt(x, y);
    if (!to.isSet()) {
        to = sectors.findNearestRegion(x, y);
        int16_t dx = 0;
        int16_t dy = 0;
        // Belongs to the latest search, so it is read right after the one for the target;
        // regionNear() may have searched for the start before. It counts cells: (2, -1) moves the
        // point by 32 and -16.
        sectors.lastOffset(dx, dy);
        if (to.isSet()) {
            x += dx * kCell;
            y += dy * kCell;
        }
    }
    if (!from.isSet() || !to.isSet())
        return;
    _pathnodesystem& nodes = sectors.nodes();
    _pathnode* start = findPathNodeAt(nodes, from);
    // A node found means a route exists and the point stays. Otherwise the nodes this search
    // reached are the ones nearestReachedNode() chooses from, so no other search may come between.
    if (!start || findPathNodeFrom(nodes, start, to))
        return;
    const _pathnode* nearest = nearestReachedNode(nodes, x / kCell, y / kCell);
    if (!nearest)
        return;
    // The cell's corner, not its centre as in nearestLandingSpot(): cell 10 gives 160. The
    // formation is then placed again because its point has moved.
    x = nearest->cellX * kCell;
    y = nearest->cellY * kCell;
    const PushPlacement again = placeWithPush(object, x, y, heading);
    x += again.dx;
    y += again.dy;
}

}  // namespace zq
