// The first race's working units and economy buildings: the build bot and the anti-air unit
// (construction and repair work, the automatic repair search), the extractor station, the Har,
// the supply building, the transmitter and the pylon.
#include "behaviour/handlers/builderhandlers.h"
#include "behaviour/handlers/handlers.h"

#include "behaviour/combat/energy.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <cmath>
#include <utility>

namespace zq {

namespace {

// Numbers of the events that the handlers below receive or fire themselves through do_event_fire.
// The timer events belong to timer slots: 328 to slot 0, 329 to slot 2 and 447 to slot 4, so a
// slot and its event have to be changed together.
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventSwitchBegins = 304;
constexpr int32_t kEventStopped = 305;
constexpr int32_t kEventBuilt = 307;
constexpr int32_t kEventSwitched = 308;
constexpr int32_t kEventConstructionStarts = 320;
constexpr int32_t kEventTimer0 = 328;
constexpr int32_t kEventWorkStep = 329;  // timer 2
constexpr int32_t kEventHit = 339;
constexpr int32_t kEventTick = 350;
constexpr int32_t kEventOnPart = 356;
constexpr int32_t kEventHitPart = 358;
constexpr int32_t kEventOffPart = 359;
constexpr int32_t kEventRestored = 360;
constexpr int32_t kEventInactive = 394;
constexpr int32_t kEventRepairStarts = 443;
constexpr int32_t kEventWorkEnds = 444;
constexpr int32_t kEventRepairSearch = 447;  // timer 4
constexpr int32_t kEventSupplied = 486;

constexpr int32_t kRequestCommand = 4;
constexpr int32_t kRequestDockingPoint = 1;
constexpr int32_t kRequestUnloadTime = 9;
constexpr int32_t kRequestEffectValue = 40;

// Values of sState. States 7 and 42 are the two in which do_builder_workControl acts, and the same
// values are copied into the work-kind counter for do_builder_workStep.
constexpr int16_t kStateIdle = 2;
constexpr int16_t kStateRepairing = 7;
constexpr int16_t kStateConstructing = 42;
constexpr int32_t kWorkTimer = 2;
constexpr int32_t kWorkMs = 1000;
constexpr int32_t kRepairSearchTimer = 4;
constexpr int32_t kRepairSearchMs = 5000;
constexpr int32_t kSupplyTimer = 0;
constexpr int32_t kSupplyMs = 1000;
constexpr int32_t kPylonMs = 2000;
// A supply lasts two supply periods: a unit that stays in reach never loses it.
constexpr int32_t kSupplyLifeMs = 2 * kSupplyMs;
constexpr uint8_t kGpeSupply = 7;

constexpr int16_t kColBuildable = 37;
constexpr int16_t kColRepairStrength = 28;
constexpr int16_t kColWorkPoints = 442;
constexpr int16_t kColRepairable = 453;
constexpr int16_t kTypeTrooper = 13;
constexpr int16_t kTypeHeavyTrooper = 14;
constexpr int16_t kTypeExtractor = 3;
// Counter numbers count from 1: direct access to sSpecialCounters subtracts 1, while
// do_obj_setScnt is given the number as it stands.
constexpr int16_t kCounterWorkKind = 1;
constexpr int16_t kCounterTransmitterActive = 9;
// Holds 1 after the pylon has fired event 356 and 0 after it has fired event 359.
constexpr int16_t kCounterPylonDown = 1;

constexpr uint32_t kAttr2Guarded = 1u << 3;
constexpr uint32_t kAttr2WorkEnded = 1u << 17;
constexpr uint32_t kAttr2Vulnerable = 1u << 19;
constexpr uint32_t kAttr3NotBuilt = 1u << 22;
constexpr uint32_t kAttr3Active = 1u << 24;
constexpr uint32_t kAttr4Supplied = 1u << 24;

constexpr float kHeightToY = 1.176f;
constexpr int32_t kUnloadTime = 60;
constexpr int16_t kDockingX = -32;
constexpr int16_t kDockingY = -8;
constexpr float kExtractorOffsetX = -80.0f;
constexpr float kExtractorOffsetY = -48.0f;
constexpr int32_t kTransmitterRatioFactor = 15;
constexpr int32_t kTransmitterRatioBase = 5;
constexpr int32_t kTransmitterRatioParam = 10;

// True while any of the switch step bits is set, that is, during a mode switch; no repair command
// is offered and no automatic search is run in that time.
bool busy(const _OBJECT& object)
{
    return (object.lObjAttribs3 & kAttr3SwitchStepBits) != 0;
}

bool isBuilding(const _OBJECT& object)
{
    const int32_t objectClass = getTypeClass(object.sGroup);
    return objectClass == 4 || objectClass == 5;
}

// Whether column 37 of the builder's type lists the type.
bool canBuild(const _OBJECT& builder, int16_t type)
{
    const int32_t n = g_itemDb.getCount(builder.sGroup, kColBuildable);
    for (int32_t i = 0; i < n; ++i) {
        if (typeLong(builder.sGroup, kColBuildable, i) == type)
            return true;
    }
    return false;
}

// Plain map distance. The y difference is not doubled here, unlike in directionToward, so the
// repair reach is measured in undistorted map units.
float distanceBetween(const _OBJECT& a, const _OBJECT& b)
{
    return std::hypot(objectMapX(a) - objectMapX(b), objectMapY(a) - objectMapY(b));
}

// The builder's direction (0..31) toward the target, the y difference doubled.
int32_t directionToward(const _OBJECT& builder, const _OBJECT& target)
{
    // With a target 10 to the right and 5 further along y, the vector becomes (10, 10), an exact
    // diagonal. The mask keeps the result within 0..31, so it can be compared with the drive and
    // aim directions.
    const float dx = objectMapX(target) - objectMapX(builder);
    const float dy = (objectMapY(target) - objectMapY(builder)) * 2.0f;
    return CDirection32::vectorToDir32(dx, dy) & 31;
}

void stopWork(_OBJECT* builder)
{
    do_obj_endSpecialState(builder);
    do_obj_endSpecialState2(builder);
}

// Used when the target is gone: both special states end, and the command list is marked as changed
// afterwards.
void stopWorkAndMark(_OBJECT* builder)
{
    stopWork(builder);
    markCmdListChanged(builder);
}

// Out of the terrain grid and the resource networks (the clients are told).
void leaveNetworks(_OBJECT* builder)
{
    sectorsRemoveObject(objectWorld().tsectors, builder);
    resNetworks().removeObject(builder);
}

void joinNetworks(_OBJECT* object)
{
    resNetworks().addObject(object);
}

// The events the build bot and the anti-air unit share.
bool builderEvent(_OBJECT* object, int32_t event)
{
    switch (event) {
    case kEventSwitchBegins:
    case kEventStopped:
        leaveNetworks(object);
        // A running work timer means that work has really begun. A builder that is still turning
        // toward its target has no such timer and keeps its state here.
        if (do_timer_isRunning(object, kWorkTimer))
            stopWork(object);
        break;
    case kEventWorkStep:
        do_builder_workStep(object);
        break;
    case kEventTick:
        do_builder_workControl(object);
        break;
    default:
        break;
    }
    return true;
}

// Lets one member act for the whole squad, so that a squad runs one repair search instead of one
// per member. An empty member list counts as leading.
bool leadsSquad(_OBJECT* object)
{
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    return members.empty() || members.front() == object;
}

// The builder can mend the object and the object takes repair: built and below its maximum energy.
bool repairable(const _OBJECT* object, const _OBJECT* builder)
{
    return do_obj_canBeRepairedBy(object, builder) && !(object->lObjAttribs3 & kAttr3NotBuilt) &&
           object->sEnergy < object->sMaxEnergy;
}

// The interface command a builder offers for a building of its party: continue building it or
// repair it (build bot); none otherwise.
RequestAnswer builderCommand(_OBJECT* builder, _OBJECT* target)
{
    // Commands are offered only in operating mode 0 and outside a mode switch.
    if (!builder || !target || busy(*builder) || builder->sOperatingMode != 0)
        return RequestAnswer::none();
    if (!isBuilding(*target) || target->sParty != builder->sParty)
        return RequestAnswer::none();
    // Tested before repair because an unfinished building is refused by repairable. One that
    // column 37 does not list therefore gets no command at all.
    if (canBuild(*builder, target->sGroup) && (target->lObjAttribs3 & kAttr3NotBuilt))
        return RequestAnswer::command(&ITIF_ContinueBuilding);
    if (repairable(target, builder))
        return RequestAnswer::command(&ITIF_RepairUnit);
    return RequestAnswer::none();
}

// True without the vulnerable bit, or when the guarded bit is set while the object has at least
// one entry in column 0. The guarded bit alone is not enough.
bool outOfService(const _OBJECT& object)
{
    if (!(object.lObjAttribs2 & kAttr2Vulnerable))
        return true;
    return (object.lObjAttribs2 & kAttr2Guarded) && do_obj_getColCount(&object, 0) > 0;
}

// The counter is written directly first, so it is 1 even when mirrored is false; do_obj_setScnt is
// called in addition when the change has to go through the mirrored setter.
void activateTransmitter(_OBJECT* object, bool mirrored)
{
    object->sSpecialCounters[kCounterTransmitterActive - 1] = 1;
    if (mirrored)
        do_obj_setScnt(object, kCounterTransmitterActive, 1);
}

}  // namespace

// Runs on each tick event and moves the work through its phases: drop a lost target, turn toward a
// valid one, start the work timer once the builder faces it, then watch for the end. The work
// itself is done by do_builder_workStep when that timer fires. Outside states 7 and 42 it does
// nothing.
void do_builder_workControl(_OBJECT* builder)
{
    if (!builder || (builder->sState != kStateRepairing && builder->sState != kStateConstructing))
        return;
    _OBJECT* target = getRefObjectLive(builder->buildTarget);
    // A target that has taken off is treated like a lost one. Clearing the reference also keeps
    // do_builder_workStep from finding it again.
    if (target && do_obj_isAirborne(target)) {
        builder->buildTarget.sObjNr = -1;
        target = nullptr;
    }
    if (!target) {
        stopWorkAndMark(builder);
        return;
    }
    const int32_t dir = directionToward(*builder, *target);
    // No work timer yet means the builder is still lining up. The wanted directions are set again
    // on each tick, so the builder follows a target that moves meanwhile.
    if (!do_timer_isRunning(builder, kWorkTimer)) {
        do_obj_setDriveDirectionWanted(builder, dir, true);
        do_obj_setAimDirectionWanted(builder, dir, true);
        // Types with 0 or -1 in this column need no matching aim direction; without the exception
        // they could wait forever for an aim that never comes round.
        const int32_t aims = getTypeCol6(builder->sGroup);
        const bool aimed = builder->sAimDirection == dir || aims == 0 || aims == -1;
        if (builder->sDriveDirection == dir && aimed) {
            do_timer_start(builder, kWorkMs, true, kWorkTimer, false);
            // Stores the state, 7 or 42, as the kind of work. The work step reads this counter
            // rather than sState.
            builder->sSpecialCounters[kCounterWorkKind - 1] = builder->sState;
            do_event_fire(builder, builder->sState == kStateRepairing ? kEventRepairStarts : kEventConstructionStarts,
                          false);
        }
    } else if (builder->sState == kStateRepairing) {
        do_obj_setDriveDirectionWanted(builder, dir, true);
        do_obj_setAimDirectionWanted(builder, dir, true);
        // Only repair is bound to the reach once it has started. When the target gets too far
        // away, all squad members stop together, and the return skips the completion test below,
        // which would fire event 444 a second time.
        if (distanceBetween(*builder, *target) > float(kBuilderRepairReach)) {
            for (_OBJECT* member : squadMembersOrSelf(builder)) {
                member->lObjAttribs2 |= kAttr2WorkEnded;
                member->sState = kStateIdle;
                do_event_fire(member, kEventWorkEnds, false);
                do_timer_stop(member, kWorkTimer, false);
            }
            return;
        }
    }
    if (builder->sState == kStateRepairing) {
        // Reached on the tick that starts the timer as well, so a target that no longer needs
        // repair ends the work at once. Here event 444 fires while sState is still 7; in the
        // out-of-reach case above sState is already idle when it fires.
        if (!repairable(target, builder)) {
            do_event_fire(builder, kEventWorkEnds, false);
            builder->sState = kStateIdle;
            markCmdListChanged(builder);
            do_timer_stop(builder, kWorkTimer, false);
        }
    } else if (builder->sState == kStateConstructing) {
        // Under construction: entering or in the construction states, or a site not yet built.
        const bool underConstruction = target->sState == 1 || target->sState == 40 || target->sState == 41 ||
                                       (target->lObjAttribs3 & kAttr3NotBuilt);
        // The build is over when the target is in none of the states 1, 40 and 41 and its
        // not-built bit is clear. Only the first special state is ended here, not both as in
        // stopWork.
        if (!underConstruction) {
            do_obj_endSpecialState(builder);
            markCmdListChanged(builder);
        }
    }
}

// One unit of work for each firing of timer 2, which do_builder_workControl starts at 1000 ms. The
// target is looked up afresh because it may have vanished since the last tick.
void do_builder_workStep(_OBJECT* builder)
{
    if (!builder)
        return;
    _OBJECT* target = getRefObjectLive(builder->buildTarget);
    if (!target) {
        stopWorkAndMark(builder);
        return;
    }
    const int32_t points = typeLong(builder->sGroup, kColWorkPoints);
    const int16_t kind = builder->sSpecialCounters[kCounterWorkKind - 1];
    if (kind == kStateRepairing) {
        // The repair points of the step become energy at once, raised by the builder's strength.
        const int32_t strength = typeLong(builder->sGroup, kColRepairStrength, 1);
        // The strength multiplies the points and counts as at least 1: 5 points with strength 3
        // add 15 energy, and with strength 0 they still add 5.
        do_obj_addEnergy(target, points * std::max(strength, 1));
    } else if (kind == kStateConstructing) {
        // The sum is formed in 32 bits and clamped to the 16-bit field: 32760 plus 20 is stored as
        // 32767 instead of wrapping to a negative number.
        target->sBuildWork = int16_t(std::clamp<int32_t>(target->sBuildWork + points, INT16_MIN, INT16_MAX));
    }
}

// Gives an idle squad a repair order for a damaged object of its own party nearby. The builder
// itself is never chosen, and nothing is ordered when the search finds no match.
void do_builder_autoRepair(_OBJECT* builder)
{
    if (!builder || !leadsSquad(builder) || !do_squad_isIdle(builder))
        return;
    _OBJECT* chosen = nullptr;
    {
        // The inner block ends the search object's life before the order is given, so the order
        // code does not run while the search is still open.
        CHandlerSearch search;
        search.collectAround(*builder, kBuilderRepairReach);
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            if (o != builder && o->sParty == builder->sParty && typeHas(o->sGroup, kColRepairable) &&
                repairable(o, builder))
                chosen = o;
            // The walk goes on after a match and chosen is overwritten, so the last match in list
            // order wins, not the nearest one.
            return 1;
        });
    }
    if (chosen)
        CGroupCmdUtils::addRepairUnit(builder, 0, chosen);
}

