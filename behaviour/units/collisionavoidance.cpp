// Collision avoidance: the twice-a-second look around a driving unit, who gives way to whom, the
// avoidance speed limit, and the guard-ground check that runs with it.
#include "behaviour/units/collisionavoidance.h"

#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/collision.h"
#include "objects/motion/objectspeed.h"
#include "objects/motion/pathfollowing.h"
#include "map/search/attribsearch.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typemotion.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbchanges.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace zq {

namespace {

// Tests compare the look with the plain one that predicts every candidate passing the cheap tests.
bool g_everyPrediction = false;

int32_t wholeDistance(const _OBJECT& a, const _OBJECT& b)
{
    const int32_t dx = int32_t(objectMapX(b)) - int32_t(objectMapX(a));
    const int32_t dy = int32_t(objectMapY(b)) - int32_t(objectMapY(a));
    return int32_t(std::sqrt(double(dx) * dx + double(dy) * dy));
}

int32_t directionTo(const _OBJECT& from, const _OBJECT& to)
{
    return CDirection32::vectorToDir32(objectMapX(to) - objectMapX(from), objectMapY(to) - objectMapY(from));
}

// Whether the unit leaves o to the collision test: o lies ahead of it and the two do not head
// straight for each other (then each finds the other ahead and neither gives way by this rule).
bool isAheadAndNotHeadOn(const _OBJECT& unit, const _OBJECT& o)
{
    const int32_t a = CDirection32::dirDiff32(directionTo(unit, o), unit.sDriveDirection);
    if (a >= kAvoidAwayLimit)
        return false;
    if (a <= kAvoidHeadOnLimit) {
        const int32_t b = CDirection32::dirDiff32(directionTo(o, unit), o.sDriveDirection);
        if (b <= kAvoidHeadOnLimit)
            return false;
    }
    return true;
}

// o gives way to the unit already.
bool yieldsTo(const _OBJECT& o, const _OBJECT& unit)
{
    return (o.lObjAttribs3 & kAttr3LimitB) && o.sYieldTarget == unit.sObjNr;
}

// The look's collision predictions of the unit: its own steps are simulated at the first.
class UnitForecast {
public:
    explicit UnitForecast(const _OBJECT& unit) : m_unit(unit) {}
    bool willCollideWith(const _OBJECT& o)
    {
        if (!m_forecast)
            m_forecast.emplace(m_unit);
        return m_forecast->willCollideWith(o);
    }

private:
    const _OBJECT& m_unit;
    std::optional<CCollisionForecast> m_forecast;
};

struct YieldChoice {
    float best = kAvoidNoYield;
    bool found = false;
    const _OBJECT* yieldTo = nullptr;
};

// unitRadius: the unit's own column 25, read once per look; widestReach: it plus the largest
// column 25 of any type.
void weigh(const _OBJECT& unit, int32_t unitRadius, int64_t widestReach, const _OBJECT& o, YieldChoice& choice,
           UnitForecast& forecast)
{
    if ((unit.lObjAttribs2 & kAttr2NoMutualAvoidance) && (o.lObjAttribs2 & kAttr2NoMutualAvoidance))
        return;
    if (std::abs(int32_t(unit.sHeight) - int32_t(o.sHeight)) >= kAvoidHeightDifference)
        return;
    // Most units around lie beyond what any type reaches: their type is not read.
    const int32_t distance = wholeDistance(unit, o);
    if (distance > widestReach)
        return;
    const int32_t reach = unitRadius + typeMotionValues(o.sGroup).avoidRadius;
    if (distance > reach)
        return;
    // The maximum speed ranks the units: the faster type has way.
    if (unit.sSinkLimit < o.sSinkLimit)
        choice.best = 0.0f;
    else if (unit.sSinkLimit > o.sSinkLimit)
        return;
    else if (!isAheadAndNotHeadOn(unit, o))
        return;
    // Once a unit to yield to is chosen, o can change the choice only with a lower cap; without
    // one its prediction would change nothing.
    const float half = o.fWantedSpeed * 0.5f;
    if (choice.yieldTo && !(half < choice.best) && !g_everyPrediction)
        return;
    // The prediction costs most: the cheap reasons to leave o go first.
    if (yieldsTo(o, unit) || (o.lObjAttribs1 & kAttr1IdleForAvoidance) || do_obj_isNearDestination(&o) ||
        !forecast.willCollideWith(o))
        return;
    // Half the speed of the slowest unit it would hit; a unit that has way over this one holds the
    // cap at 0 (the minimum speed then).
    if (half < choice.best || !choice.yieldTo) {
        choice.best = std::min(choice.best, half);
        choice.yieldTo = &o;
    }
    choice.found = true;
}

// Two units of equal rank driving straight at each other: neither gives way by the rule above, so
// each turns aside over a point off its way and they pass each other. unitRadius and widestReach as
// for weigh.
bool isHeadOnPair(const _OBJECT& unit, int32_t unitRadius, int64_t widestReach, const _OBJECT& o)
{
    if (unit.sSinkLimit != o.sSinkLimit || (o.lObjAttribs1 & kAttr1IdleForAvoidance) || !(o.fWantedSpeed > 0.0f))
        return false;
    if ((unit.lObjAttribs2 & kAttr2NoMutualAvoidance) && (o.lObjAttribs2 & kAttr2NoMutualAvoidance))
        return false;
    if (std::abs(int32_t(unit.sHeight) - int32_t(o.sHeight)) >= kAvoidHeightDifference)
        return false;
    // Closing on each other, the two must turn before the next look: they are seen as far ahead
    // as both drive until then.
    const float closing = (std::max(unit.fSpeed, 0.0f) + std::max(o.fSpeed, 0.0f)) * kHeadOnLookAheadSeconds;
    const float distance = float(wholeDistance(unit, o));
    if (distance > float(widestReach) + closing)
        return false;
    const float reach = float(unitRadius + typeMotionValues(o.sGroup).avoidRadius) + closing;
    if (distance > reach)
        return false;
    return CDirection32::dirDiff32(directionTo(unit, o), unit.sDriveDirection) <= kAvoidHeadOnLimit &&
           CDirection32::dirDiff32(directionTo(o, unit), o.sDriveDirection) <= kAvoidHeadOnLimit;
}

bool passable(float x1, float y1, float x2, float y2)
{
    return do_map_checkLine(kBlockingGround, int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)).isNone();
}

