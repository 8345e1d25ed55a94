// The first race's fighting units and its transport: the heavy tank that fires deployed only near
// a transmitter, the scout, the bomber and its cluster bomb, the artillery's rocket strike through
// a silo, the gunship, the transporter, the wall and the troopers' requests.
#include "behaviour/handlers/combathandlers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/secondracehandlers.h"

#include "behaviour/combat/damage.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/squads/squads.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/economy/price.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/drawing/objectgfx.h"
#include "objects/impact/objectimpact.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/moverequest.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kEventKilledHere = 295;
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventFiredShot = 303;
constexpr int32_t kEventSwitchBegins = 304;
constexpr int32_t kEventStopped = 305;
constexpr int32_t kEventBuilt = 307;
constexpr int32_t kEventSwitched = 308;
constexpr int32_t kEventImpactFirst = 322;
constexpr int32_t kEventImpactLast = 325;
constexpr int32_t kEventTimer0 = 328;
// The timer events do not follow the slot order: slot 1 reports 330 and slot 2 reports 329, so an
// event number cannot be worked out as 328 plus the slot.
constexpr int32_t kEventTimer1 = 330;
constexpr int32_t kEventTimer2 = 329;
constexpr int32_t kEventTick = 350;
constexpr int32_t kEventOnPart = 356;
constexpr int32_t kEventOffPart = 357;
constexpr int32_t kEventActivePart = 358;
constexpr int32_t kEventInactivePart = 359;
constexpr int32_t kEventRestored = 360;
constexpr int32_t kEventLeftTransporter = 380;
constexpr int32_t kEventStartsFiring = 381;
constexpr int32_t kEventStopsFiring = 382;
constexpr int32_t kEventSecondaryPart = 396;

constexpr int32_t kRequestDockingPoint = 1;
constexpr int32_t kRequestClearFootprint = 2;
constexpr int32_t kRequestClearFootprint2 = 3;
constexpr int32_t kRequestBoard = 6;
constexpr int32_t kRequestReserve = 7;
constexpr int32_t kRequestWaitingPoint = 8;
constexpr int32_t kRequestInsideCount = 11;
constexpr int32_t kRequestCanAct = 20;
constexpr int32_t kRequestUnload = 21;
constexpr int32_t kRequestEffectValue = 40;
constexpr int32_t kRequestShieldTest = 60;
constexpr int32_t kRequestReady = 81;
constexpr int32_t kRequestReadyEmpty = 82;

constexpr int16_t kTypeDamager = 420;
constexpr int16_t kTypeGateship = 579;
// Counter numbers count from 1 and the code subtracts 1 to index sSpecialCounters. The next two
// names share counter 1: the heavy tank keeps a 0 or 1 flag in it, the artillery its charge in
// milliseconds.
constexpr int16_t kCounterInReach = 1;
constexpr int16_t kCounterCharge = 1;
constexpr int16_t kCounterWeaponValue = 9;
constexpr int16_t kStateIdle = 2;
constexpr int16_t kStateWaitingDamage = 3;
constexpr int16_t kItemHeavyTankBurst = 69;
constexpr int16_t kItemEnabled = 2;
constexpr int16_t kColCapacityParam = 346;

constexpr int32_t kTankSearchMs = 1000;
constexpr int32_t kTankCheckMs = 500;
// Serves twice: as the fixed first delay of the tank's timer 2, and afterwards as both the base
// and the span of the random delay.
constexpr int32_t kTankBurstMs = 10000;
constexpr int32_t kScoutMs = 15000;
constexpr int32_t kGunshipMs = 1000;
constexpr int32_t kUnloadMs = 500;
constexpr int32_t kReservationCheckMs = 2000;
constexpr int32_t kUnloadDistance = 128;
constexpr uint32_t kUnloadMoveFlags = 48;

constexpr uint32_t kAttr2Vulnerable = 1u << 19;
constexpr uint32_t kAttr2FireAtOnce = 1u << 30;
constexpr uint32_t kAttr2StrikeOrdered = 1u << 18;
constexpr uint32_t kAttr3Firing = 1u << 5;
constexpr uint32_t kAttr3ModeNotZero = 1u << 6;
constexpr uint32_t kAttr3Shield = 1u << 17;
constexpr uint32_t kAttr4Supplied = 1u << 24;
constexpr uint32_t kExtFlagBoost = 1u << 3;
constexpr uint32_t kExtFlagsStopped = (1u << 30) | (1u << 31);