// Starts the repeating 5-second repair search when the bot enters or is built, and acts on it only
// in mode 0. Work events and the start of a switch go to builderEvent.
bool evtHuBuildBot(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        do_timer_start(object, kRepairSearchMs, true, kRepairSearchTimer, false);
        return true;
    case kEventSwitched:
        // Counterpart of leaveNetworks, which ran when the switch began: once mode 1 is reached,
        // the object goes back into the terrain grid and the resource networks.
        if (object->sOperatingMode == 1) {
            sectorsInsertObject(objectWorld().tsectors, object);
            joinNetworks(object);
        }
        return true;
    case kEventRepairSearch:
        if (leadsSquad(object) && !busy(*object) && object->sOperatingMode == 0)
            do_builder_autoRepair(object);
        return true;
    default:
        return builderEvent(object, event);
    }
}

RequestAnswer reqHuBuildBot(_OBJECT* object, _OBJECT* other, int32_t request, int32_t)
{
    if (request != kRequestCommand)
        return RequestAnswer::none();
    return builderCommand(object, other);
}

bool evtHuAntiAir(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitched:
        // The anti-air unit repairs in mode 1, the reverse of the build bot, so its search timer
        // exists only while it is in that mode.
        if (object->sOperatingMode == 1)
            do_timer_start(object, kRepairSearchMs, true, kRepairSearchTimer, false);
        else
            do_timer_stop(object, kRepairSearchTimer, false);
        return true;
    case kEventRepairSearch:
        if (leadsSquad(object) && !busy(*object) && object->sOperatingMode == 1)
            do_builder_autoRepair(object);
        return true;
    default:
        return builderEvent(object, event);
    }
}

