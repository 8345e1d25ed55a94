// The second race's units and buildings: the worker that builds, harvests, repairs and dismantles
// hostile buildings; the shield module and the lab that raises the shields; the radar and the
// spike; the station; the trooper's front shield; the heavy unit's drain; the repair plate; the
// stalker drone; the reaper; the gateship and the droneship; the skimmer and its second weapon;
// the teleporter; the dominator; and the enhancer's forms.
#include "behaviour/handlers/formmark.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/secondracehandlers.h"

#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/eventlistactive.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/builderhandlers.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/replication/networkupdate.h"
#include "map/fog/fowmap.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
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

// Gives the second race's objects their behaviour: event handlers react to numbered events and
// request handlers answer numbered questions. Much of the work is a cycle in which an event starts
// a timer, the timer's event searches the surroundings, and the objects found are then healed,
// drained or moved. Special counters hold the state between events, and their meaning differs from
// type to type. Handlers also fire events at their own object, and some of these come back as
// input, as when a finished module switches on its shield. Several types hand part or all of their
// events to the handlers of another race and add only what differs.
constexpr int32_t kEventSwitchPhase = 292;
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventStartsMoving = 300;
constexpr int32_t kEventFiredShot = 303;
constexpr int32_t kEventSwitchBegins = 304;
constexpr int32_t kEventStopped = 305;
constexpr int32_t kEventBuilt = 307;
constexpr int32_t kEventSwitched = 308;
constexpr int32_t kEventWorkEnds = 315;
constexpr int32_t kEventWorkStarts = 316;
constexpr int32_t kEventImpactFirst = 322;
constexpr int32_t kEventImpactLast = 325;
constexpr int32_t kEventTimer0 = 328;
// Timer events are not numbered by index: 329 belongs to timer 2, 330 to timer 1, 397 to timer 3
// and 447 to timer 4.
constexpr int32_t kEventTimer2 = 329;
constexpr int32_t kEventTimer1 = 330;
constexpr int32_t kEventTick = 350;
constexpr int32_t kEventSquadStopped = 354;
constexpr int32_t kEventOnPart = 356;
constexpr int32_t kEventOffPart = 357;
constexpr int32_t kEventActivePart = 358;
constexpr int32_t kEventRestored = 360;
constexpr int32_t kEventLeftTransporter = 380;
constexpr int32_t kEventStartsFiring = 381;
constexpr int32_t kEventStopsFiring = 382;
constexpr int32_t kEventActive = 393;
constexpr int32_t kEventInactive = 394;
constexpr int32_t kEventSecondaryPart = 396;
constexpr int32_t kEventTimer3 = 397;
constexpr int32_t kEventJamWarning = 438;
constexpr int32_t kEventTimer4 = 447;
constexpr int32_t kEventAbsorbed = 494;
constexpr int32_t kEventModeTimer = 535;
constexpr int32_t kEventNewDestination = 577;
constexpr int32_t kEventSquadHalted = 578;

constexpr int32_t kRequestDockingPoint = 1;
constexpr int32_t kRequestCommand = 4;
constexpr int32_t kRequestBoard = 6;
constexpr int32_t kRequestReserve = 7;
constexpr int32_t kRequestWaitingPoint = 8;
constexpr int32_t kRequestUnloadTime = 9;
constexpr int32_t kRequestClickCommand = 10;
constexpr int32_t kRequestCanAct = 20;
constexpr int32_t kRequestAct = 21;
constexpr int32_t kRequestEffectValue = 40;
constexpr int32_t kRequestShieldTest = 60;
constexpr int32_t kRequestAbsorbLine = 61;
constexpr int32_t kRequestAbsorbAny = 62;

constexpr int16_t kTypeStation = 334;
constexpr int16_t kTypeModule = 335;
constexpr int16_t kTypeEnhancer = 351;
constexpr int16_t kItemShields = 981;
constexpr int16_t kItemEnabled = 2;

constexpr int16_t kActivityIdle = 1;
constexpr int16_t kActivityDismantling = 20;

constexpr int16_t kColBuildable = 37;
constexpr int16_t kColAirMove = 103;
constexpr int16_t kColDme = 341;
constexpr int16_t kColPriceBlue = 80;
constexpr int16_t kColPriceRed = 81;
constexpr int16_t kColPriceYellow = 82;
constexpr int16_t kColPriceGreen = 83;

constexpr uint32_t kAttr2Vulnerable = 1u << 19;
constexpr uint32_t kAttr3Shield = 1u << 17;
constexpr uint32_t kAttr3NotBuilt = 1u << 22;
constexpr uint32_t kAttr3AreaClear = 1u << 23;
constexpr uint32_t kAttr4Jammed = 1u << 28;
constexpr uint32_t kExtFormBits = 7u << 17;
// The bits do not follow the form numbers: form 1 is bit 18, form 2 is bit 19 and form 3 is bit
// 17.
constexpr uint32_t kExtForm1 = 1u << 18;
constexpr uint32_t kExtForm2 = 1u << 19;
constexpr uint32_t kExtForm3 = 1u << 17;

constexpr int32_t kDismantleMs = 1000;
constexpr int32_t kFoeWatchMs = 4000;
constexpr int32_t kFoeWatchRadius = 768;
constexpr int16_t kStationApproachX = -56;
constexpr int16_t kStationApproachY = 40;
constexpr float kModuleShieldHalf = 100.0f;
constexpr float kModuleLookBack = 100.0f;
constexpr float kTrooperShieldHalf = 25.0f;
constexpr int32_t kArcFrom = 190;
constexpr int32_t kArcTo = 350;
constexpr int32_t kDrainMs = 1000;
constexpr int32_t kPlateMs = 1000;
constexpr int32_t kServedMs = 2000;
constexpr int32_t kLowAltitude = 5;
constexpr uint8_t kGpeServed = 131;
constexpr uint8_t kGpeJamTrack = 0x81;
constexpr int32_t kJamLifeMs = 5000;
constexpr int32_t kJamThreshold = 9999;
constexpr int32_t kReaperWindUpMs = 500;
constexpr int32_t kReaperCoolMs = 5000;
constexpr int32_t kReaperSecondMs = 1000;
constexpr int32_t kSkimmerSearchMs = 1000;
constexpr int32_t kSkimmerCheckMs = 500;
// Used twice: as the fixed first delay, and later as both the minimum and the random span of the
// following delays.
constexpr int32_t kSkimmerBurstMs = 10000;
constexpr int32_t kSkimmerFuseMs = 3000;
constexpr float kSkimmerFuseFactor = 20000.0f;
constexpr float kSkimmerW2Base = 0.4f;
constexpr int32_t kDominatorMs = 5000;
constexpr int32_t kDominatorEnergyFactor = 5;
constexpr uint32_t kTeleportFlags = 0x70;
constexpr uint32_t kTeleportAirFlags = 0x76;
constexpr int32_t kActionToForm1 = 1009;
constexpr int32_t kActionToForm3 = 1010;
constexpr int32_t kActionToForm2 = 1011;

