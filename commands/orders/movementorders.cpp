// Movement orders: a new destination for an object or its squad (a long squad move planned once
// with a probe and cut into waypoint blocks), one destination block of commands, and where a
// squad's formation is placed at its destination.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/drawing/screengeometry.h"
#include "behaviour/events/events.h"
#include "behaviour/input/inputmode.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/netmsg.h"
#include "commands/orders/movementplanning.h"
#include "map/search/bgridfreepos.h"
#include "movement/formation.h"
#include "movement/pathworld.h"
#include "movement/pushcircles.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zq {

namespace {

// Compared with kFlyingAltitude in isFlyingType; a type at exactly 100 does not count as flying.
constexpr int16_t kColAltitude = 30;
// Three values per type: 0 and 2 are the limits that lineWidth clamps to, 1 is the width
// blockStart stores for a squad that has none yet.
constexpr int16_t kColFormationWidths = 31;
// Must read 0 for putFormationMove to run placeFormation at the destination.
constexpr int16_t kColNoPlacement = 194;
constexpr int16_t kColWaitDistance = 373;
constexpr int32_t kFlyingAltitude = 100;
constexpr int32_t kEventNewDestination = 577;
constexpr uint32_t kExtKeepFormation = 0x20000000;
// First and middle waypoints wait with this distance instead of the type's own from column 373.
constexpr int32_t kWaypointWaitDistance = 512;
constexpr int16_t kWaitTicks = 10000;
constexpr int16_t kHeadingWithoutRecord = 90;
constexpr int32_t kCell = 16;
constexpr float kLineMinimum = 100.0f;
constexpr int32_t kLineSpacing = 32;
// placeFormation keeps the full width only while the push is at most 64 units and the crowding at
// most 5; beyond either limit it tries a narrower formation.
constexpr int32_t kAcceptedPush = 64;
constexpr float kCrowdingLimit = 5.0f;
// Blocks the squad only passes through. The last waypoint is left out on purpose, so the final
// block still gets the free-position search, the landing spot and the formation placement.
constexpr int16_t kWaypointKinds = kDestFirstWaypoint | kDestMiddleWaypoint;
// Blocks that continue an order begun by an earlier one. The first waypoint is left out because it
// does the work done once per order: stopping the squad, command 6 and the moveable mode.
constexpr int16_t kPlannedKinds = kDestMiddleWaypoint | kDestLastWaypoint;

// Both coordinates start at -1, so a command whose destination or patrol point is not named is
// stored with -1, -1.
struct Point {
    int32_t x = -1;
    int32_t y = -1;
};

// One command of a destination block as the block fills it: the fields it names, the rest at
// their creation values.
class Cmd {
public:
    explicit Cmd(int16_t code, uint32_t flags = 0) : m_code(code), m_flags(flags) {}
    Cmd& from(Point p)
    {
        m_a = p.x;
        m_b = p.y;
        return *this;
    }
    // Sets all four parameters at once, so a second call also resets the ones it does not name.
    // Values are cut to 16 bits; the largest used here, 10000 ticks and kind word 0x2000, fit.
    Cmd& params(int32_t p0, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 90)
    {
        m_p[0] = int16_t(p0);
        m_p[1] = int16_t(p1);
        m_p[2] = int16_t(p2);
        m_p[3] = int16_t(p3);
        return *this;
    }
    Cmd& dest(Point p)
    {
        m_dest = p;
        return *this;
    }
    Cmd& patrol(Point p)
    {
        m_patrol = p;
        return *this;
    }
    Cmd& flags(uint32_t bits)
    {
        m_flags |= bits;
        return *this;
    }
    // Appends the command and fills it; null when it could not be appended.
    _GROUPCMD* append(_OBJECT* object) const
    {
        // When from() was not called, A and B are -1, the same as a command made by addCmd.
        _GROUPCMD* cmd = CGroupCmdUtils::addCmdWithParams(m_code, m_a, m_b, object);
        if (!cmd)
            return nullptr;
        // Added to the flags the new command already carries, not assigned over them.
        cmd->lFlags |= m_flags;
        std::copy(std::begin(m_p), std::end(m_p), cmd->sParams);
        cmd->lDestX = m_dest.x;
        cmd->lDestY = m_dest.y;
        cmd->lPatrolX = m_patrol.x;
        cmd->lPatrolY = m_patrol.y;
        return cmd;
    }

private:
    int16_t m_code;
    uint32_t m_flags;
    int32_t m_a = -1;
    int32_t m_b = -1;
    int16_t m_p[4] = {0, 0, 0, 90};
    Point m_dest;
    Point m_patrol;
};

// finishCmd works on the command appended last and is where the host mirrors it, so every field
// has to be filled before it and no other command may be appended in between.
void put(_OBJECT* object, const Cmd& cmd)
{
    if (cmd.append(object))
        CGroupCmdUtils::finishCmd(object);
}

// A GO or GO_LAND: a GO_LAND heading the order before it becomes a GO, then it is completed.
void putGo(_OBJECT* object, Cmd cmd)
{
    // The command came in by value, so the extra destination flags do not reach the caller's copy.
    _GROUPCMD* go = cmd.flags(kCmdHasDest | kCmdJoinableDest).append(object);
    if (!go)
        return;
    // The code -1 matches any command, so only the nearest earlier main command is looked at; a
    // GO_LAND further back stays as it is.
    _GROUPCMD* before = CGroupCmdUtils::findCmd(object, go, kCmdMain, -1);
    if (before && before->sCode == GROUPCMD_GO_LAND)
        before->sCode = GROUPCMD_GO;
    CGroupCmdUtils::finishCmd(object);
}

// WAITFORDISTANCE with its parameters, then the wait loop until the members arrived.
void putArrivalWait(_OBJECT* object, Point from, int16_t p0, int16_t p1)
{
    put(object, Cmd(GROUPCMD_WAITFORDISTANCE, kCmdWaiting).from(from).params(p0, p1));
    put(object, Cmd(GROUPCMD_JMP_ONSTATE, 0xc).params(3, 0));
    put(object, Cmd(GROUPCMD_WAIT, 0x104).params(kWaitTicks));
    put(object, Cmd(GROUPCMD_JMP, kCmdParamsSet).params(-4));
}

// The players of the session the orders are mirrored in.
const NetPlayerTable& sessionPlayers()
{
    // Prefers the layer the object messages are bound to and falls back to the global one when
    // they have none.
    const CNetMsgLayer* layer = objectMessages()->messageLayer();
    return (layer ? *layer : netmsgLayer()).session().players;
}

// Command 6 for an object that a player with input mode 1 has selected: the slot and the point.
void putSelectedBy(_OBJECT* object, Point to)
{
    // The slot is checked before it indexes the player table, and the command is left out entirely
    // unless that player is in input mode 1.
    const int16_t slot = object->sLockParty;
    // -1 none and 0x8000 a script lock; a word outside the table names no player either.
    if (!netPlayerSlotValid(slot))
        return;
    if (getPartyInputMode(sessionPlayers()[size_t(slot)]) != kSelectedByInputMode)
        return;
    put(object, Cmd(kGroupCmdSelectedBy, kCmdWaiting).from(to).params(slot));
}

// Judges the type, not the present state, which is why newDestination also asks do_obj_isAirborne.
bool isFlyingType(const _OBJECT* object)
{
    return typeLong(object->sGroup, kColAltitude) > kFlyingAltitude;
}

// Drops the fractions; newDestination measures from the float position instead.
Point position(const _OBJECT& object)
{
    return {int32_t(object.fSubX), int32_t(object.fSubY)};
}

int32_t heightShift(const _OBJECT* object)
{
    return int32_t(do_obj_getHeightShift(object));
}

// The map rectangle of the running level; false without a level.
bool mapSize(int32_t& width, int32_t& height)
{
    // The route map counts 16-unit cells, so a map 100 cells wide gives 1600 units. An empty map
    // is treated like no level, which keeps the upper bounds in clampToMap from falling below 0.
    const CRouteMap* map = routeServer().routeMap();
    if (!map || map->getWidth() <= 0 || map->getHeight() <= 0)
        return false;
    width = map->getWidth() * kCell;
    height = map->getHeight() * kCell;
    return true;
}

struct Spot {
    float x = 0.0f;
    float y = 0.0f;
};

// The last valid unit is width - 1: on a 1600-unit map 1700 becomes 1599 and -5 becomes 0. Without
// a level the point passes through unchanged.
Point clampToMap(Point p)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!mapSize(width, height))
        return p;
    return {std::clamp(p.x, 0, width - 1), std::clamp(p.y, 0, height - 1)};
}