struct Way {
    float x = 0.0f, y = 0.0f;  // the point driven at
    float dx = 0.0f, dy = 0.0f;  // unit vector toward it
    float length = 0.0f;
};

// The way toward the path point the object aims at; with behindDetour the point after a detour in
// progress (the way the object turned aside from). False without such a point or at it.
bool wayOf(const _OBJECT& object, bool behindDetour, Way& way)
{
    const _vector2D* points = pathPoints(object);
    const int32_t index = object.sPathIndex - int32_t(behindDetour && do_obj_isDetouring(object));
    if (!points || index <= 0 || index > object.sPathCount)
        return false;
    way.x = points[index - 1].x;
    way.y = points[index - 1].y;
    way.dx = way.x - objectMapX(object);
    way.dy = way.y - objectMapY(object);
    way.length = std::sqrt(way.dx * way.dx + way.dy * way.dy);
    if (!(way.length > 0.0f))
        return false;
    way.dx /= way.length;
    way.dy /= way.length;
    return true;
}

// Whether the unit keeps clear of the units around it on its way to (px, py): no unit comes nearer
// than both collision radii, each going on along its way at its speed while the unit drives there.
// Units that do not avoid each other and those of another height do not count. The first unit it
// would touch answers.
bool keepsClearOnLeg(const _OBJECT& unit, float px, float py, const std::vector<_OBJECT*>& near)
{
    const float ux = objectMapX(unit);
    const float uy = objectMapY(unit);
    const float lx = px - ux;
    const float ly = py - uy;
    const float length = std::sqrt(lx * lx + ly * ly);
    const float speed = std::max(unit.fSpeed, 0.0f);
    if (!(length > 0.0f) || !(speed > 0.0f))
        return true;
    const float time = length / speed;
    const float vx = lx / length * speed;
    const float vy = ly / length * speed;
    const float radius = float(typeMotionValues(unit.sGroup).collisionRadius);
    for (const _OBJECT* o : near) {
        if (o == &unit || ((unit.lObjAttribs2 & kAttr2NoMutualAvoidance) && (o->lObjAttribs2 & kAttr2NoMutualAvoidance)) ||
            std::abs(int32_t(unit.sHeight) - int32_t(o->sHeight)) >= kAvoidHeightDifference)
            continue;
        float ox = 0.0f;
        float oy = 0.0f;
        Way way;
        if (wayOf(*o, false, way)) {
            ox = way.dx * std::max(o->fSpeed, 0.0f);
            oy = way.dy * std::max(o->fSpeed, 0.0f);
        }
        // o relative to the unit: where it stands now and how it moves.
        const float rx = objectMapX(*o) - ux;
        const float ry = objectMapY(*o) - uy;
        const float mx = ox - vx;
        const float my = oy - vy;
        const float moved = mx * mx + my * my;
        const float t = moved > 0.0f ? std::clamp(-(rx * mx + ry * my) / moved, 0.0f, time) : 0.0f;
        const float nearest = std::hypot(rx + mx * t, ry + my * t);
        if (nearest - radius - float(typeMotionValues(o->sGroup).collisionRadius) < 0.0f)
            return false;
    }
    return true;
}