int32_t g_skimmerPhase = 0;

// Saturates at the limits of a 16-bit word, so 40000 becomes 32767 instead of turning negative.
int16_t clampShort(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// Counts from 1 and returns a reference, so callers can write through it. There is no range check:
// n must be a valid counter number, because 0 would address the slot before the array.
int16_t& counter(_OBJECT* object, int32_t n)
{
    return object->sSpecialCounters[n - 1];
}

// True in any step of a mode switch, including the last ones that switchSettled already accepts.
bool switching(const _OBJECT& object)
{
    return (object.lObjAttribs3 & kAttr3SwitchStepBits) != 0;
}

// The mode-switch phase (bits 2 to 4) is 0, 5 or 6: no switch runs or it is in its last steps.
bool switchSettled(const _OBJECT& object)
{
    // The shift moves the step bits down to a plain number: a masked value of 20 is phase 5.
    const uint32_t phase = (object.lObjAttribs3 & kAttr3SwitchStepBits) >> 2;
    return phase == 0 || phase == 5 || phase == 6;
}

bool isBuilding(const _OBJECT& object)
{
    const int32_t objectClass = getTypeClass(object.sGroup);
    return objectClass == 4 || objectClass == 5;
}

// Walks the list of types in the builder's column 37. An empty list means that it can build
// nothing.
bool canBuild(const _OBJECT& builder, int16_t type)
{
    const int32_t n = g_itemDb.getCount(builder.sGroup, kColBuildable);
    for (int32_t i = 0; i < n; ++i) {
        if (typeLong(builder.sGroup, kColBuildable, i) == type)
            return true;
    }
    return false;
}

// The shield of a module or trooper: bit 17 and its entry in the shield grid (none while the
// object is off the map).
void shieldOn(_OBJECT* object)
{
    // The bit doubles as the record of the grid entry; leaving early when it is set keeps the
    // object from being inserted twice.
    if (object->lObjAttribs3 & kAttr3Shield)
        return;
    object->lObjAttribs3 |= kAttr3Shield;
    if (!(object->lObjAttribs3 & kAttr3Inactive))
        sectorsInsertObject(objectWorld().ssectors, object);
}

void shieldOff(_OBJECT* object)
{
    // Without the bit there is no entry to take out, so repeated calls are harmless to the grid.
    if (!(object->lObjAttribs3 & kAttr3Shield))
        return;
    object->lObjAttribs3 &= ~kAttr3Shield;
    if (!(object->lObjAttribs3 & kAttr3Inactive))
        sectorsRemoveObject(objectWorld().ssectors, object);
}

int32_t whole(float degrees)
{
    return int32_t(degrees);
}

// Whether the shield's angle s lies on the arc (v + 190) .. (v + 350), v the angle of the travel.
bool facesTravel(int32_t shieldAngle, float travelX, float travelY)
{
    // The y part is doubled before the angle is taken, as in the module's direction test, to allow
    // for the flattened vertical axis of the map.
    const int32_t v = whole(CDirection32::vectorToAngle(travelX, travelY * 2.0f));
    // A negative angle is treated as no usable direction, and the shield then does not face the
    // shot.
    if (v < 0)
        return false;
    // For a travel angle of 90 the arc runs from 280 through 0 to 80. It is 160 degrees wide and
    // centred on v + 270.
    return isAngleBetween((v + kArcFrom) % 360, (v + kArcTo) % 360, shieldAngle);
}

void shotTravel(const _OBJECT& shot, float& dx, float& dy)
{
    // The two x values come first and the two y values after them, so the travel is not the
    // difference of neighbouring pairs of points.
    const float* v = shot.line.fValues;  // x1, x2, y1, y2
    dx = v[1] - v[0];
    dy = v[3] - v[2];
}

// ---- worker --------------------------------------------------------------------------------

bool extractorAndBuilder(_OBJECT* worker, int32_t event)
{
    // Both handlers are called before the results are joined. Writing the calls directly into the
    // || would skip the builder whenever the extractor returned true.
    const bool a = evtHuExtractor(worker, event);
    const bool b = evtHuBuildBot(worker, event);
    return a || b;
}

// The activity goes back to idle before the event fires, so a later tick finds no dismantling to
// resume.
void endDismantling(_OBJECT* worker)
{
    markCmdListChanged(worker);
    worker->sActivity = kActivityIdle;
    do_timer_stop(worker, 0, false);
    do_event_fire(worker, kEventWorkEnds, false);
}

// One second of dismantling: turn towards the building, damage it and credit the party. It is
// reached only from the worker's timer 0 while the activity is dismantling.
void dismantleStep(_OBJECT* worker)
{
    _OBJECT* target = getTargetObject(worker);
    // The building may have vanished since the last step, and that is the normal way for the work
    // to end.
    if (!target) {
        endDismantling(worker);
        return;
    }
    const float dx = objectMapX(*target) - objectMapX(*worker);
    const float dy = objectMapY(*target) - objectMapY(*worker);
    const int32_t dir = CDirection32::vectorToDir32u(dx, dy) & 31;
    if (worker->sDriveDirectionWanted != dir)
        do_obj_setDriveDirectionWanted(worker, dir, true);
    // Worked out before the hit, which may destroy the building whose type is needed here.
    const _PRICE gain = dismantlingGain(worker->sGroup, target->sGroup);
    do_obj_hit(target, nullptr, 0, clampShort(typeLong(worker->sGroup, kColHandlerParams2, 0)), 1.0f, 0);
    // A party without a main network still damages the building, but the gain is dropped.
    // Otherwise the network is announced after the gain is added, so that the message follows the
    // change.
    if (CResNetwork* network = resNetworks().mainOfParty(worker->sParty)) {
        network->addCapped(gain);
        netmsgNwUpdate(network->sNr);
    }
}

// Whether a selectable object of a party hostile to the worker's stands within 768 of it.
bool foeNear(const _OBJECT& worker)
{
    bool found = false;
    CHandlerSearch search;
    // The search centre is the worker's position cut to whole units.
    collectTObjectsInRadius(search.list(), int32_t(objectMapX(worker)), int32_t(objectMapY(worker)),
                            kFoeWatchRadius);
    forEachObjectPtr(search.list(), [&](_OBJECT* o) {
        if (isPartyHostile(worker.sParty, o->sParty) && do_obj_isSelectable(o)) {
            found = true;
            return 0;
        }
        return 1;
    });
    return found;
}

// The area-clear bit holds the result of the last look. Events fire only when the result differs
// from it, so a foe that stays near causes one event and not one every four seconds.
void foeWatch(_OBJECT* worker)
{
    const bool clear = (worker->lObjAttribs3 & kAttr3AreaClear) != 0;
    const bool foe = foeNear(*worker);
    if (clear && foe) {
        worker->lObjAttribs3 &= ~kAttr3AreaClear;
        do_event_fire(worker, kEventInactivePart, false);
    } else if (!clear && !foe) {
        worker->lObjAttribs3 |= kAttr3AreaClear;
        do_event_fire(worker, kEventOnPart, false);
    }
}

// ---- shield module -------------------------------------------------------------------------

int32_t moduleRecharge(const _OBJECT& module)
{
    return typeLong(module.sGroup, kColHandlerParams, 0);
}

// Starts the one-shot timer 0; the shield rises only when its event arrives. Starting it again
// begins a new charge.
void moduleCharge(_OBJECT* module)
{
    do_timer_start(module, moduleRecharge(*module), false, 0, false);
}

// ---- teleporter ----------------------------------------------------------------------------

void gateToggle(_OBJECT* teleporter)
{
    int16_t& gate = counter(teleporter, 2);
    do_event_fire(teleporter, gate == 1 ? kEventSecondaryPart : kEventOffPart, false);
    gate = gate ? 0 : 1;
}

// Takes the first unit out of collection 0, puts it on the map at the teleporter and sends it to
// the rally point. The order matters: the unit leaves the collection, is placed, loses its old
// orders and only then gets the new target.
void teleportOne(_OBJECT* teleporter)
{
    _OBJECT* unit = do_col_first(teleporter, 0);
    if (!unit) {
        // A count above 0 without a first object means that the collection holds entries that no
        // longer lead to an object; collapsing it clears them so that they do not block the units
        // behind.
        if (do_obj_getColCount(teleporter, 0) > 0)
            do_col_collapse(teleporter, 0, true);
        return;
    }
    do_col_remove(teleporter, 0, unit, true);
    const float x = objectMapX(*teleporter);
    const float y = objectMapY(*teleporter);
    do_obj_setOnMap(unit, true, false);
    do_obj_setPos(*unit, x, y);
    // Old orders are dropped before the new move target is set, so that the unit does not continue
    // a route from before it was taken in.
    freeCmdList(unit);
    unit->sActivity = kActivityIdle;
    // Clients are told the new position and then the attributes, in the order in which the host
    // changed them.
    writeHostObjectMessage(*unit, NetMsg<NETMSG_SETPOSITION_IMM>{int16_t(x), int16_t(y)});
    writeHostObjectMessage(*unit, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(*unit)});
    unit->lObjAttribs2 |= kAttr2Vulnerable;
    // Units with an air-movement entry get two more route bits: 0x76 is 0x70 with 0x06 added.
    const uint32_t flags = typeHas(unit->sGroup, kColAirMove) ? kTeleportAirFlags : kTeleportFlags;
    do_obj_setMoveTarget(*unit, teleporter->sRallyX, kRouteNow, teleporter->sRallyY, flags, nullptr, nullptr);
    do_event_fire(unit, kEventLeftTransporter, false);
    // The teleporter's own handler answers this event by setting counter 3 back to 0, which
    // permits the gate to be toggled by request again.
    do_event_fire(teleporter, kEventOnPart, false);
}