constexpr float kHeightToY = 1.176f;

// One value for all heavy tanks. It is handed out by reference through heavyTankTimerPhase and
// goes back to 0 only in resetHandlerPhases.
int32_t g_heavyTankPhase = 0;

// Straight-line distance in map coordinates, with no correction for the halved y that the bomb
// strip uses: 3 across and 4 down gives 5.
float distanceBetween(const _OBJECT& a, const _OBJECT& b)
{
    return std::hypot(objectMapX(a) - objectMapX(b), objectMapY(a) - objectMapY(b));
}

// ---- heavy tank ----------------------------------------------------------------------------

void tankSearchTransmitter(_OBJECT* tank)
{
    if (tank->sSpecialCounters[kCounterInReach - 1] != 0)
        return;
    const int32_t reach = typeLong(tank->sGroup, kColHandlerParams, 0);
    _OBJECT* found = nearestOwnReadyObject(*tank, reach);
    if (!found)
        return;
    setRefFromObject(tank->buildTarget, found);
    // The counter goes to 1 before the event fires, so whatever reacts to the event already finds
    // the tank linked.
    tank->sSpecialCounters[kCounterInReach - 1] = 1;
    do_event_fire(tank, kEventOnPart, false);
    // Only mode 1 depends on the link. In mode 0 the weapon was already enabled by the switch
    // event, so there is nothing to change.
    if (tank->sOperatingMode == 1)
        setWeaponEnabled(tank, true);
}

// Counterpart of the search, run on timer 1. The link holds while the followed object is live,
// selectable and no further than the same reach the search used; a distance equal to the reach
// still counts.
void tankCheckTransmitter(_OBJECT* tank)
{
    if (tank->sSpecialCounters[kCounterInReach - 1] != 1)
        return;
    const int32_t reach = typeLong(tank->sGroup, kColHandlerParams, 0);
    const _OBJECT* followed = getRefObjectLive(tank->buildTarget);
    if (followed && do_obj_isSelectable(followed) && distanceBetween(*tank, *followed) <= float(reach))
        return;
    // Clearing the reference and the counter together lets the next search start afresh; with the
    // counter left at 1 the search would return at once and the tank could never link again.
    tank->buildTarget.sObjNr = -1;
    tank->sSpecialCounters[kCounterInReach - 1] = 0;
    if (tank->sOperatingMode == 1)
        setWeaponEnabled(tank, false);
    do_event_fire(tank, kEventInactivePart, false);
}

// ---- artillery -----------------------------------------------------------------------------

int32_t fullCharge(const _OBJECT& artillery)
{
    return typeLong(artillery.sGroup, kColHandlerParams2, 0);
}

// A null result is a normal case: artilleryTick then holds the charge at full and asks again on
// the next tick.
_OBJECT* findRocketSilo(int16_t party)
{
    return do_party_getLoadedSilo(party);
}

// Builds up the rocket strike while the artillery is firing in mode 1. The squad shares one
// charge: its first member does the counting and writes the result to the others, so a full charge
// orders one rocket for the squad and not one for each gun.
void artilleryTick(_OBJECT* artillery)
{
    if (artillery->sOperatingMode != 1 || !(artillery->lObjAttribs3 & kAttr3Firing))
        return;
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(artillery);
    if (!squad.empty() && squad.front() != artillery)
        return;
    if (!(artillery->lObjAttribs4 & kAttr4WeaponReady))
        return;
    const int32_t full = fullCharge(*artillery);
    // Only the first member's counter gains the elapsed time; the highest charge in the squad then
    // wins. With 4000 plus 40 elapsed here and 6000 on another member, the squad goes on from
    // 6000.
    int32_t charge = artillery->sSpecialCounters[kCounterCharge - 1] + getGameTimeElapsed();
    for (const _OBJECT* member : squad)
        charge = std::max<int32_t>(charge, member->sSpecialCounters[kCounterCharge - 1]);
    if (charge >= full) {
        _OBJECT* silo = findRocketSilo(artillery->sParty);
        if (silo) {
            // The silo is handed the artillery's aim before the two attribute bits that order the
            // shot are set, so it does not get the order with an old aim.
            do_obj_setHandlerWord(silo, kSiloIdle);
            silo->fAim[0] = artillery->fAim[0];
            silo->fAim[1] = artillery->fAim[1];
            silo->fAim[2] = artillery->fAim[2];
            silo->lObjAttribs2 |= kAttr2FireAtOnce | kAttr2StrikeOrdered;
            // Time beyond the full charge carries over to the next rocket: with full at 10000, a
            // charge of 10040 leaves 40. The test on full keeps a zero from becoming a division by
            // zero.
            charge = full > 0 ? charge % full : 0;
        } else {
            // Without a silo the charge waits at full instead of growing, so the strike goes out
            // on the first tick that finds one.
            charge = full;
        }
    }
    // The counters hold 16 bits, so the charge is limited to 32767 before it is stored.
    const auto value = int16_t(std::clamp<int32_t>(charge, 0, INT16_MAX));
    for (_OBJECT* member : squad)
        member->sSpecialCounters[kCounterCharge - 1] = value;
    // Written separately because the squad list may be empty, in which case the loop above stores
    // nothing.
    artillery->sSpecialCounters[kCounterCharge - 1] = value;
}