// Turns the unit aside from o (again, instead of a detour in progress); false when neither side is
// passable. Both of a pair choose their side from how they close on each other, not from their own
// ways: on ways that meet at an angle each would find the other on the same side of its way and
// both would turn the same way on the map. Seen from each, the other comes at it along the
// difference of their velocities: each turns to the right of that line (so the two go opposite
// ways), or away from the other when it passes more than a little off the line. A side whose way
// to the point would touch another unit around (one of its own squad driving alongside, one that
// comes on there) gives way to the other side when that one is clear.
bool turnAside(_OBJECT& unit, const _OBJECT& o, const std::vector<_OBJECT*>& near)
{
    Way way;
    if (!wayOf(unit, true, way))
        return false;
    const float ux = objectMapX(unit);
    const float uy = objectMapY(unit);
    const float speed = std::max(unit.fSpeed, 0.0f);
    float cx = way.dx * speed;
    float cy = way.dy * speed;
    Way other;
    if (wayOf(o, false, other)) {
        cx -= other.dx * std::max(o.fSpeed, 0.0f);
        cy -= other.dy * std::max(o.fSpeed, 0.0f);
    }
    float closing = std::sqrt(cx * cx + cy * cy);
    if (!(closing > 0.0f)) {
        cx = way.dx;
        cy = way.dy;
        closing = 1.0f;
    }
    // Right of the closing line on the map (y grows downward); lateral > 0: o lies to the right.
    const float rx = -cy / closing;
    const float ry = cx / closing;
    const float ox = objectMapX(o) - ux;
    const float oy = objectMapY(o) - uy;
    const float lateral = ox * rx + oy * ry;
    const float ahead = std::clamp(ox * way.dx + oy * way.dy, 0.0f, way.length);
    const int32_t radii = typeMotionValues(unit.sGroup).collisionRadius + typeMotionValues(o.sGroup).collisionRadius;
    const float side = float(radii) + kTurnAsideMargin;
    const float forward = std::min(std::max(ahead * 0.5f, side), way.length);
    const float away = lateral > kTurnAsideStraight ? -1.0f : 1.0f;
    // The first side whose way to the point keeps clear of the units around, away from o first;
    // when neither does, the first passable one.
    bool found = false;
    float firstX = 0.0f;
    float firstY = 0.0f;
    for (const float sign : {away, -away}) {
        const float px = ux + way.dx * forward + rx * side * sign;
        const float py = uy + way.dy * forward + ry * side * sign;
        if (!passable(ux, uy, px, py) || !passable(px, py, way.x, way.y))
            continue;
        if (keepsClearOnLeg(unit, px, py, near))
            return do_obj_turnDetour(unit, px, py);
        if (!found) {
            found = true;
            firstX = px;
            firstY = py;
        }
    }
    return found && do_obj_turnDetour(unit, firstX, firstY);
}

// The unit turns aside from the nearest unit coming head-on that it would hit. It keeps looking
// while it turns aside: a unit it meets head-on on its detour (one that turned aside toward it, or
// the same one when its point does not clear it) makes it turn aside again from where it is.
void turnAsideFromHeadOn(_OBJECT& unit, int32_t unitRadius, int64_t widestReach, const std::vector<_OBJECT*>& near,
                         UnitForecast& forecast)
{
    if (!(unit.fWantedSpeed > 0.0f))
        return;
    const _OBJECT* nearest = nullptr;
    int32_t nearestDistance = 0;
    for (const _OBJECT* o : near) {
        if (o == &unit || !isHeadOnPair(unit, unitRadius, widestReach, *o))
            continue;
        const int32_t d = wholeDistance(unit, *o);
        if ((!nearest || d < nearestDistance) && forecast.willCollideWith(*o)) {
            nearest = o;
            nearestDistance = d;
        }
    }
    if (nearest)
        turnAside(unit, *nearest, near);
}

// The largest avoidance radius (column 25) of any type, found again after the database changed.
// Main thread only, like the avoidance.
int32_t largestAvoidRadius()
{
    static bool known = false;
    static uint32_t changes = 0;
    static int32_t largest = 0;
    if (!known || changes != itemDbChangeCount()) {
        changes = itemDbChangeCount();
        largest = 0;
        for (size_t type = 0; type < g_itemDb.items.size() && type <= size_t(INT16_MAX); ++type)
            largest = std::max(largest, typeLong(int32_t(type), kColAvoidRadius));
        known = true;
    }
    return largest;
}

void collectNeighbour(void* context, _OBJECT* o)
{
    static_cast<std::vector<_OBJECT*>*>(context)->push_back(o);
}