// Runs on each event of timer 0. Counter 1 remembers whether the teleporter held units at the last
// look, so the two occupancy events fire only on a change.
void teleporterPeriod(_OBJECT* teleporter)
{
    const int32_t inside = do_obj_getColCount(teleporter, 0);
    int16_t& occupied = counter(teleporter, 1);
    if (inside == 0 && occupied == 1) {
        occupied = 0;
        do_event_fire(teleporter, kEventActivePart, false);
    } else if (inside > 0 && occupied == 0) {
        occupied = 1;
        do_event_fire(teleporter, kEventInactivePart, false);
    }
    const bool selectable = do_obj_isSelectable(teleporter);
    // When the teleporter is not selectable, an open gate is closed, unless counter 3 shows a
    // requested toggle that is still pending.
    if (counter(teleporter, 2) == 1 && counter(teleporter, 3) == 0 && !selectable)
        gateToggle(teleporter);
    if (!selectable)
        return;
    // At most one unit leaves per period, so the timer's length sets the rate of arrivals.
    if (inside > 0 && counter(teleporter, 2) == 1)
        teleportOne(teleporter);
}

// Counter 3 is the lock: a request sets it to 1 and refuses further toggles until event 356 clears
// it.
bool teleporterCanToggle(_OBJECT* teleporter)
{
    return do_obj_isSelectable(teleporter) && counter(teleporter, 3) != 1;
}

// ---- skimmer -------------------------------------------------------------------------------

void skimmerSearch(_OBJECT* skimmer)
{
    if (counter(skimmer, 1) != 0 || !do_squad_isLeaderFree(skimmer))
        return;
    const int32_t reach = typeLong(skimmer->sGroup, kColHandlerParams, 0);
    _OBJECT* found = nearestOwnReadyObject(*skimmer, reach);
    if (!found)
        return;
    setRefFromObject(skimmer->buildTarget, found);
    counter(skimmer, 1) = 1;
    do_event_fire(skimmer, kEventOnPart, false);
    // In mode 1 the weapon depends on having an object to follow; in the other modes this link
    // leaves it alone.
    if (skimmer->sOperatingMode == 1)
        setWeaponEnabled(skimmer, true);
}

// The counterpart of skimmerSearch: it gives up the followed object when that is gone, no longer
// selectable or out of reach, and also when the squad leader is not free.
void skimmerCheck(_OBJECT* skimmer)
{
    if (counter(skimmer, 1) == 1) {
        const int32_t reach = typeLong(skimmer->sGroup, kColHandlerParams, 0);
        const _OBJECT* followed = getRefObjectLive(skimmer->buildTarget);
        // The distance is the plain one, without a doubled y part, and an object exactly at the
        // reach is still kept.
        const bool kept = followed && do_obj_isSelectable(followed) &&
                          std::hypot(objectMapX(*skimmer) - objectMapX(*followed),
                                     objectMapY(*skimmer) - objectMapY(*followed)) <= float(reach);
        if (!kept) {
            skimmer->buildTarget.sObjNr = -1;
            counter(skimmer, 1) = 0;
        }
    }
    if (!do_squad_isLeaderFree(skimmer))
        counter(skimmer, 1) = 0;
    // This part runs at each check while counter 1 is 0, not only at the moment the followed
    // object is lost.
    if (counter(skimmer, 1) == 0) {
        if (skimmer->sOperatingMode == 1)
            setWeaponEnabled(skimmer, false);
        do_event_fire(skimmer, kEventInactivePart, false);
    }
}

// Damage x factor in float, cut to what an energy word can hold, applied in steps that fit a hit.
void applyScaledDamage(_OBJECT* object, float damage, float factor)
{
    // The product can be far larger than a word, so it is cut to 65535 before any conversion to an
    // integer.
    float left = std::clamp(damage * factor, 0.0f, float(UINT16_MAX));
    while (left >= 1.0f) {
        // A hit carries a signed word, so 65535 is applied as 32767, 32767 and 1. The rest is
        // below 1 afterwards and ends the loop.
        const float step = std::min(left, float(INT16_MAX));
        do_obj_applyDamage(int16_t(step), nullptr, object, factor);
        left -= step;
    }
    // Tested once after the last step, so the object is not destroyed halfway through the loop by
    // this check.
    do_obj_checkDestroyed(object);
}