// Same bounds as the whole-unit version, but keeps the fraction that the distance test in
// newDestination depends on.
Spot clampToMap(Spot p)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!mapSize(width, height))
        return p;
    return {std::clamp(p.x, 0.0f, float(width - 1)), std::clamp(p.y, 0.0f, float(height - 1))};
}

Point listEnd(_OBJECT* object)
{
    Point p;
    CGroupCmdUtils::getListEndPos(object, p.x, p.y);
    return p;
}

// Where a new order starts: the end of the list when appending, else where the object stands.
Spot orderStart(_OBJECT* object, uint32_t modifiers)
{
    if (!(modifiers & kOrderAppend))
        return {object->fSubX, object->fSubY};
    const Point end = listEnd(object);
    return {float(end.x), float(end.y)};
}

// The centre of the squad's formation (its main row's middle, lifted by the height shift); the
// object's own lifted position when the member list is shorter than the formation says.
Point formationCenter(_OBJECT* object)
{
    // An empty optional leads to the fallback below, which adds the height shift itself so that
    // both ways answer a lifted point.
    if (const std::optional<_vector2D> centre = getSquadFormationCenter(*object))
        return {int32_t(centre->x), int32_t(centre->y)};
    Point p = position(*object);
    p.y += heightShift(object);
    return p;
}