// 1 when the party's main network affords a silo rocket and holds a ready silo.
int32_t canStrike(int16_t party)
{
    const CResNetwork* network = resNetworks().mainOfParty(party);
    if (!network)
        return 0;
    // Only compares the price with the stock; nothing is paid here. Both the price and an idle
    // silo are needed for a 1.
    const _PRICE price = getTypePrice(g_itemDb, kTypeSiloRocket);
    return _PRICE::isAtMost(price, network->stock) && do_party_getIdleSilo(party) ? 1 : 0;
}

// ---- transporter ---------------------------------------------------------------------------

bool onGround(const _OBJECT& object)
{
    return object.sHeight == 0;
}

bool orderable(const _OBJECT& object)
{
    return object.sState == kStateIdle;
}

// The transporter's docking offset: its first gfx point turned by its drive direction, scaled.
bool dockingOffset(const _OBJECT& transporter, float scale, int16_t& x, int16_t& y)
{
    MeshPoint3D p;
    objectGfxPoint(p, transporter, transporter.sDriveDirection);
    p.x *= scale;
    p.y *= scale;
    p.z *= scale;
    // The point is limited to the 16-bit range before the cast, since casting a float outside that
    // range is undefined. For a scaled point of 50, 20, 23.52 the offset is x = 5 and y = (20 +
    // 10) / -10 = -3.
    x = int16_t(std::clamp(p.x / 10.0f, float(INT16_MIN), float(INT16_MAX)));
    y = int16_t(std::clamp((p.z / kHeightToY + p.y * 0.5f) / -10.0f, float(INT16_MIN), float(INT16_MAX)));
    return true;
}

// The whole squad has to be at height 0, so one member still in the air holds back the others. The
// gateship type passes at any height.
bool membersOnGround(_OBJECT* transporter)
{
    if (transporter->sGroup == kTypeGateship)
        return true;
    for (const _OBJECT* member : squadMembersOrSelf(transporter)) {
        if (!onGround(*member))
            return false;
    }
    return true;
}

// Collection 0 holds the units inside a transporter, collection 1 the units that have reserved a
// place. Only those inside are counted here, summed over the squad.
int32_t membersCarry(_OBJECT* transporter)
{
    int32_t carried = 0;
    for (const _OBJECT* member : squadMembersOrSelf(transporter))
        carried += do_obj_getColCount(member, 0);
    return carried;
}

// The idle state is asked of this transporter alone, while the height and the load are judged over
// the squad. An empty transporter can therefore pass when a squad mate carries units.
bool canUnload(_OBJECT* transporter)
{
    return orderable(*transporter) && membersOnGround(transporter) && membersCarry(transporter) > 0;
}

// A lone NOP with no command after it counts as having no command; a NOP with a successor does
// not, because more work is queued.
bool executesNoCommand(_OBJECT* transporter)
{
    const _GROUPCMD* cmd = currentCmdOf(transporter);
    return !cmd || (cmd->sCode == GROUPCMD_NOP && cmd->hNext == 0);
}

// Compares the live object behind the command's reference with this transporter, so an order to
// enter a different transporter, or one that is gone, does not count.
bool entersThis(_OBJECT* unit, const _OBJECT* transporter)
{
    const _GROUPCMD* cmd = currentCmdOf(unit);
    return cmd && cmd->sCode == GROUPCMD_ENTER && getRefObjectLive(cmd->ref) == transporter;
}