// ---- enhancer ------------------------------------------------------------------------------

bool enhancerOffers(_OBJECT* enhancer, int32_t action)
{
    if (counter(enhancer, 2) != 0)
        return false;
    const int16_t form = counter(enhancer, 1);
    switch (action) {
    case kActionToForm1:
        return form == 2 || form == 3;
    case kActionToForm3:
        return form == 1 || form == 2;
    case kActionToForm2:
        return form == 1 || form == 3;
    default:
        return false;
    }
}

// Packs the old and the new form into one code: 1 is form 1 to 2, 2 is 1 to 3, 3 is 2 to 1, 4 is 2
// to 3, 5 is 3 to 1 and 6 is 3 to 2. A pair that makes no change gives 0.
int16_t changeCode(int32_t action, int16_t form)
{
    switch (action) {
    case kActionToForm1:
        return form == 2 ? 3 : form == 3 ? 5 : 0;
    case kActionToForm3:
        return form == 1 ? 2 : form == 2 ? 4 : 0;
    case kActionToForm2:
        return form == 1 ? 1 : form == 3 ? 6 : 0;
    default:
        return 0;
    }
}

// Reads the target form back out of a code from changeCode, so the two switches must be changed
// together. 0 means that no valid change was stored.
int16_t formAfter(int16_t code)
{
    switch (code) {
    case 1:
    case 6:
        return 2;
    case 2:
    case 4:
        return 3;
    case 3:
    case 5:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

// Returns a reference, so a caller can both read and move the phase shared by the skimmers.
int32_t& skimmerTimerPhase()
{
    return g_skimmerPhase;
}

// The gain is a flat amount for each resource the building costs, whatever the size of the price.
// With a gain of 5, a building that costs blue and yellow yields 5 of each and no green or red.
_PRICE dismantlingGain(int16_t workerType, int16_t buildingType)
{
    const auto gain = float(typeLong(workerType, kColHandlerParams2, 1));
    const auto part = [&](int16_t column) { return typeLong(buildingType, column) != 0 ? gain : 0.0f; };
    // The constructor is given green, red, blue and yellow in that order, which is not the order
    // of the column numbers.
    return _PRICE(part(kColPriceGreen), part(kColPriceRed), part(kColPriceBlue), part(kColPriceYellow));
}

// Copies the form of the squad's enhancer into the object's extension flags. Objects without such
// a squad member keep the flags they have.
void do_obj_applyFormMark(_OBJECT* object)
{
    if (!object)
        return;
    _OBJECT* commander = findSquadMemberWithCol102(object);
    if (!commander || commander->sGroup != kTypeEnhancer)
        return;
    _OBJEXT* ext = getObjExt(object);
    if (!ext)
        return;
    // The three form bits are cleared together first, so that at most one is set afterwards. A
    // counter value outside 1 to 3 leaves the object unmarked.
    ext->lFlags &= ~kExtFormBits;
    switch (commander->sSpecialCounters[0]) {
    case 1:
        ext->lFlags |= kExtForm1;
        break;
    case 2:
        ext->lFlags |= kExtForm2;
        break;
    case 3:
        ext->lFlags |= kExtForm3;
        break;
    default:
        break;
    }
}

// Combines the builder and the extractor of another race and adds dismantling and, in mode 1, the
// watch for foes. Timer 0 is used for dismantling next to whatever the two shared handlers do with
// it; timer 3 belongs to the watch.
bool evtAiWorker(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitchBegins:
        evtHuBuildBot(object, event);
        // The watch stops during a switch, so its last result is taken back here with its event
        // and does not outlive mode 1.
        if (object->lObjAttribs3 & kAttr3AreaClear) {
            object->lObjAttribs3 &= ~kAttr3AreaClear;
            do_event_fire(object, kEventInactivePart, false);
        }
        do_timer_stop(object, 3, false);
        return true;
    case kEventSwitched:
        if (object->sOperatingMode == 1)
            do_timer_start(object, kFoeWatchMs, true, 3, false);
        return true;
    case kEventTimer0:
        extractorAndBuilder(object, event);
        if (object->sActivity == kActivityDismantling)
            dismantleStep(object);
        return true;
    case kEventTimer1:
    case kEventModeTimer:
        // In mode 1 these timer events are swallowed, which keeps harvesting and building from
        // going on in that mode.
        return object->sOperatingMode == 1 ? true : extractorAndBuilder(object, event);
    case kEventTick:
        extractorAndBuilder(object, event);
        // The timer is started only if it is not yet running; otherwise each tick would restart it
        // and a step would never come due.
        if (object->sActivity == kActivityDismantling && getTargetObject(object) && !do_timer_isRunning(object, 0)) {
            do_timer_start(object, kDismantleMs, true, 0, false);
            do_event_fire(object, kEventWorkStarts, false);
        }
        return true;
    case kEventSquadStopped:
        // Only the timer stops. The activity stays as it is, so a later tick can resume the work
        // while the target still exists.
        if (object->sActivity == kActivityDismantling)
            do_timer_stop(object, 0, false);
        return true;
    case kEventTimer3:
        foeWatch(object);
        return true;
    case kEventTimer4:
        // Automatic repair is left to an idle leader in mode 0 that has neither a station nor a
        // resource to go back to, so harvesters are not drawn away.
        if (do_squad_isLeader(object) && !switching(*object) && object->sOperatingMode == 0 &&
            !getRefObjectLive(object->extractorRefs[kExtractorLastStation]) &&
            !getRefObjectLive(object->extractorRefs[kExtractorLastResource]))
            do_builder_autoRepair(object);
        return true;
    case kEventNewDestination:
    case kEventSquadHalted: {
        // Remembered before the shared handlers run, because they may change the activity that the
        // later test depends on.
        const bool dismantling = object->sActivity == kActivityDismantling;
        if (dismantling)
            do_event_fire(object, kEventWorkEnds, false);
        extractorAndBuilder(object, event);
        if (dismantling)
            do_timer_stop(object, 0, false);
        return true;
    }
    default:
        return extractorAndBuilder(object, event);
    }
}

// Picks the command offered for a building under the cursor. The tests run from the most specific
// to the most general, and the first that fits decides.
RequestAnswer reqAiWorker(_OBJECT* object, _OBJECT* other, int32_t request, int32_t)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestUnloadTime)
        return RequestAnswer::integer(60);
    if (request != kRequestCommand || !other || !isBuilding(*other))
        return RequestAnswer::none();
    // Dismantling is offered only in mode 1 and only against hostile buildings; a foreign building
    // that is not hostile gets no command.
    if (object->sOperatingMode == 1 && isPartyHostile(object->sParty, other->sParty))
        return RequestAnswer::command(&ITIF_DeconstructBuilding);
    if (other->sParty != object->sParty)
        return RequestAnswer::none();
    const bool listed = canBuild(*object, other->sGroup);
    // A finished station serves both as a drop-off and as something to repair, so a damaged one
    // gets the command that covers both.
    if (listed && other->sGroup == kTypeStation && do_obj_isSelectable(other))
        return RequestAnswer::command(repairableNow(*other) ? &ITIF_RepairOrExtractorToStation
                                                            : &ITIF_ExtractorToStation);
    // An unfinished building can be continued only by a worker whose own list contains that type.
    if ((other->lObjAttribs3 & kAttr3NotBuilt) && listed)
        return RequestAnswer::command(&ITIF_ContinueBuilding);
    if (do_obj_canBeRepairedBy(other, object) && repairableNow(*other))
        return RequestAnswer::command(&ITIF_RepairUnit);
    return RequestAnswer::none();
}