// The start of a new block: the list's end when appending, else where the squad stands.
Point blockStart(_OBJECT* object, uint32_t modifiers)
{
    if (modifiers & kOrderAppend)
        return listEnd(object);
    if (do_squad_mainTypeHasCol31(object)) {
        _OBJEXT* ext = objExtOf(object);
        // A width of 0 means none has been set. The type's default is stored in the record, not
        // just used here, because putFormationMove reads it from there afterwards.
        if (!ext || ext->sFormationWidth == 0) {
            ext = getObjExt(object);
            if (ext)
                ext->sFormationWidth = int16_t(typeLong(object->sGroup, kColFormationWidths, 1));
        }
        return formationCenter(object);
    }
    // Without a formation the first member of the list stands for the whole squad.
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    Point p = position(*members.front());
    p.y += heightShift(object);
    return p;
}

// The facing at the destination: 0 along +y, 90 along +x, turned by 270 so that -1 faces the
// direction of travel.
int32_t travelHeading(Point from, Point to)
{
    // The destination is passed first, so the angle points backwards and the turn corrects it: 180
    // gives 450 % 360 = 90, and 90 gives 360 % 360 = 0.
    const float angle = angleBetweenPoints(float(to.x), float(to.y), float(from.x), float(from.y));
    return (int32_t(angle) + 270) % 360;
}

int32_t formationHeading(_OBJECT* object, uint32_t modifiers, int32_t heading, Point from, Point to)
{
    // The keep-heading modifier wins over the caller's heading; only a heading that is still -1
    // after that is worked out from the direction of travel.
    if (modifiers & kOrderKeepHeading) {
        const _OBJEXT* ext = objExtOf(object);
        heading = ext ? ext->sAngle : kHeadingWithoutRecord;
    }
    if (heading == -1)
        heading = travelHeading(from, {to.x, to.y + heightShift(object)});
    return heading;
}

void fireOnSquad(_OBJECT* object, int32_t event)
{
    for (_OBJECT* member : squadMembersOrSelf(object))
        do_event_fire(member, event, false);
}