RequestAnswer reqHuAntiAir(_OBJECT* object, _OBJECT* other, int32_t request, int32_t)
{
    if (request != kRequestCommand || !object || !other || busy(*object) || object->sOperatingMode != 1)
        return RequestAnswer::none();
    // Unlike builderCommand, this does not ask for a building, so a damaged unit can be offered
    // for repair too.
    if (!repairable(other, object))
        return RequestAnswer::none();
    return RequestAnswer::command(&ITIF_RepairUnit);
}

RequestAnswer reqHuExtractor(_OBJECT*, _OBJECT*, int32_t request, int32_t)
{
    return request == kRequestUnloadTime ? RequestAnswer::integer(kUnloadTime) : RequestAnswer::none();
}

RequestAnswer reqHuExtractorStation(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object || request != kRequestDockingPoint)
        return RequestAnswer::none();
    return RequestAnswer::pointPair(kDockingX, kDockingY);
}

bool evtHuExtractorStation(_OBJECT* object, int32_t event)
{
    if (!object || event != kEventBuilt)
        return true;
    CObjectWorld& world = objectWorld();
    // Announce is 1 only while the extractor is created and then returns to its earlier value. A
    // station at (200, 100) gets its extractor at (120, 52).
    const int32_t announce = std::exchange(world.announce, 1);
    createMainObject(world, object->sParty, kTypeExtractor, int16_t(object->fSubX + kExtractorOffsetX),
                     int16_t(object->fSubY + kExtractorOffsetY));
    world.announce = announce;
    return true;
}