RequestAnswer reqAiStation(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object || request != kRequestDockingPoint)
        return RequestAnswer::none();
    return RequestAnswer::pointPair(kStationApproachX, kStationApproachY);
}

// Only these four events reach the shared transmitter handler; others are accepted here without
// effect, so a new event for the radar has to be added to the list.
bool evtAiRadar(_OBJECT* object, int32_t event)
{
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
    case kEventOnPart:
    case kEventInactive:
        return evtHuTransmitter(object, event);
    default:
        return true;
    }
}

RequestAnswer reqAiRadar(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    return reqHuTransmitter(object, other, request, value);
}

bool evtAiSpike(_OBJECT* object, int32_t event)
{
    return evtHuPylon(object, event);
}

// When the shield item has been researched, the party's finished modules are told to start
// charging. Modules finished later ask for the item's state themselves in their built event.
bool evtAiLab(_OBJECT* object, int32_t event)
{
    if (!object || event != kEventResearchDone || do_obj_getResearchItem(object) != kItemShields)
        return true;
    // Gathered first and told afterwards, so that nothing an event does can change the list of
    // used objects while it is being walked.
    std::vector<_OBJECT*> modules;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* o) {
        if (o->sGroup == kTypeModule && o->sParty == object->sParty && !(o->lObjAttribs3 & kAttr3NotBuilt) &&
            !o->bDeleted && !o->bDestroyed)
            modules.push_back(o);
        return 1;
    });
    for (_OBJECT* module : modules)
        do_event_fire(module, kEventOnPart, false);
    return true;
}

// Counter 1 says that shields are enabled for this module, counter 2 that the shield is up, and
// counter 3 how many more hits it takes. The cycle is charge, shield up, hits absorbed, shield
// down and charge again.
bool evtAiModule(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventBuilt:
        if (getItemEnableState(kItemShields, object->sParty) == kItemEnabled)
            do_event_fire(object, kEventOnPart, false);
        break;
    case kEventOnPart:
        counter(object, 1) = 1;
        moduleCharge(object);
        break;
    case kEventTimer0:
        // If the module is not selectable when the charge ends, nothing rises and no timer runs
        // on; the active event then starts a new charge.
        if (do_obj_isSelectable(object) && counter(object, 1) != 0) {
            counter(object, 2) = 1;
            counter(object, 3) = clampShort(typeLong(object->sGroup, kColHandlerParams2, 0));
            shieldOn(object);
            do_event_fire(object, kEventInactivePart, false);
        }
        break;
    case kEventActive:
        if (counter(object, 1) == 1)
            moduleCharge(object);
        break;
    case kEventInactive:
        // The event is fired only if a shield was really up, so this test must come before counter
        // 2 is cleared.
        if (counter(object, 2) != 0)
            do_event_fire(object, kEventActivePart, false);
        counter(object, 2) = 0;
        do_timer_stop(object, 0, false);
        shieldOff(object);
        break;
    case kEventAbsorbed:
        counter(object, 3) = int16_t(counter(object, 3) - 1);
        do_event_fire(object, kEventSecondaryPart, false);
        // Hits are counted, not their damage. With a start value of 3, the third absorbed hit
        // brings the counter to 0, drops the shield and starts the next charge.
        if (counter(object, 3) > 0)
            break;
        counter(object, 2) = 0;
        moduleCharge(object);
        do_event_fire(object, kEventOffPart, false);
        shieldOff(object);
        break;
    default:
        break;
    }
    return true;
}

// Answers whether the shield stops a shot or absorbs a hit. A positive shield test also turns the
// module towards the shot, so asking has a visible effect.
RequestAnswer reqAiModule(_OBJECT* object, _OBJECT* shot, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestShieldTest: {
        if (!shot || value == 1 || !isPartyHostile(object->sParty, shot->sParty))
            return RequestAnswer::integer(0);
        // Two lines a quarter turn apart, directions 4 and 12 of 32, form a cross, so a shot is
        // caught from whichever side it comes.
        if (!shieldLineStopsShot(object, shot, 4, kModuleShieldHalf) &&
            !shieldLineStopsShot(object, shot, 12, kModuleShieldHalf))
            return RequestAnswer::integer(0);
        float dx = 0.0f;
        float dy = 0.0f;
        shotTravel(*shot, dx, dy);
        const float length = std::hypot(dx, dy);
        float backX = objectMapX(*shot);
        float backY = objectMapY(*shot);
        // A shot without travel has no direction; the test avoids dividing by zero and leaves the
        // look-back point at the shot itself.
        if (length > 0.0f) {
            // Steps 100 units back along the path: a travel of (30, 40) has length 50 and moves
            // the point by (-60, -80). This gives the side the shot came from, even when it is
            // already close to the module.
            backX -= dx / length * kModuleLookBack;
            backY -= dy / length * kModuleLookBack;
        }
        const int32_t dir =
            CDirection32::vectorToDir32(backX - objectMapX(*object), (backY - objectMapY(*object)) * 2.0f) & 31;
        do_obj_setAllDirections(object, dir, true);
        return RequestAnswer::integer(1);
    }
    case kRequestAbsorbLine:
        return RequestAnswer::integer(value != 0 && counter(object, 2) != 0 ? 1 : 0);
    case kRequestAbsorbAny:
        return RequestAnswer::integer(counter(object, 2) != 0 ? 1 : 0);
    default:
        return RequestAnswer::none();
    }
}