// The commands that lay a formation squad out at (x, y) and start it moving.
void putFormationMove(_OBJECT* object, uint32_t modifiers, Point from, Point to, int16_t kind, int32_t heading)
{
    // Settled before the placement below, which needs the heading and may move the destination.
    heading = formationHeading(object, modifiers, heading, from, to);
    const _OBJEXT* record = objExtOf(object);
    int16_t width = record ? record->sFormationWidth : 0;
    // Skipped for first and middle waypoints, whose points stay where the planned path put them.
    if (!do_obj_isAirborne(object) && typeLong(object->sGroup, kColNoPlacement) == 0 && !(kind & kWaypointKinds)) {
        CGroupCmdUtils::placeFormation(object, heading, from.x, from.y, to.x, to.y);
        // Read again because placeFormation may have narrowed the formation.
        record = objExtOf(object);
        width = record ? record->sFormationWidth : 0;
    }
    _OBJEXT* ext = getObjExt(object);
    if (ext) {
        objExtSetLastPos(ext, to.x, to.y);
        // The double modulo brings negative headings into 0 to 359: -90 becomes 270. The commands
        // below carry the heading as it was given.
        ext->sAngle = int16_t(((heading % 360) + 360) % 360);
    }
    const auto h = int16_t(heading);
    // Both the modifier and the record's flag are needed to keep the present formation; then no
    // RECOMPUTEFORMATION is queued and the route command gets mode 1.
    if ((modifiers & kOrderKeepHeading) && ext && (ext->lFlags & kExtKeepFormation)) {
        put(object, Cmd(GROUPCMD_ASSIGNGETROUTETIX, kCmdRoute).params(1).dest(to));
    } else {
        const int16_t planned = (kind & kPlannedKinds) ? 1 : 0;
        put(object, Cmd(GROUPCMD_RECOMPUTEFORMATION, kCmdRoute | kCmdMain).params(h, width, planned).dest(to));
        const int16_t mode = (kind & kDestPlanMode2) ? 2 : 0;
        put(object, Cmd(GROUPCMD_ASSIGNGETROUTETIX, kCmdRoute).params(mode).dest(to));
    }
    if (kind & kWaypointKinds) {
        // Queued ahead of the GO with the same kind, width and heading; a change to the GO's
        // parameters belongs here as well.
        put(object, Cmd(GROUPCMD_CHECKMAPTHERE, kCmdRoute).from(to).params(0, kind, width, h).dest(to));
        put(object, Cmd(GROUPCMD_ALL_JMP_ONSTATE, kCmdRoute).params(6, -1));
    }
    putGo(object, Cmd(GROUPCMD_GO).from(from).params(0, kind, width, h).dest(to));
}

// The landing tail of a type that can land: try to land at the end of the order.
void putLanding(_OBJECT* object, Point from, Point to, int16_t kind)
{
    // Two tests, each followed by a conditional jump, stand before the GO_LAND, so the landing is
    // attempted only when the list runs through both.
    put(object, Cmd(GROUPCMD_CANLAND));
    put(object, Cmd(GROUPCMD_JMP_ONSTATE_LABEL, 0xc).params(1, 0));
    put(object, Cmd(GROUPCMD_ISLASTCOMMAND));
    put(object, Cmd(GROUPCMD_JMP_ONSTATE_LABEL, 0xc).params(1, 0));
    putGo(object, Cmd(GROUPCMD_GO_LAND).from(from).params(0, kind).dest(to));
    putArrivalWait(object, from, int16_t(typeLong(object->sGroup, kColWaitDistance)), 0);
}

// The point at a distance along a polyline; its last point past the end.
Point pointAlong(const std::vector<_vector2D>& line, float distance)
{
    // Uses up the distance segment by segment. On (0,0), (100,0), (100,100) a distance of 150
    // spends 100 on the first segment and lands halfway along the second, at (100,50). The line
    // must not be empty, as its last point is the fallback.
    for (size_t i = 1; i < line.size(); ++i) {
        const float dx = line[i].x - line[i - 1].x;
        const float dy = line[i].y - line[i - 1].y;
        const float length = std::hypot(dx, dy);
        // The length test keeps repeated points from causing a division by zero.
        if (distance <= length && length > 0.0f) {
            const float t = distance / length;
            return {int32_t(line[i - 1].x + dx * t), int32_t(line[i - 1].y + dy * t)};
        }
        distance -= length;
    }
    return {int32_t(line.back().x), int32_t(line.back().y)};
}