bool evtHuHar(_OBJECT*, int32_t)
{
    return true;
}

// Each second, renews effect 7 on the troopers of the same party within the radius. Radius and
// effect value are the first two handler parameters of the type.
bool evtHuSupply(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    if (event == kEventEntered || event == kEventRestored) {
        do_timer_start(object, kSupplyMs, true, kSupplyTimer, false);
        return true;
    }
    if (event != kEventTimer0)
        return true;
    const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 0);
    const int32_t value = typeLong(object->sGroup, kColHandlerParams, 1);
    const float height = float(getTypeCol13(object->sGroup));
    std::vector<_OBJECT*> supplied;
    {
        CHandlerSearch search;
        // The circle is centred above the map point by the type's height converted to map y: at y
        // 300 with height 59 the shift is about 50.2, so the centre lies at y 249 after
        // truncation.
        collectObjectsInRadius(search.list(), int32_t(objectMapX(*object)),
                               int32_t(objectMapY(*object) - height / kHeightToY), radius);
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            if (o->sParty == object->sParty && (o->sGroup == kTypeTrooper || o->sGroup == kTypeHeavyTrooper))
                supplied.push_back(o);
            return 1;
        });
    }
    // Effects and events are applied after the search has closed, from a separate list, because
    // event lines may change the world that the search was walking.
    for (_OBJECT* unit : supplied) {
        gpeAdd(unit, kGpeSupply, kSupplyLifeMs, value, 0);
        // The effect is renewed every time, but event 486 fires only when the bit was clear, so a
        // unit that stays in reach does not repeat it each second.
        if (!(unit->lObjAttribs4 & kAttr4Supplied)) {
            unit->lObjAttribs4 |= kAttr4Supplied;
            do_event_fire(unit, kEventSupplied, false);
        }
    }
    return true;
}