// The front shield exists in mode 1, and counter 1 holds the hits it still takes. When they are
// used up, timer 0 waits for the time in the type's second parameter and brings the shield back at
// full strength.
bool evtAiTrooper(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    const auto strength = [object] { return clampShort(typeLong(object->sGroup, kColHandlerParams, 0)); };
    switch (event) {
    case kEventSwitchBegins:
        setModeNotZeroBit(object);
        // The timer's event raises the shield without asking for the mode, so a pending one has to
        // be stopped when the trooper starts to switch.
        do_timer_stop(object, 0, false);
        shieldOff(object);
        break;
    case kEventSwitched:
        if (object->sOperatingMode == 1) {
            shieldOn(object);
            counter(object, 1) = strength();
        }
        break;
    case kEventTimer0:
        do_event_fire(object, kEventActivePart, false);
        shieldOn(object);
        do_timer_stop(object, 0, false);
        counter(object, 1) = strength();
        break;
    case kEventAbsorbed:
        counter(object, 1) = int16_t(counter(object, 1) - 1);
        do_event_fire(object, kEventOnPart, false);
        // The shield falls with the last hit, and only then does the wait begin; a partly used
        // shield does not recover.
        if (counter(object, 1) < 1) {
            do_event_fire(object, kEventInactivePart, false);
            shieldOff(object);
            do_timer_start(object, typeLong(object->sGroup, kColHandlerParams, 1), false, 0, false);
        }
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqAiTrooper(_OBJECT* object, _OBJECT* shot, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    // A quarter turn from the drive direction, so the shield line lies across the front. The mask
    // wraps the result: 30 + 8 = 38 becomes 6.
    const int32_t dir = (object->sDriveDirection + 8) & 31;
    const int32_t shieldAngle = whole(CDirection32::vectorToAngle(dirX32[dir], dirY32[dir]));
    switch (request) {
    case kRequestShieldTest: {
        if (!shot || value == 1)
            return RequestAnswer::integer(0);
        float dx = 0.0f;
        float dy = 0.0f;
        shotTravel(*shot, dx, dy);
        // Both must hold: the shot comes from the front arc, and its path crosses the 25-unit half
        // line. The cheap angle test runs first.
        const bool stops =
            facesTravel(shieldAngle, dx, dy) && shieldLineStopsShot(object, shot, dir, kTrooperShieldHalf);
        return RequestAnswer::integer(stops ? 1 : 0);
    }
    case kRequestAbsorbLine: {
        // The hit's line is the path of the shot that carries it; a hit without one is not absorbed.
        if (!shot || !(object->lObjAttribs3 & kAttr3Shield))
            return RequestAnswer::integer(0);
        float dx = 0.0f;
        float dy = 0.0f;
        shotTravel(*shot, dx, dy);
        // Without travel the angle would mean nothing, so such a hit is let through.
        if (dx == 0.0f && dy == 0.0f)
            return RequestAnswer::integer(0);
        return RequestAnswer::integer(facesTravel(shieldAngle, dx, dy) ? 1 : 0);
    }
    case kRequestAbsorbAny:
        return RequestAnswer::integer((object->lObjAttribs3 & kAttr3Shield) ? 1 : 0);
    default:
        return RequestAnswer::none();
    }
}

// Once a second the unit damages the hostile objects in its radius and gains energy for them.
// Entering and being restored both start the timer.
bool evtAiHeavy(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    if (event == kEventEntered || event == kEventRestored) {
        do_timer_start(object, kDrainMs, true, 0, false);
        return true;
    }
    if (event != kEventTimer0)
        return true;
    const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 0);
    const int32_t damage = typeLong(object->sGroup, kColHandlerParams, 1);
    const float factor = typeFloat(object->sGroup, kColHandlerParams, 2);
    std::vector<_OBJECT*> drained;
    {
        CHandlerSearch search;
        search.collectHostileAround(*object, radius, object->sParty);
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            drained.push_back(o);
            return 1;
        });
    }
    for (_OBJECT* target : drained)
        do_obj_hit(target, nullptr, 0, clampShort(damage), 1.0f, 0);
    // The gain is computed from the nominal damage and the number of targets, not from what they
    // really lost: 3 targets, damage 10 and factor 0.5 give 15.
    const float gain = float(damage) * float(drained.size()) * factor;
    // The sum is formed in 64 bits and cut to the maximum energy, so a full unit cannot wrap round
    // to a low value.
    const int64_t energy = int64_t(object->sEnergy) + int64_t(std::clamp(gain, 0.0f, float(UINT16_MAX)));
    object->sEnergy = uint16_t(std::min<int64_t>(energy, object->sMaxEnergy));
    return true;
}

// While active, the plate serves the party's low units of class 3 above it once a second. Becoming
// inactive stops the timer and ends the visible effect.
bool evtAiPlate(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventActive:
        do_timer_start(object, kPlateMs, true, 0, false);
        return true;
    case kEventInactive:
        do_event_fire(object, kEventInactivePart, false);
        do_timer_stop(object, 0, false);
        return true;
    case kEventTimer0:
        break;
    default:
        return true;
    }
    const int32_t energy = typeLong(object->sGroup, kColHandlerParams, 0);
    std::vector<_OBJECT*> served;
    {
        CHandlerSearch search;
        collectObjectsInDiamond(search.list(), int32_t(objectMapX(*object)), int32_t(objectMapY(*object)));
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            // The height limit leaves out units that merely fly over the plate.
            if (getTypeClass(o->sGroup) == 3 && o->sParty == object->sParty && o->sHeight <= kLowAltitude)
                served.push_back(o);
            return 1;
        });
    }
    for (_OBJECT* unit : served) {
        if (energy != 0)
            do_obj_addEnergy(unit, energy);
        // The mark is given twice the timer's period, so it does not lapse between two services.
        gpeAdd(unit, kGpeServed, kServedMs, 0, 0);
    }
    // Whether the effect is running is asked of the event list and not kept in a counter. The
    // events therefore fire only when the plate changes between empty and occupied.
    const bool on = do_event_isListActive(object, kEventOnPart);
    if (!served.empty() && !on)
        do_event_fire(object, kEventOnPart, false);
    else if (served.empty() && on)
        do_event_fire(object, kEventInactivePart, false);
    return true;
}

// A click on an own unit of class 3 sends it to the plate; any other click selects the plate.
RequestAnswer reqAiPlate(_OBJECT* object, _OBJECT* other, int32_t request, int32_t)
{
    if (!object || request != kRequestClickCommand)
        return RequestAnswer::none();
    if (other && other->sParty == object->sParty && getTypeClass(other->sGroup) == 3)
        return RequestAnswer::command(&ITIF_NewDestination);
    return RequestAnswer::command(&ITIF_SelectObject);
}

// Any of the four impact events, 322 to 325, uncovers fog around the point of impact for the
// drone's party.
bool evtAIStalkerDrone(_OBJECT* object, int32_t event)
{
    if (!object || event < kEventImpactFirst || event > kEventImpactLast)
        return true;
    // The radius travels as an unsigned word in the message, so it is limited here, and the host's
    // own map uses the same value as the clients.
    const int32_t radius = std::clamp(typeLong(object->sGroup, kColHandlerParams, 0), 0, int32_t(UINT16_MAX));
    const int16_t value = clampShort(typeLong(object->sGroup, kColHandlerParams, 1));
    const auto x = int32_t(objectMapX(*object));
    const auto y = int32_t(objectMapY(*object));
    // A party without a fog map on this side is skipped, but the message is still sent.
    if (CFOWMap* fog = partyFowMap(object->sParty))
        fog->revealCircle(value, x, y, radius, false);
    writeHostMessage(NetMsg<NETMSG_OPENFOW>{object->sParty, x, y, uint16_t(radius), value});
    return true;
}

