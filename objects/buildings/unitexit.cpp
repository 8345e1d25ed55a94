// Produced units leaving their building.
#include "objects/buildings/unitexit.h"

#include "behaviour/events/events.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/buildings/products.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/motion/movementstep.h"
#include "objects/motion/moverequest.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/geometry/vector2d.h"

namespace zq {

namespace {

// Sends a finished unit out of its building. The release first checks that the unit is free to go,
// then picks a destination, which may already place the unit inside a rally target. After that it
// sets the unit's state and facing, renews its key, makes it selectable and orders the move. Last,
// the unit may join the group of a unit produced earlier.
constexpr int16_t kStateActive = 2;
constexpr uint32_t kObjExtReleased = 1u << 11;
constexpr int32_t kReleaseAngleTurn = 270;
constexpr int32_t kProducedVector = 1;

struct Destination {
    int32_t x = 0;
    int32_t y = 0;
    _OBJECT* reference = nullptr;
};

bool canLeave(const _OBJECT& unit)
{
    // A path index above 0 or a pending route request means the unit is still under way.
    return do_obj_isIdle(&unit) && pathPointIndex(unit) <= 0 && routeServer().pendingCount(unit.sObjNr) == 0;
}

// The building's rally point, or its live rally target's; a selectable target takes the unit in.
Destination chooseDestination(_OBJECT* building, _OBJECT* unit)
{
    // The liveness test comes first, so a building without a live rally target falls back to its
    // own rally point.
    _OBJECT* target = do_obj_isRallyTargetLive(building) ? getRefObjectLive(building->rallyTarget) : nullptr;
    if (!target)
        return {building->sRallyX, building->sRallyY, building};
    // An unselectable target lends only its rally point; the building stays the reference of the
    // move.
    if (!do_obj_isSelectable(target))
        return {target->sRallyX, target->sRallyY, building};
    // The unit is put at the target's position and into its vector 0, so the move that follows
    // starts from the target.
    do_obj_setPos(*unit, objectMapX(*target), objectMapY(*target));
    do_obj_setOnMap(unit, true, true);
    do_col_add(unit, 0, target, true);
    do_event_fire(building, kEventUnitSentToRallyTarget, false);
    return {target->sRallyX, target->sRallyY, target};
}

void aimAt(_OBJECT* building, _OBJECT* unit, const Destination& to)
{
    unit->sState = kStateActive;
    unit->sMoveTargetX = unit->sRouteX = int16_t(to.x);
    unit->sMoveTargetY = unit->sRouteY = int16_t(to.y);
    // Without an extension record the state and move target above still apply; only the flag and
    // the angle are left out.
    _OBJEXT* ext = getObjExt(unit);
    if (!ext)
        return;
    ext->lFlags |= kObjExtReleased;
    // Measured from the building, not the unit, which may already stand at the rally target.
    const _vector2D way{float(to.x) - objectMapX(*building), float(to.y) - objectMapY(*building)};
    // The turn is added without wrapping, so an angle of 90 is passed on as 360.
    objExtSetAngle(ext, int32_t(way.getAngle()) + kReleaseAngleTurn);
}

// The unit's key loses its bound-supply bit and names the unit again in the opsid map.
void rekey(_OBJECT* unit)
{
    CObjectWorld& world = objectWorld();
    const bool shown = (unit->lObjAttribs3 & kAttr3InOpsIdGrid) && !(unit->lObjAttribs3 & kAttr3Inactive);
    // The unit leaves the sectors under its old key and returns below under the new one; changing
    // the key in between keeps the two calls matched.
    if (shown)
        opsIdSectorsRemoveObject(world.osectors, unit);
    // A key of -1 means none, so there is no bit to clear and nothing to enter in the map.
    if (unit->sOpsId != -1) {
        unit->sOpsId &= ~kOpsIdBoundSupply;
        if (!unit->bDestroyed)
            world.opsIds.insert(unit->sOpsId, unit);
    }
    if (shown)
        opsIdSectorsInsertObject(world.osectors, unit);
}

// The unit joins the group of the first waiting unit of its stance the building produced; none
// when the unit is listed itself first.
void joinWaitingUnit(_OBJECT* building, _OBJECT* unit)
{
    const int16_t stance = do_obj_getStance(unit);
    for (int32_t i = 0, n = do_obj_getColCount(building, kProducedVector); i < n; ++i) {
        _OBJECT* member = getRefObject(do_col_get(building, kProducedVector, i));
        // Meeting the unit itself ends the search, so it can only join units listed before it.
        if (member == unit)
            return;
        // Members with a command list of their own are passed over, as are dead references and
        // other stances.
        if (!member || do_obj_getStance(member) != stance || cmdListOf(member))
            continue;
        const bool recording = g_cmdRecording;
        // Recording is forced on just for the append, then put back to whatever it was.
        g_cmdRecording = true;
        appendToCmdGroup(unit, member, false, false, false);
        g_cmdRecording = recording;
        return;
    }
}

}  // namespace

bool releaseProducedUnit(_OBJECT* building, _OBJECT* unit)
{
    // Every check comes before the first change, so a refusal leaves the unit as it was.
    if (!building || !unit || !canLeave(*unit))
        return false;
    const Destination to = chooseDestination(building, unit);
    aimAt(building, unit, to);
    rekey(unit);
    do_obj_setSelectable(unit, 1);
    do_obj_setMoveTarget(*unit, to.x, kRouteNow, to.y, kReleaseMoveFlags, to.reference, nullptr);
    joinWaitingUnit(building, unit);
    return true;
}

}  // namespace zq