// Frees places held by units that are gone or no longer have an order to enter this transporter as
// their current command. Without it, such entries would go on lowering transporterFreePlaces.
void checkReservations(_OBJECT* transporter)
{
    // Goes from the last entry to the first, so a removal does not shift the entries still to be
    // visited: after removing entry 1 of 3, the next one is still entry 0.
    for (int32_t i = do_obj_getColCount(transporter, 1) - 1; i >= 0; --i) {
        const _REFOBJ ref = do_col_get(transporter, 1, i);
        _OBJECT* unit = getRefObjectLive(ref);
        if (unit && cmdListOf(unit) && entersThis(unit, transporter))
            continue;
        if (unit)
            do_event_fire(unit, kEventLeftTransporter, false);
        do_col_removeAt(transporter, 1, i);
    }
}

// Sets down one unit for each run of timer 0, so five units leave over five runs, 500 ms apart.
// The run that finds no unit stops the timer.
void unloadOne(_OBJECT* transporter)
{
    _OBJECT* unit = do_col_first(transporter, 0);
    if (!unit) {
        // A count above 0 without a first unit means the entries no longer lead to an object, so
        // the list is collapsed before unloading ends.
        if (do_obj_getColCount(transporter, 0) > 0)
            do_col_collapse(transporter, 0, true);
        do_timer_stop(transporter, 0, false);
        return;
    }
    int16_t dx = 0;
    int16_t dy = 0;
    dockingOffset(*transporter, 1.0f, dx, dy);
    const float x = objectMapX(*transporter) + float(dx);
    const float y = objectMapY(*transporter) + float(dy);
    // The position is set to the docking point before the unit goes back on the map, so it does
    // not appear where it boarded.
    unit->fSubX = x;
    unit->fSubY = y;
    do_obj_setOnMap(unit, true, false);
    // The old command list is freed before the move order below, so the unit does not follow
    // earlier orders after leaving.
    freeCmdList(unit);
    unit->sActivity = 1;
    writeHostObjectMessage(*unit, NetMsg<NETMSG_SETPOSITION_IMM>{int16_t(x), int16_t(y)});
    writeHostObjectMessage(*unit, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(*unit)});
    unit->lObjAttribs2 |= kAttr2Vulnerable;
    do_event_fire(unit, kEventLeftTransporter, false);
    do_event_fire(transporter, kEventInactivePart, false);
    // The mask keeps the direction within the 32 entries of the direction tables. The target lies
    // 128 ahead of the docking point along that direction, which clears the spot for the next
    // unit.
    const int32_t d = transporter->sDriveDirection & 31;
    const int32_t tx = int32_t(x + float(kUnloadDistance) * dirX32[d]);
    const int32_t ty = int32_t(y + float(kUnloadDistance) * dirY32[d]);
    if (do_obj_setMoveTarget(*unit, tx, kRouteNow, ty, kUnloadMoveFlags, nullptr, nullptr))
        unit->sState = kStateIdle;
    // Removal comes last, so the unit still counts as inside while its events fire and its move is
    // ordered.
    do_col_remove(transporter, 0, unit, true);
}

// Called when the transporter is killed or stopped. It ends unloading as well as boarding, but
// units already inside stay in collection 0.
void dropReservations(_OBJECT* transporter)
{
    do_timer_stop(transporter, 0, false);
    // Outdated reservations go first, so the loop stops only squads that are still on their way
    // here and not units that have since been given other orders.
    checkReservations(transporter);
    const int32_t n = do_obj_getColCount(transporter, 1);
    for (int32_t i = 0; i < n; ++i) {
        _OBJECT* unit = getRefObjectLive(do_col_get(transporter, 1, i));
        if (!unit)
            continue;
        do_event_fire(unit, kEventLeftTransporter, false);
        do_obj_stopSquad(unit);
        if (do_squad_mainTypeHasCol31(unit)) {
            if (_OBJEXT* ext = getObjExt(unit))
                ext->lFlags |= kExtFlagsStopped;
        }
    }
    do_col_clear(transporter, 1, true);
}

// Either source is enough: the flag in the object's extension record or the supplied attribute. A
// null object or a missing extension record is accepted.
bool boosted(const _OBJECT* object)
{
    if (!object)
        return false;
    const _OBJEXT* ext = objExtOf(object);
    return (ext && (ext->lFlags & kExtFlagBoost)) || (object->lObjAttribs4 & kAttr4Supplied);
}