float lineLength(const std::vector<_vector2D>& line)
{
    float length = 0.0f;
    for (size_t i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return length;
}

// The members of the squad not flagged for removal.
int32_t activeMembers(_OBJECT* object)
{
    int32_t n = 0;
    for (const _OBJECT* member : squadMembersOrSelf(object))
        n += member->bDeleted == 0;
    return n;
}

// The formation width of a line order: the units that fit on a line of 100 units or more within
// the type's limits, else the squad's present width.
int16_t lineWidth(_OBJECT* object, Point a, Point b, int32_t units)
{
    // A drag this short is taken as a point, so the present width stays, or 0 without a record.
    if (std::hypot(float(b.x - a.x), float(b.y - a.y)) < kLineMinimum) {
        const _OBJEXT* ext = objExtOf(object);
        return ext ? ext->sFormationWidth : 0;
    }
    const int32_t low = typeLong(object->sGroup, kColFormationWidths, 0);
    const int32_t high = typeLong(object->sGroup, kColFormationWidths, 2);
    // std::clamp needs ordered bounds, so an upper limit below the lower one is raised to it. With
    // limits 3 and 8, 12 units give a width of 8.
    return int16_t(std::clamp(units, low, std::max(low, high)));
}

}  // namespace

int32_t CGroupCmdUtils::waypointCount(int32_t length, int32_t spacing)
{
    // A missing spacing cell reads 0: such paths are given as one joinable block.
    if (spacing <= 0 || length < spacing)
        return 0;
    // With spacing 500, a length of 1300 leaves 300 and keeps 2 waypoints, while 1100 leaves 100
    // and drops from 2 to 1. The last waypoint so stays at least half a spacing before the end,
    // and a length of 740 gives none.
    int32_t n = length / spacing;
    if (length % spacing < spacing / 2)
        --n;
    return n;
}

void CGroupCmdUtils::newDestination(_OBJECT* object, uint32_t modifiers, int32_t x, int32_t y, int32_t heading)
{
    if (!object)
        return;
    // These cases need no shared path and get one plain block; addNewDestination clamps the point
    // itself.
    if (isFlyingType(object) || do_obj_isAirborne(object) || squadMembersOrSelf(object).size() <= 1 ||
        !squadListOf(object)) {
        addNewDestination(object, modifiers, x, y, kDestPlain, heading);
        return;
    }
    if (_OBJECT* leader = do_squad_getLeader(object))
        object = leader;
    // The distance counts from where the object stands exactly, not from its whole units.
    const Spot start = clampToMap(orderStart(object, modifiers));
    const Point from{int32_t(start.x), int32_t(start.y)};
    const Point to = clampToMap(Point{x, y});
    // Straight-line distance; a destination at exactly the limit still counts as near.
    if (std::hypot(float(to.x) - start.x, float(to.y) - start.y) <= kPlanningDistance) {
        addNewDestination(object, modifiers, to.x, to.y, kDestPlain, heading);
        return;
    }
    // Planned before anything is stopped or appended, so an unreachable destination leaves the
    // squad's present orders untouched.
    const std::vector<_vector2D> path = planProbePath(*object, from.x, from.y, to.x, to.y);
    if (path.size() < 2)
        return;  // no way there: no order
    const auto length = int32_t(lineLength(path));
    const int32_t spacing = settingsLong(kColWaypointSpacing);
    const int32_t n = waypointCount(length, spacing);
    if (n == 0) {
        // The path is too short to divide, so the whole move is one block, marked joinable so that
        // addNewDestination may hand it to a movement already under way.
        addNewDestination(object, modifiers, to.x, to.y, kDestJoinable, heading);
        return;
    }
    // Only the first block uses the caller's modifiers and may therefore replace the old orders.
    // The others must append, or blockStart would begin them where the squad stands instead of at
    // the previous waypoint. With spacing 500 and length 1300 the waypoints lie at 500 and 1000,
    // and the last block covers the remaining 300.
    for (int32_t i = 1; i <= n; ++i) {
        const Point p = pointAlong(path, float(spacing) * float(i));
        addNewDestination(object, i == 1 ? modifiers : modifiers | kOrderAppend, p.x, p.y,
                          i == 1 ? kDestFirstWaypoint : kDestMiddleWaypoint, heading);
    }
    addNewDestination(object, modifiers | kOrderAppend, to.x, to.y, kDestLastWaypoint, heading);
}