bool evtHuTransmitter(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        joinNetworks(object);
        if (event == kEventEntered) {
            // The active flag follows the selectable state here without events 393 and 394.
            if (do_obj_isSelectable(object))
                object->lObjAttribs3 |= kAttr3Active;
            else
                object->lObjAttribs3 &= ~kAttr3Active;
            // On entering, the counter goes through the mirrored setter only on the host path;
            // event 356 always uses it.
            if (object->lObjAttribs3 & kAttr3Active)
                activateTransmitter(object, objectsOnHostPath());
        }
        break;
    case kEventOnPart:
        joinNetworks(object);
        activateTransmitter(object, true);
        break;
    case kEventInactive:
        do_obj_setScnt(object, kCounterTransmitterActive, 0);
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqHuTransmitter(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object || request != kRequestEffectValue)
        return RequestAnswer::none();
    // With a ratio of 0.5 the answer is 15 * 0.5 + 5 = 12.5, cut to 12; a ratio of 1 gives 20.
    if (value == kTransmitterRatioParam)
        return RequestAnswer::integer(
            int32_t(float(kTransmitterRatioFactor) * do_obj_getExtRatioA(object) + float(kTransmitterRatioBase)));
    // Answers 1 only when the transmitter belongs to its party's main resource network. A missing
    // party record gives 0.
    if (value == 0) {
        const _PARTY* party = partyRecord(object->sParty);
        return RequestAnswer::integer(party && object->sResNetIndex == party->sMainNetwork ? 1 : 0);
    }
    return RequestAnswer::integer(0);
}

bool evtHuPylon(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventRestored:
        do_timer_start(object, kPylonMs, true, 0, false);
        break;
    case kEventTimer0: {
        int16_t& down = object->sSpecialCounters[kCounterPylonDown - 1];
        // The counter remembers which part event was fired last, so the 2-second check fires 356
        // or 359 only when the service state has changed. A pylon that stays in service fires
        // nothing more.
        if (down == 0 && !outOfService(*object)) {
            do_event_fire(object, kEventOnPart, false);
            down = 1;
        } else if (down == 1 && outOfService(*object)) {
            do_event_fire(object, kEventOffPart, false);
            down = 0;
        }
        break;
    }
    case kEventHit:
        if (!outOfService(*object))
            do_event_fire(object, kEventHitPart, false);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace zq