// In mode 0 the weapon has to wind up: firing starts timer 0, which enables the weapon after 500
// ms. After firing stops, timer 1 waits five seconds, then the weapon goes off and timer 2 ends
// the firing state one second later. In mode 1 the weapon is ready at once, but timer 3 damages
// the unit each second while it fires.
bool evtAIReaper(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    int16_t& firing = counter(object, 1);
    switch (event) {
    case kEventEntered:
        setWeaponEnabled(object, false);
        firing = 0;
        break;
    case kEventSwitched:
        // Mode 0 begins with the weapon off, because there it is enabled by the wind-up.
        setWeaponEnabled(object, object->sOperatingMode == 1);
        firing = 0;
        break;
    case kEventSwitchBegins:
        firing = 0;
        do_timer_stop(object, 0, false);
        do_timer_stop(object, 1, false);
        do_timer_stop(object, 3, false);
        break;
    case kEventSwitchPhase:
        if (firing == 1)
            do_event_fire(object, kEventSecondaryPart, false);
        break;
    case kEventStartsFiring:
        if (object->sOperatingMode == 0 && firing == 0) {
            do_event_fire(object, kEventOnPart, false);
            do_timer_start(object, kReaperWindUpMs, false, 0, false);
            firing = 1;
        }
        // Firing again cancels the cool-down, so the weapon stays ready without a second wind-up.
        do_timer_stop(object, 1, false);
        if (object->sOperatingMode == 1) {
            // A paused timer is resumed and not restarted. Short bursts thus add up to a full
            // second and cannot avoid the damage.
            if (do_timer_isRunning(object, 3) && do_timer_isPaused(object, 3))
                do_timer_resume(object, 3);
            else
                do_timer_start(object, kReaperSecondMs, true, 3, false);
        }
        break;
    case kEventTimer0:
        setWeaponEnabled(object, true);
        do_timer_stop(object, 1, false);
        break;
    case kEventStopsFiring:
        if (firing == 1)
            do_timer_start(object, kReaperCoolMs, false, 1, false);
        if (object->sOperatingMode == 1)
            do_timer_pause(object, 3);
        break;
    case kEventTimer1:
        // The weapon is not put away while the unit moves or is about to move; the test is
        // repeated each second until it stands still.
        if (object->fSpeed != 0.0f || object->fWantedSpeed * object->fGpeSpeedFactor != 0.0f) {
            do_timer_start(object, kReaperSecondMs, false, 1, false);
        } else {
            setWeaponEnabled(object, false);
            do_event_fire(object, kEventInactivePart, false);
            do_timer_start(object, kReaperSecondMs, false, 2, false);
        }
        break;
    case kEventTimer2:
        firing = 0;
        break;
    case kEventStartsMoving:
    case kEventStopped:
        // Movement events are held back during the firing state, so they do not interrupt its
        // display.
        if (object->sOperatingMode == 0 && firing == 0)
            do_event_fire(object, event == kEventStartsMoving ? kEventOffPart : kEventActivePart, false);
        break;
    case kEventTimer3:
        do_obj_applyDamage(clampShort(typeLong(object->sGroup, kColHandlerParams, 0)), nullptr, object, 1.0f);
        do_obj_checkDestroyed(object);
        break;
    default:
        break;
    }
    return true;
}

bool evtAIHaymakerToxicShot(_OBJECT*, int32_t)
{
    return true;
}

bool evtAIGateship(_OBJECT* object, int32_t event)
{
    return evtHuTransporter(object, event);
}

// Answers the approach points itself with no offset, so units go to the ship's own position. Other
// requests go to the shared transporter, after an event in the case of boarding and reserving.
RequestAnswer reqAIGateship(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestDockingPoint:
    case kRequestWaitingPoint:
        return RequestAnswer::pointPair(0, 0);
    case kRequestBoard:
    case kRequestReserve:
        do_event_fire(object, kEventInactivePart, false);
        return reqHuTransporter(object, other, request, value);
    default:
        return reqHuTransporter(object, other, request, value);
    }
}

// In mode 1 the droneship drains its linked target once a second while moving or firing. The
// drains add up in the target's table until the sum passes the threshold and the target is jammed.
bool evtAiDroneship(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventStartsMoving:
    case kEventStartsFiring:
        // The step test keeps a start of movement during a mode switch from setting off the drain
        // too early.
        if (switchSettled(*object) && object->sOperatingMode == 1)
            do_timer_start(object, kDrainMs, true, 0, false);
        break;
    case kEventStopped:
    case kEventStopsFiring:
        do_timer_stop(object, 0, false);
        break;
    case kEventSwitchBegins:
        do_timer_stop(object, 0, false);
        setModeNotZeroBit(object);
        break;
    case kEventTimer0: {
        _OBJECT* target = getLinkedObject(object);
        if (!target)
            break;
        // The warning fires only when no track entry exists, so a continuous drain warns once and
        // not at each step.
        if (!gpeHasKey(target, kGpeJamTrack))
            do_event_fire(target, kEventJamWarning, false);
        // The drain is tracked in the target group's table, which the first drain creates.
        getObjExt(target);
        gpeAdd(target, kGpeJamTrack, kJamLifeMs, 0, 0);
        // A target that is already jammed has its entry renewed, but nothing more is added to the
        // sum.
        if (target->lObjAttribs4 & kAttr4Jammed)
            break;
        gpeAdd(target, kGpeJamTrack, kJamLifeMs, 0, 0);
        // Added in 64 bits and then limited. With a drain of 2500, the sums are 2500, 5000, 7500
        // and 10000, so the fourth step exceeds 9999 and jams the target.
        const int64_t value =
            int64_t(gpeGetValue(target, kGpeJamTrack)) + typeLong(object->sGroup, kColHandlerParams, 0);
        const auto stored = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        gpeSetValue(target, kGpeJamTrack, stored);
        if (stored > kJamThreshold)
            do_obj_setFlag92Bit28(target, true);
        break;
    }
    default:
        break;
    }
    return true;
}