void CGroupCmdUtils::addNewDestination(_OBJECT* object, uint32_t modifiers, int32_t x, int32_t y, int32_t kindWord,
                                       int32_t heading)
{
    if (!object)
        return;
    const auto kind = int16_t(kindWord);
    Point to = clampToMap(Point{x, y});
    // Fires for every block, so a move with n waypoints raises the event n + 1 times per member.
    fireOnSquad(object, kEventNewDestination);
    // Done once per order: middle and last waypoints skip it, since stopping the squad there would
    // discard the blocks just queued.
    if (!(kind & kPlannedKinds)) {
        if (!(modifiers & kOrderAppend))
            do_obj_stopSquad(object);
        putSelectedBy(object, to);
        addEnsureMoveableMode(object);
        // An appended joinable order ends here when a movement under way takes the point; the
        // block below is then not built.
        if ((modifiers & kOrderAppend) && (kind & kDestJoinable) && do_group_orderMoveTo(to.x, to.y, object))
            return;
    }
    // Comes after the join attempt and command 6, which both work with the point as ordered.
    to.y -= heightShift(object);
    if (_OBJEXT* ext = objExtOf(object))
        ext->lFlags &= ~kObjExtFormationBits;
    // Taken once, before the block's own destination commands are queued, so that its CONTINUE, GO
    // and waits share the same start.
    const Point from = blockStart(object, modifiers);
    if (!(kind & kWaypointKinds)) {
        put(object, Cmd(GROUPCMD_CONTINUE, kCmdMark | kCmdHasDest | kCmdMain).from(from).dest(to).patrol(from));
    }
    put(object, Cmd(GROUPCMD_WAITFOROTHERS, kCmdWaiting));
    if (!(kind & kWaypointKinds) && !do_obj_isAirborne(object)) {
        Point free;
        // Failure is reported through x alone, so y must not be used before that test; without a
        // free position the ordered point stays.
        do_bgrid_findFreePos(to.x, to.y, free.x, free.y);
        if (free.x != kNoFreePos)
            to = free;
    }
    // Runs after the free-position search because it has the final say on the point for these
    // types.
    if (!(kind & kWaypointKinds) && do_type_hasCol245Line(object))
        nearestLandingSpot(to.x, to.y);
    if (do_squad_mainTypeHasCol31(object)) {
        // The destination goes in by value: a shift made by the formation placement affects the
        // commands queued there, not the point used by the landing tail below.
        putFormationMove(object, modifiers, from, to, kind, heading);
    } else {
        put(object, Cmd(GROUPCMD_ASSIGNGETROUTETIX, kCmdParamsSet).params(1).dest(to));
        putGo(object, Cmd(GROUPCMD_GO, kCmdParam2Valid).from(from).params(0, kind).dest(to));
    }
    if (kind & kWaypointKinds)
        putArrivalWait(object, from, kWaypointWaitDistance, 0);
    else
        putArrivalWait(object, from, int16_t(typeLong(object->sGroup, kColWaitDistance)), 0);
    if (do_type_hasCol245Line(object))
        putLanding(object, from, to, kind);
    // Marks the end of the block, which getOfsCmd counts in mode 1 to step over whole blocks.
    put(object, Cmd(GROUPCMD_CONTINUE, kCmdBlockEnd));
}

void CGroupCmdUtils::placeFormation(_OBJECT* object, int32_t heading, int32_t startX, int32_t startY, int32_t& x,
                                    int32_t& y)
{
    if (!object)
        return;
    // Ground units start from a free building-grid position, so the push below is measured from
    // there; if none is found the given point is used.
    if (!do_obj_isAirborne(object)) {
        int32_t fx = x;
        int32_t fy = y;
        do_bgrid_findFreePos(x, y, fx, fy);
        if (fx != kNoFreePos) {
            x = fx;
            y = fy;
        }
    }
    PushPlacement placed = placeWithPush(*object, x, y, heading);
    // Either limit alone is enough: a push of 65 with no crowding already asks for a narrower
    // formation.
    if (placed.length() > kAcceptedPush || placed.crowding > kCrowdingLimit)
        placed = narrowFormation(*object, x, y, heading, placed);
    x += placed.dx;
    y += placed.dy;
    // Has to come last, since the push may have moved the point to where the start cannot reach
    // it.
    keepReachable(*object, heading, startX, startY, x, y);
}