// A weapon carries no boost of its own; the answer comes from the live object that its parent
// reference names, and is 0 when there is none.
RequestAnswer weaponBoost(_OBJECT* weapon)
{
    return RequestAnswer::integer(weapon && boosted(getRefObjectLive(weapon->parentRef)) ? 1 : 0);
}

}  // namespace

int32_t& heavyTankTimerPhase()
{
    return g_heavyTankPhase;
}

// Also resets the phase kept by the second race's handlers, so one call covers both shared values.
void resetHandlerPhases()
{
    g_heavyTankPhase = 0;
    skimmerTimerPhase() = 0;
}

// Result in seconds; the caller multiplies by 1000. Each member beyond the first shortens the
// delay down to a floor: with base 10, saving 2 and least 5, one gun waits 10, three wait 6, and
// four wait 5 instead of 4. Sizes below 1 count as 1.
int32_t artilleryStrikeDelay(int16_t type, int32_t squadSize)
{
    const int32_t base = typeLong(type, kColHandlerParams, 0);
    const int32_t saving = typeLong(type, kColHandlerParams, 1);
    const int32_t least = typeLong(type, kColHandlerParams, 2);
    return std::max(base - saving * (std::max(squadSize, 1) - 1), least);
}

// Reserved places count as taken, so units on their way cannot overbook the transporter: capacity
// 8 with 5 inside and 2 reserved leaves 1.
int32_t transporterFreePlaces(const _OBJECT* transporter)
{
    if (!transporter)
        return 0;
    return typeLong(transporter->sGroup, kColCapacityParam, 0) - do_obj_getColCount(transporter, 0) -
           do_obj_getColCount(transporter, 1);
}

void transporterDockingOffset(const _OBJECT& transporter, float scale, int16_t& x, int16_t& y)
{
    dockingOffset(transporter, scale, x, y);
}

// Timer 0 looks for a transmitter, timer 1 checks the link and timer 2 fires an occasional event
// while there is none. The timers are started again on restoring, and the shared phase is applied
// once all three run.
bool evtHuHTank(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventRestored:
        do_timer_start(object, kTankSearchMs, true, 0, false);
        do_timer_start(object, kTankCheckMs, true, 1, false);
        do_timer_start(object, kTankBurstMs, false, 2, false);
        applyTimerPhase(object, heavyTankTimerPhase());
        break;
    case kEventSwitched:
        // Mode 0 may fire anywhere; any other mode needs the link. The search and the check later
        // adjust the weapon only in mode 1.
        setWeaponEnabled(object, object->sOperatingMode == 0 || object->sSpecialCounters[kCounterInReach - 1] == 1);
        break;
    case kEventTimer0:
        tankSearchTransmitter(object);
        break;
    case kEventTimer2:
        if (object->sSpecialCounters[kCounterInReach - 1] == 0 &&
            getItemEnableState(kItemHeavyTankBurst, object->sParty) == kItemEnabled)
            do_event_fire(object, kEventActivePart, false);
        // Timer 2 does not repeat, so it is started again here with a new random delay, even when
        // no event was fired. A random number of 3500 gives 13500 ms.
        do_timer_start(object, zq::rand() % kTankBurstMs + kTankBurstMs, false, 2, false);
        break;
    case kEventTimer1:
        tankCheckTransmitter(object);
        break;
    default:
        break;
    }
    return true;
}

bool evtHuScout(_OBJECT* object, int32_t event)
{
    if (object && event == kEventSwitched) {
        if (object->sOperatingMode == 1)
            do_timer_start(object, kScoutMs, true, 0, false);
        else
            do_timer_stop(object, 0, false);
    }
    return true;
}

// When one bomber fires, the squad members in its lane are told to fire at once, so that a lane
// drops its bombs together. Members in other lanes wait for a shot from their own lane.
bool evtHuBomber(_OBJECT* object, int32_t event)
{
    if (!object || event != kEventFiredShot)
        return true;
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(object);
    if (squad.size() <= 1) {
        object->lObjAttribs2 |= kAttr2FireAtOnce;
        return true;
    }
    for (_OBJECT* member : squad) {
        if (do_obj_getLane(*member) == do_obj_getLane(*object))
            member->lObjAttribs2 |= kAttr2FireAtOnce;
    }
    return true;
}