// Timer 0 looks for an object to follow, timer 1 checks the link, timer 2 plays an idle event now
// and then, and timer 4 is the fuse after a shot in mode 1.
bool evtAiSkimmer(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventRestored:
        do_timer_start(object, kSkimmerSearchMs, true, 0, false);
        do_timer_start(object, kSkimmerCheckMs, true, 1, false);
        do_timer_start(object, kSkimmerBurstMs, false, 2, false);
        // Applied after the three timers have been started, since it works on running timers.
        applyTimerPhase(object, skimmerTimerPhase());
        break;
    case kEventTimer0:
        skimmerSearch(object);
        break;
    case kEventTimer1:
        skimmerCheck(object);
        break;
    case kEventTimer2:
        if (counter(object, 1) == 0 && do_squad_isLeaderFree(object) && object->sOperatingMode == 1)
            do_event_fire(object, kEventActivePart, false);
        // The next delay lies between one and two times 10 seconds: a draw of 25000 leaves 5000
        // and gives 15000 ms. The random part keeps a group from acting in step.
        do_timer_start(object, zq::rand() % kSkimmerBurstMs + kSkimmerBurstMs, false, 2, false);
        break;
    case kEventSwitched:
        if (object->sOperatingMode != 0) {
            // In mode 1 the weapon is enabled only with a followed object at hand; back in mode 0
            // it is enabled without one.
            if (counter(object, 1) == 1) {
                do_event_fire(object, kEventOnPart, false);
                setWeaponEnabled(object, true);
            } else {
                setWeaponEnabled(object, false);
            }
        } else {
            do_event_fire(object, kEventInactivePart, false);
            setWeaponEnabled(object, true);
        }
        break;
    case kEventFiredShot:
        // A shot in mode 1 costs the skimmer its life: three seconds later timer 4 applies the
        // self-destruct damage.
        if (object->sOperatingMode == 1) {
            do_timer_start(object, kSkimmerFuseMs, false, 4, false);
            do_event_fire(object, kEventSecondaryPart, false);
        }
        break;
    case kEventTimer4:
        applyScaledDamage(object, float(kSelfDestructDamage), kSkimmerFuseFactor);
        break;
    default:
        break;
    }
    return true;
}

// The constant 0 is a real integer answer, so it passes the gateway for integer codes, and the
// squad-action predicates in objectrequests.cpp read it as yes.
RequestAnswer reqAiSkimmer(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

// Sets the strength of the shot once, on entering, from the size of the squad that fired it. The
// count stays in counter 1 for the effect requests.
bool evtAiSkimmerW2(_OBJECT* object, int32_t event)
{
    if (!object || event != kEventEntered)
        return true;
    _OBJECT* parent = getRefObjectLive(object->parentRef);
    // The damage depends on the squad of the parent, so a shot whose parent is gone is removed.
    if (!parent) {
        counter(object, 1) = 0;
        object->bDeleted = 1;
        return true;
    }
    const auto members = int16_t(std::max<size_t>(squadMembersOrSelf(parent).size(), 1));
    counter(object, 1) = members;
    // The bonus is added for each member: a base of 100 with 20 per member and a squad of 4 gives
    // 180.
    object->sShotDamage = int16_t(object->sShotDamage + typeLong(object->sGroup, kColHandlerParams2, 0) * members);
    return true;
}

// Scales the effect with the stored squad size: for 5 members, values 1, 2 and 3 give 5, 2 and 1
// through whole-number division. Value 0 is a float: 3 members at 0.1 each give 0.3 + 0.4 = 0.7.
RequestAnswer reqAiSkimmerW2(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object || request != kRequestEffectValue)
        return RequestAnswer::none();
    const int16_t members = counter(object, 1);
    switch (value) {
    case 0:
        return RequestAnswer::real(float(members) * typeFloat(object->sGroup, kColHandlerParams, 0) + kSkimmerW2Base);
    case 1:
        return RequestAnswer::integer(members);
    case 2:
        return RequestAnswer::integer(members / 2);
    case 3:
        return RequestAnswer::integer(members / 3);
    default:
        return RequestAnswer::integer(0);
    }
}

// Counter 1 tells whether units are inside, counter 2 is the gate and counter 3 the lock of a
// requested toggle. The repeating timer 0 moves the units out.
bool evtAiTeleporter(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        do_timer_start(object, typeLong(object->sGroup, kColHandlerParams, 0), true, 0, false);
        gateToggle(object);
        break;
    case kEventTimer0:
        teleporterPeriod(object);
        break;
    case kEventOnPart:
        counter(object, 3) = 0;
        do_obj_setScnt(object, 3, 0);
        break;
    default:
        break;
    }
    return true;
}

// The first request asks whether a toggle is possible, the second carries it out. The second tests
// the condition again, so it may be sent without asking first, and it answers 0 in either case.
RequestAnswer reqAiTeleporter(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestCanAct)
        return RequestAnswer::integer(teleporterCanToggle(object) ? 1 : 0);
    if (request != kRequestAct)
        return RequestAnswer::none();
    if (teleporterCanToggle(object)) {
        counter(object, 3) = 1;
        gateToggle(object);
        do_obj_setScnt(object, 3, 1);
    }
    return RequestAnswer::integer(0);
}

// Every five seconds the party's low units of class 3 in the radius receive the dominator's effect
// and energy.
bool evtAiDominator(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    if (event == kEventEntered || event == kEventBuilt) {
        do_timer_start(object, kDominatorMs, true, 0, false);
        return true;
    }
    if (event != kEventTimer0)
        return true;
    // The table value is multiplied by 5 to match the five-second period, so it acts as an amount
    // per second: 4 becomes 20 per event.
    const int32_t energy = kDominatorEnergyFactor * typeLong(object->sGroup, kColHandlerParams, 0);
    const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 1);
    const auto dme = int16_t(typeLong(object->sGroup, kColDme, 0));
    std::vector<_OBJECT*> served;
    {
        CHandlerSearch search;
        search.collectAround(*object, radius);
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            if (o->sParty == object->sParty && getTypeClass(o->sGroup) == 3 && o->sHeight <= kLowAltitude)
                served.push_back(o);
            return 1;
        });
    }
    for (_OBJECT* unit : served) {
        // A type with no entry in the column gives 0, and then only the energy and the mark are
        // handed out.
        if (dme != 0)
            do_dme_set(unit, dme, object->sGroup, false, true);
        if (energy != 0)
            do_obj_addEnergy(unit, energy);
        gpeAdd(unit, kGpeServed, kServedMs, 0, 0);
    }
    return true;
}

// Counter 1 is the form, counter 2 blocks new changes and counter 3 holds the code of the change
// in progress. The new form takes effect only when the inactive-part event arrives.
bool evtAiEnhancer(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    if (event == kEventEntered || event == kEventRestored) {
        do_obj_setScnt(object, 1, 1);
    } else if (event == kEventInactivePart) {
        const int16_t form = formAfter(counter(object, 3));
        if (form != 0)
            do_obj_setScnt(object, 1, form);
        // Called after the form has been stored, because the mark is read from counter 1 of the
        // squad's enhancer.
        do_obj_applyFormMark(object);
        do_obj_setScnt(object, 2, 0);
    }
    return true;
}

RequestAnswer reqAiEnhancer(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestCanAct:
        return RequestAnswer::integer(enhancerOffers(object, value) ? 1 : 0);
    case kRequestAct:
        if (enhancerOffers(object, value)) {
            // The code must be computed while counter 1 still holds the old form, and stored
            // before the event fires so that the effects can ask for it.
            do_obj_setScnt(object, 3, changeCode(value, counter(object, 1)));
            do_event_fire(object, kEventOnPart, false);
        }
        return RequestAnswer::integer(0);
    case kRequestEffectValue:
        return RequestAnswer::integer(counter(object, 3));
    default:
        return RequestAnswer::none();
    }
}

}  // namespace zq