// Collects the unit's neighbourhood; true when any object lies within the search radius. Only
// objects within the unit's column 25 plus the largest column 25 of any type can pass the look's
// distance test, so the query reaches no further (in the same cell order as the whole radius).
bool collectNeighbours(const _OBJECT& unit, std::vector<_OBJECT*>& near)
{
    const int32_t x = int32_t(objectMapX(unit));
    const int32_t y = int32_t(objectMapY(unit));
    // The head-on look reaches further by what the unit and one as fast drive until the next look.
    const auto ahead = int64_t(std::clamp(unit.fSpeed, 0.0f, float(kAvoidSearchRadius)) * 2.0f * kHeadOnLookAheadSeconds);
    const int64_t reach = int64_t(typeMotionValues(unit.sGroup).avoidRadius) + largestAvoidRadius() + ahead;
    const auto radius = int32_t(std::clamp<int64_t>(reach, 0, kAvoidSearchRadius));
    if (radius > 0 && visitObjectsInRadius(x, y, radius, &collectNeighbour, &near))
        return true;
    // Nothing that near (the unit itself is filed, so this is rare): whether anything is in reach.
    // What lies beyond the near radius fails the look's distance test, so it is not kept.
    return radius < kAvoidSearchRadius && visitObjectsInRadius(
                                               x, y, kAvoidSearchRadius, [](void*, _OBJECT*) {}, nullptr);
}

void lookAround(_OBJECT& unit)
{
    // One look at a time (main thread only): the buffer keeps its capacity from look to look.
    static std::vector<_OBJECT*> near;
    near.clear();
    if (collectNeighbours(unit, near))
        unit.lObjAttribs3 &= ~kAttr3LimitB;
    YieldChoice choice;
    const int32_t unitRadius = typeMotionValues(unit.sGroup).avoidRadius;
    const int64_t widestReach = int64_t(unitRadius) + largestAvoidRadius();
    // The unit does not change until it turns aside, after the last prediction.
    UnitForecast forecast(unit);
    for (const _OBJECT* o : near)
        if (o != &unit)
            weigh(unit, unitRadius, widestReach, *o, choice, forecast);
    turnAsideFromHeadOn(unit, unitRadius, widestReach, near, forecast);
    if (!choice.found || !(unit.fWantedSpeed > 0.0f))
        return;
    const float yieldSpeed = typeMotionValues(unit.sGroup).speedProfile[0];
    const float best = std::max(std::min(choice.best, yieldSpeed), kAvoidMinimumSpeed);
    unit.lObjAttribs3 |= kAttr3LimitB;
    unit.fAvoidSpeedLimit = best;
    const float old = unit.fWantedSpeed;
    do_obj_stepSpeed(unit, best);
    // Only the host looks around: its clients' copies take the new speed after this tick's
    // movement, as the unit does.
    if (unit.fWantedSpeed != old)
        mirrorWantedSpeed(unit, getGameTime());
    if (choice.yieldTo)
        unit.sYieldTarget = choice.yieldTo->sObjNr;
}

}  // namespace

void setAvoidanceEveryPrediction(bool on)
{
    g_everyPrediction = on;
}

void do_obj_avoidCollisions(_OBJECT* object)
{
    if (!object)
        return;
    _OBJECT& unit = *object;
    if (unit.sPathIndex == 0 && unit.fWantedSpeed == 0.0f && unit.fSpeed != 0.0f) {
        unit.fSpeed = 0.0f;
        // A client's copy would start its next path at the old speed.
        writeHostObjectMessage(unit, NetMsg<NETMSG_SPEED_0>{});
    }
    if (do_obj_isIdle(&unit)) {
        unit.lObjAttribs1 |= kAttr1IdleForAvoidance;
        return;
    }
    unit.lObjAttribs1 &= ~kAttr1IdleForAvoidance;
    unit.lAvoidPhase += getGameTimeElapsed();
    if (unit.lAvoidPhase >= kAvoidPeriod) {
        unit.lAvoidPhase %= kAvoidPeriod;
        lookAround(unit);
    }
    do_obj_checkGuardGround(&unit);
}

bool do_obj_isNearDestination(const _OBJECT* object)
{
    if (!object || object->sPathCount <= 0)
        return false;
    const _vector2D* points = pathPoints(*object);
    if (!points)
        return false;
    const int32_t dx = int32_t(points[0].x) - int32_t(objectMapX(*object));
    const int32_t dy = int32_t(points[0].y) - int32_t(objectMapY(*object));
    return int32_t(std::sqrt(double(dx) * dx + double(dy) * dy)) <= kNearDestinationDistance;
}

}  // namespace zq