// On impact, lays a line of delayed damagers across the bomb's direction. With spacing 40, length
// 200 and step 50, length / spacing is 5, which counts the centre, so four pairs stand 40 to 160
// out and go off after 50 to 200 ms.
bool evtHuBomberBomb2(_OBJECT* object, int32_t event)
{
    if (!object || event < kEventImpactFirst || event > kEventImpactLast)
        return true;
    const int32_t spacing = typeLong(object->sGroup, kColHandlerParams, 0);
    const int32_t length = typeLong(object->sGroup, kColHandlerParams, 1);
    const int32_t step = typeLong(object->sGroup, kColHandlerParams, 2);
    // A spacing of 0 would divide by zero in the next step, so such a type makes no line at all.
    if (spacing <= 0)
        return true;
    // Pairs beyond what the pool can hold would only fail to be made.
    const int32_t pairs = std::clamp(length / spacing, 0, kMainPoolSize / 2);
    // Adding 8 of 32 directions is a quarter turn, and the mask wraps it: direction 28 becomes 4.
    const int32_t dir = (object->sDriveDirection + 8) & 31;
    const float dx = dirX32[dir];
    const float dy = dirY32[dir] * 0.5f;
    const auto x = float(int32_t(objectMapX(*object)));
    const auto y = float(int32_t(objectMapY(*object)));
    // The bomb's own impact strikes the centre: the pairs start one spacing out.
    for (int32_t i = 1; i < pairs; ++i) {
        const float along = float(i) * float(spacing);
        for (const float side : {1.0f, -1.0f}) {
            const float px = x + side * along * dx;
            const float py = y + side * along * dy;
            _OBJECT* damager = createMainObject(objectWorld(), 0, kTypeDamager, int16_t(px), int16_t(py));
            // A failed creation ends the whole line; the damagers already made keep their timers
            // and still go off.
            if (!damager)
                return true;
            // Creation takes whole 16-bit coordinates, so the exact position is written
            // afterwards.
            damager->fSubX = px;
            damager->fSubY = py;
            damager->sState = kStateWaitingDamage;
            do_timer_start(damager, i * step, false, 0, false);
        }
    }
    return true;
}

bool evtHuBomberBomb2Damager(_OBJECT* object, int32_t event)
{
    // The line was laid with its y part halved, so y is doubled again for the impact.
    if (object && event == kEventTimer0)
        objectImpact(object, int32_t(objectMapX(*object)), int32_t(objectMapY(*object) * 2.0f), 0, false, true);
    return true;
}

// In mode 1 the weapon stays disabled until timer 1 has run its full delay after firing starts;
// stopping cancels that timer, so the next attempt waits the whole delay again. Timer 0 only fires
// events, and the tick drives the rocket charge.
bool evtHuArtillery(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitched:
        if (object->sOperatingMode == 1) {
            do_timer_start(object, typeLong(object->sGroup, kColHandlerParams, 3), true, 0, false);
            setWeaponEnabled(object, false);
        } else {
            setWeaponEnabled(object, true);
        }
        break;
    case kEventSwitchBegins:
        // The charge is dropped at the start of a switch, so a strike cannot profit from time
        // gathered before it.
        object->sSpecialCounters[kCounterCharge - 1] = 0;
        if (object->sOperatingMode != 0)
            object->lObjAttribs3 |= kAttr3ModeNotZero;
        else
            object->lObjAttribs3 &= ~kAttr3ModeNotZero;
        do_timer_stop(object, 0, false);
        do_event_fire(object, kEventOffPart, false);
        break;
    case kEventStartsFiring:
        if (object->sOperatingMode == 1) {
            do_event_fire(object, kEventActivePart, false);
            const int32_t delay = artilleryStrikeDelay(object->sGroup, int32_t(squadMembersOrSelf(object).size()));
            do_timer_start(object, delay * 1000, false, 1, true);
        }
        break;
    case kEventStopsFiring:
        do_event_fire(object, kEventOffPart, false);
        if (object->sOperatingMode == 1)
            setWeaponEnabled(object, false);
        do_timer_stop(object, 1, true);
        break;
    case kEventTimer1:
        setWeaponEnabled(object, true);
        // The charge is set to full along with the weapon, so the first rocket needs no further
        // charging once the weapon reports ready. The other members get it too, as artilleryTick
        // takes the squad's highest charge.
        for (_OBJECT* member : squadMembersOrSelf(object))
            member->sSpecialCounters[kCounterCharge - 1] = int16_t(std::clamp(fullCharge(*object), 0, 32767));
        object->sSpecialCounters[kCounterCharge - 1] = int16_t(std::clamp(fullCharge(*object), 0, 32767));
        break;
    case kEventTimer0: {
        const std::vector<_OBJECT*> squad = squadMembersOrSelf(object);
        // Only the first member fires the event, so a squad gives one signal and not one for each
        // gun.
        if ((squad.empty() || squad.front() == object) && (object->lObjAttribs3 & kAttr3Firing)) {
            const bool ready =
                (object->lObjAttribs4 & kAttr4WeaponReady) && !(object->lObjAttribs4 & kAttr4WeaponBlocked);
            do_event_fire(object, ready ? kEventSecondaryPart : kEventOnPart, false);
        }
        break;
    }
    case kEventTick:
        artilleryTick(object);
        break;
    default:
        break;
    }
    return true;
}