void CGroupCmdUtils::addNewDestinationLine(_OBJECT* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!squadListOf(object))
        return;
    _OBJECT* member = squadMembersOrSelf(object).front();
    const Point a{x1, y1};
    const Point b{x2, y2};
    const auto heading = int16_t(travelHeading(a, b));
    // Members flagged for removal are not counted, so they take no room on the line.
    const int32_t units = formationLineUnits(x1, y1, x2, y2, kLineSpacing, activeMembers(member));
    const int16_t width = lineWidth(member, a, b, units);
    do_obj_stopSquad(member);
    // Stopping should leave no list; if one remains, the order is dropped instead of being mixed
    // into it.
    if (cmdListOf(member))
        return;
    const Point end = listEnd(member);
    put(member, Cmd(GROUPCMD_CONTINUE).from(end).patrol(end));
    putSelectedBy(member, a);
    put(member, Cmd(GROUPCMD_WAITFOROTHERS, kCmdWaiting));
    if (do_squad_mainTypeHasCol31(member)) {
        // The formation is laid out at the line's first point; the second one only gives the
        // heading and the width.
        put(member, Cmd(GROUPCMD_RECOMPUTEFORMATION, kCmdRoute | kCmdMain).params(heading, width).dest(a));
        put(member, Cmd(GROUPCMD_ASSIGNGETROUTETIX, kCmdRoute).params(0).dest(a));
    }
    // Queued with put, not putGo: the list was empty when this order began, so there is no earlier
    // GO_LAND to turn into a GO. The destination and main flags are therefore given here.
    put(member, Cmd(GROUPCMD_GO, kCmdJoinableDest | kCmdHasDest | kCmdMark | kCmdMain)
                    .from(end)
                    .params(0, 0, width, heading)
                    .dest(a));
    put(member, Cmd(GROUPCMD_WAITFORDISTANCE, kCmdWaiting)
                    .from(end)
                    .params(typeLong(member->sGroup, kColWaitDistance)));
    put(member, Cmd(GROUPCMD_JMP_ONSTATE).params(3, 0));
    put(member, Cmd(GROUPCMD_WAIT, kCmdWaiting).params(kWaitTicks));
    put(member, Cmd(GROUPCMD_JMP).params(-4));
    put(member, Cmd(GROUPCMD_CONTINUE));
}

void CGroupCmdUtils::setFormationKind(_OBJECT* object, int32_t kind)
{
    if (!squadListOf(object))
        return;
    _OBJECT* member = squadMembersOrSelf(object).front();
    const _OBJEXT* record = objExtOf(member);
    // Passed on as an explicit heading, because a squad re-forming on the spot has no direction of
    // travel to derive one from.
    const int32_t heading = record ? record->sAngle : kHeadingWithoutRecord;
    do_obj_stopSquad(member);
    // The centre is lifted by the height shift, which addNewDestination takes off again, so the
    // squad re-forms in place.
    const Point centre = formationCenter(member);
    // Has to be stored before the new block is queued, so that the re-forming order finds the new
    // kind in the record.
    if (_OBJEXT* ext = getObjExt(member))
        ext->sFormationKind = int16_t(kind);
    addNewDestination(member, 0, centre.x, centre.y, kDestPlain, heading);
}

void CGroupCmdUtils::pointTowardObject(_vector2D& point, const _OBJECT* object, int32_t x, int32_t y)
{
    point = {float(x), float(y)};
    if (!object)
        return;
    const float dx = object->fSubX - float(x);
    const float dy = object->fSubY - float(y);
    const float length = std::hypot(dx, dy);
    if (length <= 0.0f)
        return;
    // The range is not limited to the object's distance: from (0,0) toward an object at (30,40)
    // with range 100 the result is (60,80), beyond the object.
    const float range = static_cast<float>(typeLong(object->sGroup, kColRange, 1));
    point.x += dx / length * range;
    point.y += dy / length * range;
}

void CGroupCmdUtils::pointTowardSelf(_vector2D& point, const _OBJECT* object)
{
    if (!object) {
        point = {0.0f, 0.0f};
        return;
    }
    pointTowardObject(point, object, int32_t(object->fSubX), int32_t(object->fSubY));
}

// Reads state shared by all placements, as the two offset getters below do; the next placement
// overwrites it, so it has to be read straight after the one of interest.
float CGroupCmdUtils::getPushResult()
{
    return pushCircleFuncs().crowding();
}

int32_t cui_getPushOffsetX()
{
    return pushCircleFuncs().lastPushX();
}

int32_t cui_getPushOffsetY()
{
    return pushCircleFuncs().lastPushY();
}

}  // namespace zq