// The two effect values close in on 32 while timer 1 runs: value 0 falls from 76 and value 1 rises
// from 16. Halfway they are 54 and 24; with no timer running both are 32.
RequestAnswer reqHuArtillery(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestCanAct)
        return RequestAnswer::integer(canStrike(object->sParty));
    if (request != kRequestEffectValue)
        return RequestAnswer::none();
    const _ticker& timer = object->timers[1];
    const bool running = timer.period >= 1 && do_timer_isRunning(object, 1);
    const float r = running ? float(timer.elapsed) / float(timer.period) : 1.0f;
    if (value == 0)
        return RequestAnswer::integer(int32_t(76.0f - 44.0f * r));
    if (value == 1)
        return RequestAnswer::integer(int32_t(16.0f * r + 16.0f));
    return RequestAnswer::integer(0);
}

// Mode 1 takes away the vulnerable attribute but costs energy each second; when the energy gets
// low the gunship switches itself back to mode 0. The drain stops as soon as a switch begins.
bool evtHuGunship(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitchBegins:
        do_timer_stop(object, 0, false);
        break;
    case kEventSwitched:
        if (object->sOperatingMode == 1) {
            do_timer_start(object, kGunshipMs, true, 0, false);
            object->lObjAttribs2 &= ~kAttr2Vulnerable;
        } else {
            object->lObjAttribs2 |= kAttr2Vulnerable;
        }
        break;
    case kEventTimer0: {
        do_obj_applyDamage(int16_t(std::clamp(typeLong(object->sGroup, kColHandlerParams, 0), 0, 32767)), nullptr, object, 1.0f);
        do_obj_checkDestroyed(object);
        const int32_t percent = typeLong(object->sGroup, kColHandlerParams, 1);
        // Multiplying both sides avoids a rounded division. With 200 maximum energy and 20
        // percent, 40 energy gives 4000 <= 4000 and switches, while 41 does not.
        if (int32_t(object->sEnergy) * 100 <= percent * int32_t(object->sMaxEnergy))
            startModeSwitch(object, 0);
        break;
    }
    default:
        break;
    }
    return true;
}

bool evtHuTransporter(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
        do_timer_start(object, kReservationCheckMs, true, 1, false);
        break;
    case kEventTimer0:
        unloadOne(object);
        break;
    case kEventTimer1:
        checkReservations(object);
        break;
    case kEventKilledHere:
    case kEventStopped:
        dropReservations(object);
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqHuTransporter(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    int16_t x = 0;
    int16_t y = 0;
    switch (request) {
    case kRequestDockingPoint:
        dockingOffset(*object, 1.0f, x, y);
        return RequestAnswer::pointPair(x, y);
    case kRequestWaitingPoint:
        // The waiting point lies in the same direction as the docking point, three times as far
        // out.
        dockingOffset(*object, 3.0f, x, y);
        return RequestAnswer::pointPair(x, y);
    case kRequestClearFootprint:
    case kRequestClearFootprint2:
        return RequestAnswer::integer(0);
    case kRequestBoard:
        // Boarding is refused while the transporter is busy or has a command, and the answer is
        // then none, not 0.
        if (!other || !orderable(*object) || !executesNoCommand(object))
            return RequestAnswer::none();
        // The reservation turns into a place inside, so the free places stay the same for a unit
        // that had reserved.
        do_col_remove(object, 1, other, true);
        do_col_add(object, 0, other, true);
        do_obj_setOnMap(other, false, true);
        if (other->lLockedForThreadId == 0)
            releaseFromCmdGroup(other);
        return RequestAnswer::integer(1);
    case kRequestReserve:
        // A unit already inside or already reserved is turned down, so it cannot take two places.
        if (!other || do_col_contains(object, 0, other) || do_col_contains(object, 1, other) ||
            transporterFreePlaces(object) < 1)
            return RequestAnswer::integer(0);
        do_col_add(object, 1, other, true);
        return RequestAnswer::integer(1);
    case kRequestInsideCount:
        return RequestAnswer::integer(do_obj_getColCount(object, 0));
    case kRequestCanAct:
        return RequestAnswer::integer(canUnload(object) ? 1 : 0);
    case kRequestUnload:
        if (canUnload(object)) {
            // Each loaded member runs its own unloading timer. The answer is 0 whether or not
            // unloading began, so it cannot be used as a sign of success.
            for (_OBJECT* member : squadMembersOrSelf(object)) {
                if (do_obj_getColCount(member, 0) > 0)
                    do_timer_start(member, kUnloadMs, true, 0, false);
            }
        }
        return RequestAnswer::integer(0);
    case kRequestReady:
    case kRequestReadyEmpty: {
        if (value != 2)
            return RequestAnswer::none();
        bool ready = orderable(*object) && membersOnGround(object);
        if (request == kRequestReadyEmpty)
            ready = ready && membersCarry(object) == 0;
        // Not ready is -1 here and not 0, so a caller must not test the answer for being nonzero.
        return RequestAnswer::integer(ready ? 1 : -1);
    }
    default:
        return RequestAnswer::none();
    }
}

bool evtHuWall(_OBJECT* object, int32_t event)
{
    if (!object || (event != kEventEntered && event != kEventBuilt))
        return true;
    // The shield attribute is set even on an inactive wall, but only an active one is entered in
    // the sectors. The handler does this both on entering and on being built.
    object->lObjAttribs3 |= kAttr3Shield;
    if (!(object->lObjAttribs3 & kAttr3Inactive))
        sectorsInsertObject(objectWorld().ssectors, object);
    return true;
}

RequestAnswer reqHuWall(_OBJECT* object, _OBJECT* shot, int32_t request, int32_t value)
{
    if (!object || !shot || request != kRequestShieldTest || value == 1)
        return RequestAnswer::none();
    if (!isPartyHostile(object->sParty, shot->sParty))
        return RequestAnswer::integer(0);
    const float half = typeFloat(object->sGroup, kColHandlerParams2, 0);
    // Two shield lines of the same half length are tested, and one that stops the shot is enough.
    // Shots from parties that are not hostile have already passed with 0.
    const bool stops = shieldLineStopsShot(object, shot, 4, half) || shieldLineStopsShot(object, shot, 12, half);
    return RequestAnswer::integer(stops ? 1 : 0);
}

RequestAnswer reqHuTrooper(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object || request != kRequestEffectValue || value != object->sOperatingMode)
        return RequestAnswer::none();
    const _OBJEXT* ext = objExtOf(object);
    const uint32_t flag = ext && (ext->lFlags & kExtFlagBoost) ? 1u : 0u;
    // The supplied attribute stays at bit 24 and is not reduced to 1, so the answer can be 0, 1,
    // 16777216 or 16777217. Test it for being nonzero; weaponBoost, in contrast, gives just 0 or
    // 1.
    return RequestAnswer::integer(int32_t(flag | (object->lObjAttribs4 & kAttr4Supplied)));
}

RequestAnswer reqHuHTrooper(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    return reqHuTrooper(object, other, request, value);
}

RequestAnswer reqHuTrooperW1(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    return request == kRequestEffectValue ? weaponBoost(object) : RequestAnswer::none();
}

RequestAnswer reqHuTrooperW2(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    return reqHuTrooperW1(object, other, request, value);
}

// Unlike reqHuTrooperW1, which ignores the value, this answers only for value 0.
RequestAnswer reqHuHTrooperW1(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    return request == kRequestEffectValue && value == 0 ? weaponBoost(object) : RequestAnswer::none();
}

// Value 0 asks for the owner's boost, value 1 for the weapon's own counter 9, which is index 8 of
// the array.
RequestAnswer reqHuHTrooperW2(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object || request != kRequestEffectValue)
        return RequestAnswer::none();
    if (value == 0)
        return weaponBoost(object);
    if (value == 1)
        return RequestAnswer::integer(object->sSpecialCounters[kCounterWeaponValue - 1]);
    return RequestAnswer::none();
}

}  // namespace zq
