// The cult's economy: the hub that earns from the resource it stands on by the slaves housed
// inside and lets them out again; the slaves, the race's builders, which a slave master's squad
// can send as a suicide swarm; the hook, the race's transmitter; and the cult transporter's door.
#include "behaviour/handlers/handlers.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/combat/damage.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/builderhandlers.h"
#include "behaviour/handlers/combathandlers.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/handlers/sentslave.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/orderpredicates.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/squads/squads.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kEventKilledHere = 295;
constexpr int32_t kEventDoorCloses = 297;
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventDoorOpens = 301;
constexpr int32_t kEventFiredShot = 303;
constexpr int32_t kEventSwitchBegins = 304;
constexpr int32_t kEventStopped = 305;
constexpr int32_t kEventBuilt = 307;
constexpr int32_t kEventSwitched = 308;
constexpr int32_t kEventWorkStarts = 320;
constexpr int32_t kEventWorkEnds = 321;
// Timer numbers and event numbers do not run in step: timer 1 raises 330 while timer 2 raises 329,
// so an event can't be worked out by adding the timer number to 328.
constexpr int32_t kEventTimer0 = 328;
constexpr int32_t kEventTimer2 = 329;
constexpr int32_t kEventTimer1 = 330;
constexpr int32_t kEventTick = 350;
constexpr int32_t kEventOnPart = 356;
constexpr int32_t kEventOffPart = 357;
constexpr int32_t kEventActivePart = 358;
constexpr int32_t kEventRestored = 360;
constexpr int32_t kEventLeftTransporter = 380;
constexpr int32_t kEventStartsFiring = 381;
constexpr int32_t kEventInactive = 394;
constexpr int32_t kEventSecondaryPart = 396;
constexpr int32_t kEventTimer3 = 397;
constexpr int32_t kEventTimer4 = 447;

constexpr int32_t kRequestDockingPoint = 1;
constexpr int32_t kRequestCommand = 4;
constexpr int32_t kRequestBoard = 6;
constexpr int32_t kRequestReserve = 7;
constexpr int32_t kRequestWaitingPoint = 8;
constexpr int32_t kRequestHeldAndLeaving = 11;
constexpr int32_t kRequestHeld = 12;
constexpr int32_t kRequestLeaving = 13;
constexpr int32_t kRequestCanAct = 20;
constexpr int32_t kRequestAct = 21;
constexpr int32_t kRequestSendSwarm = 30;
constexpr int32_t kRequestEffectValue = 40;

constexpr int16_t kTypeHub = 684;
constexpr int16_t kTypeSlave = 687;
constexpr int16_t kTypeCuTransporter = 715;
constexpr int16_t kWeaponSlave = 749;
constexpr int32_t kActionReleaseGroup = 1168;
constexpr int32_t kActionReleaseAll = 1169;

constexpr int16_t kColAnchor = 9;
constexpr int16_t kColBuildable = 37;
constexpr int16_t kColResourceKind = 399;
constexpr int16_t kColExhausted = 376;
constexpr int16_t kColSentSpeedLimit = 156;  // value 0: the speed limit of a sent slave

constexpr int32_t kHubSearchRadius = 128;
constexpr int32_t kReservationCheckMs = 2000;
constexpr int32_t kReleaseMs = 500;
constexpr int32_t kReleaseDrop = 256;
constexpr uint32_t kReleaseMoveFlags = 48;
constexpr uint32_t kSettleMoveFlags = 128;
constexpr int16_t kStateIdle = 2;
constexpr int16_t kStateRepairing = 7;
constexpr int16_t kStateConstructing = 42;
constexpr int32_t kSlaveWorkMs = 2000;
constexpr int32_t kSlaveRepairSearchMs = 5000;
constexpr int32_t kSlaveFireMs = 10000;
constexpr int32_t kSlaveCheckMs = 500;
constexpr int32_t kSwarmDelayMs = 6000;
constexpr uint32_t kSwarmMoveOption = 1025;
constexpr int32_t kUnloadMs = 500;
constexpr int16_t kHookMark = 12;
constexpr float kCuWaitingScale = 1.2f;

// Values of a transporter's counter 1. The switching value is distinct from closed so that the
// reservation timer, which opens the door only from closed, leaves it alone during a mode switch.
constexpr int16_t kDoorClosed = 0;
constexpr int16_t kDoorOpen = 1;
constexpr int16_t kDoorSwitching = 2;

constexpr uint32_t kAttr2Vulnerable = 1u << 19;
constexpr uint32_t kAttr3ModeNotZero = 1u << 6;
constexpr uint32_t kAttr3Routing = 1u << 13;
constexpr uint32_t kAttr3NotBuilt = 1u << 22;
constexpr uint32_t kExtFlagArmed = 1u << 3;
constexpr uint32_t kExtFlagsStopped = (1u << 30) | (1u << 31);

// Slots are numbered from 1, so n must be at least 1. Their meaning depends on the object's type:
// slot 1 is the income level of a hub but the door state of a transporter; a slave uses 5 for its
// firing part and 6 for being at work.
int16_t& counter(_OBJECT* object, int32_t n)
{
    return object->sSpecialCounters[n - 1];
}

bool switching(const _OBJECT& object)
{
    return (object.lObjAttribs3 & kAttr3SwitchStepBits) != 0;
}

// Only the command being carried out now counts. A unit with no current command, or whose target
// is no longer live, gives false.
bool enterCommandTargets(_OBJECT* unit, const _OBJECT* holder)
{
    const _GROUPCMD* cmd = currentCmdOf(unit);
    return cmd && cmd->sCode == GROUPCMD_ENTER && getRefObjectLive(cmd->ref) == holder;
}

// Drops the reservations whose unit is gone or no longer on its way in (event 380 on those alive).
void checkReservations(_OBJECT* holder)
{
    // Walks from the end because entries are removed on the way; going upwards, a removal would
    // shift the next entry into the place just checked and skip it.
    for (int32_t i = do_obj_getColCount(holder, 1) - 1; i >= 0; --i) {
        _OBJECT* unit = getRefObjectLive(do_col_get(holder, 1, i));
        if (unit && cmdListOf(unit) && enterCommandTargets(unit, holder))
            continue;
        // A dead unit can't be told anything, but its entry is still removed below, which frees
        // the place it held.
        if (unit)
            do_event_fire(unit, kEventLeftTransporter, false);
        do_col_removeAt(holder, 1, i);
    }
}

// Collection 0 holds the units inside and collection 1 those on their way, and both use up
// capacity. With capacity 10, 7 inside and 2 reserved, one more is accepted; with 3 reserved the
// answer is 0. A unit already in either collection also gets 0, so it can't hold two places.
RequestAnswer reserve(_OBJECT* holder, _OBJECT* unit)
{
    const int32_t capacity = typeLong(holder->sGroup, kColHandlerParams, 0);
    if (!unit || do_col_contains(holder, 0, unit) || do_col_contains(holder, 1, unit) ||
        capacity - do_obj_getColCount(holder, 0) - do_obj_getColCount(holder, 1) <= 0)
        return RequestAnswer::integer(0);
    do_col_add(holder, 1, unit, true);
    return RequestAnswer::integer(1);
}

// ---- hub -----------------------------------------------------------------------------------

// Column 399 kinds as the fields declare them: 0 yellow, 1 blue, 2 red, 3 green.
_PRICE unitOfKind(int32_t kind)
{
    switch (kind) {
    case 0:
        return _PRICE(0, 0, 0, 1);
    case 1:
        return _PRICE(0, 0, 1, 0);
    case 2:
        return _PRICE(0, 1, 0, 0);
    case 3:
        return _PRICE(1, 0, 0, 0);
    default:
        return _PRICE();
    }
}

// Ties the hub to a field of type class 1 by making it the hub's parent, which is where the income
// and the killed event look for it later. If none is in range the hub keeps running but earns
// nothing.
void hubFindResource(_OBJECT* hub)
{
    _OBJECT* resource = nullptr;
    {
        CHandlerSearch search;
        search.collectAround(*hub, kHubSearchRadius);
        forEachObjectPtr(search.list(), [&](_OBJECT* o) {
            // The walk isn't cut short after a hit; the test on resource keeps the first match and
            // ignores later ones.
            if (!resource && o != hub && getTypeClass(o->sGroup) == 1)
                resource = o;
            return 1;
        });
    }
    if (!resource)
        return;
    // The field can't be selected while the hub stands on it. The killed event of the hub gives
    // this back, so the two places must stay in step.
    do_obj_setSelectable(resource, 0);
    do_obj_setParent(hub, resource);
    do_event_fire(resource, kEventOnPart, false);
}

// Timer 0 pays income, timer 1 drops stale reservations and timer 2 lets slaves out. The income
// interval is given in seconds in the type's parameters, so a value of 5 becomes 5000 ms.
void hubStartTimers(_OBJECT* hub)
{
    do_timer_start(hub, typeLong(hub->sGroup, kColHandlerParams, 3) * 1000, true, 0, false);
    do_timer_start(hub, kReservationCheckMs, true, 1, false);
    do_timer_start(hub, kReleaseMs, true, 2, false);
}

int32_t slavesPerLevel(const _OBJECT& hub)
{
    return typeLong(hub.sGroup, kColHandlerParams, 2);
}

// Moves the stored level one step at a time and fires the event of each step crossed, so a jump
// doesn't skip the stages between. Going from 0 to 2 fires 312 then 310; going from 3 to 1 fires
// 315 then 314. Steps above level 4 change the counter without an event.
void hubStepLevels(_OBJECT* hub, int32_t level)
{
    // A reference, so each step is written to the hub at once and the handlers of the events fired
    // here see the level being left.
    int16_t& current = counter(hub, 1);
    while (level < current) {
        static constexpr int32_t kDown[] = {0, 311, 314, 315, 420};
        if (current >= 1 && current <= 4)
            do_event_fire(hub, kDown[current], false);
        --current;
    }
    while (level > current) {
        static constexpr int32_t kUp[] = {312, 310, 316, 419};
        if (current >= 0 && current <= 3)
            do_event_fire(hub, kUp[current], false);
        ++current;
    }
}

// Runs on each income tick. The level is the number of full groups of slaves inside: with 5 per
// level, 12 slaves give level 2 and the other 2 add nothing. Slaves that are reserved or leaving
// don't count.
void hubIncome(_OBJECT* hub)
{
    const int32_t perLevel = slavesPerLevel(*hub);
    const int32_t inside = do_obj_getColCount(hub, 0);
    // A type with no group size stays at level 0 instead of dividing by zero.
    const int32_t level = perLevel > 0 ? inside / perLevel : 0;
    // The level is stepped before the payment checks, so it follows the slaves inside even when
    // nothing is paid. The cap keeps it within the 16-bit counter that stores it.
    hubStepLevels(hub, std::min(level, int32_t(INT16_MAX)));
    _OBJECT* resource = getRefObjectLive(hub->parentRef);
    if (!do_obj_isPartyMatch(hub) || !do_obj_isSelectable(hub) || !resource || level <= 0)
        return;
    // Income is one unit of the field's colour times the type's factor times the level: factor 10
    // at level 2 gives 20.
    _PRICE income = _PRICE::scaled(unitOfKind(typeLong(resource->sGroup, kColResourceKind)),
                                   typeFloat(hub->sGroup, kColHandlerParams, 1));
    income = _PRICE::scaled(income, float(level));
    // An empty field still pays, at the rate set by the second value of the exhausted column.
    if (resource->sEnergy == 0)
        income = _PRICE::scaled(income, settingsFloat(kColExhausted, 1));
    // A separate copy goes to the network because the full income is needed again below to work
    // out the difference.
    _PRICE kept = income;
    if (!resNetworks().addToParty(hub->sParty, kept))
        return;
    // The field is charged for the difference between the income and what kept holds after the
    // call, not for the whole income. If the network refuses, the return above leaves the field
    // untouched.
    const _PRICE poured = _PRICE::difference(income, kept);
    const float taken = _PRICE::maxAmount(poured) * settingsFloat(kColExhausted, 0);
    // The field keeps what is left after the taken fraction, cut to whole units.
    const auto left = uint16_t(std::clamp<float>(float(resource->sEnergy) - taken, 0.0f, float(UINT16_MAX)));
    // For example, 100 in the field and 2.5 taken leaves 97.5, which is cut to 97, so 3 is
    // removed. The clamp to zero means no more is removed than the field holds.
    do_resource_take(*resource, int32_t(resource->sEnergy) - int32_t(left));
}

// Lets out the first slave waiting in collection 2, one per timer tick, so ten slaves take about
// five seconds to leave.
void hubReleaseOne(_OBJECT* hub)
{
    if (do_obj_getColCount(hub, 2) == 0)
        return;
    _OBJECT* slave = getRefObjectLive(do_col_get(hub, 2, 0));
    if (slave) {
        // The slave is placed by its own anchor, so that its anchor point falls on the hub's
        // position: a hub at x 500 and an anchor of 16 put the slave at 484.
        slave->fSubX = hub->fSubX - float(typeLong(slave->sGroup, kColAnchor, 0));
        slave->fSubY = hub->fSubY - float(typeLong(slave->sGroup, kColAnchor, 1));
        // The slave goes back on the map before its position and attributes are written to the
        // clients and before it is given a move.
        do_obj_setOnMap(slave, true, false);
        setRefFromObject(slave->parentRef, hub);
        writeHostObjectMessage(*slave, NetMsg<NETMSG_SETPOSITION_IMM>{int16_t(slave->fSubX), int16_t(slave->fSubY)});
        writeHostObjectMessage(*slave, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(*slave)});
        slave->lObjAttribs2 |= kAttr2Vulnerable;
        // The slave leaves its old command group first, so the walk out of the hub isn't mixed
        // with orders of that group.
        releaseFromCmdGroup(slave);
        // Sends it 256 units further along y, clear of the hub. The state becomes idle only if the
        // move target was accepted.
        if (do_obj_setMoveTarget(*slave, int32_t(slave->fSubX), kRouteNow, int32_t(slave->fSubY) + kReleaseDrop,
                                 kReleaseMoveFlags, hub, nullptr))
            slave->sState = kStateIdle;
    }
    // Done for a dead entry too; otherwise it would stay at the front and block the slaves behind
    // it.
    do_col_removeAt(hub, 2, 0);
}

void hubReleaseGroup(_OBJECT* hub)
{
    do_col_releaseGroup(hub, 0);
}

// ---- slave ---------------------------------------------------------------------------------

void slaveStopWeapon(_OBJECT* slave)
{
    do_obj_setCurrentWeapon(slave, 0);
    stopFiring(slave);
}

// A commander is a squad member whose type has column 102. The timed repair search uses this to
// leave slaves under a commander alone.
bool squadHasCommander(_OBJECT* slave)
{
    for (_OBJECT* member : squadMembersOrSelf(slave)) {
        if (typeHas(member->sGroup, 102))
            return true;
    }
    return false;
}

// Looks in three places in order: the preferred target, the object named by lWord124, then the
// first link held by a squad member. Only the first sets preferred, which makes the whole swarm go
// for that one object. Returns null if none is live.
_OBJECT* swarmTarget(_OBJECT* slave, bool& preferred)
{
    preferred = false;
    if (const _OBJEXT* ext = objExtOf(slave)) {
        if (_OBJECT* target = getRefObjectLive(ext->preferredTarget)) {
            preferred = true;
            return target;
        }
        // -1 means no id is set. An id that finds nothing isn't an end; the search goes on with
        // the squad's links.
        if (ext->lWord124 != -1) {
            if (_OBJECT* target = objectWorld().opsIds.find(ext->lWord124))
                return target;
        }
    }
    for (_OBJECT* member : squadMembersOrSelf(slave)) {
        if (_OBJECT* target = getLinkedObject(member))
            return target;
    }
    return nullptr;
}

// One foe settles the answer, so the callback returns 0 to end the walk at the first hit.
bool foeWithin(const _OBJECT& slave, int32_t radius)
{
    bool found = false;
    CHandlerSearch search;
    search.collectHostileAround(slave, radius, slave.sParty);
    forEachObjectPtr(search.list(), [&](_OBJECT*) {
        found = true;
        return 0;
    });
    return found;
}

// ---- cult transporter ----------------------------------------------------------------------

void openDoor(_OBJECT* transporter)
{
    // The state is stored before the event fires, so a handler of that event already finds the
    // door open.
    counter(transporter, 1) = kDoorOpen;
    do_event_fire(transporter, kEventDoorOpens, false);
}

// The squad unloads together or not at all: one member that is switching, in another mode or off
// the ground refuses for all. Empty members are no obstacle, so loads of 0, 4 and 0 still give
// true.
bool cuTransporterCanUnload(_OBJECT* transporter)
{
    int32_t carried = 0;
    for (_OBJECT* member : squadMembersOrSelf(transporter)) {
        if (switching(*member) || member->sOperatingMode != 0 || member->sHeight != 0)
            return false;
        carried += do_obj_getColCount(member, 0);
    }
    return carried > 0;
}

}  // namespace

// Entering and restoring look for the field. The same group of events, whichever it was, starts
// the hub's timers.
bool evtCuHub(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventRestored:
    case kEventBuilt:
    case kEventOnPart:
        if (event == kEventEntered || event == kEventRestored)
            hubFindResource(object);
        // A restored hub isn't added to the resource network here; the other three events add it.
        if (event != kEventRestored) {
            resNetworks().addObject(object);
        }
        hubStartTimers(object);
        break;
    case kEventKilledHere:
        // Undoes what the hub did to the field when it was tied to it, so the field can be
        // selected and built on again.
        if (_OBJECT* resource = getRefObjectLive(object->parentRef)) {
            do_obj_setSelectable(resource, 1);
            do_obj_placeControls(resource, "c_buildgrid_insert");
            do_event_fire(resource, kEventInactivePart, false);
        }
        break;
    case kEventTimer0:
        hubIncome(object);
        break;
    case kEventTimer2:
        hubReleaseOne(object);
        break;
    case kEventTimer1:
        checkReservations(object);
        break;
    default:
        break;
    }
    return true;
}

// Collection 0 holds the slaves inside, 1 the reserved ones and 2 those waiting to leave. Each
// count request reads these directly.
RequestAnswer reqCuHub(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestBoard:
        if (!other)
            return RequestAnswer::none();
        // The reservation is given up as the unit goes in, so its place is counted once: 3 inside
        // and 2 reserved become 4 and 1.
        do_col_remove(object, 1, other, true);
        do_col_add(object, 0, other, true);
        do_obj_setOnMap(other, false, true);
        // A unit locked for a thread keeps its command group at this point; only an unlocked one
        // is released from it.
        if (other->lLockedForThreadId == 0)
            releaseFromCmdGroup(other);
        return RequestAnswer::integer(1);
    case kRequestReserve:
        return reserve(object, other);
    case kRequestHeldAndLeaving:
        return RequestAnswer::integer(do_obj_getColCount(object, 0) + do_obj_getColCount(object, 2));
    case kRequestHeld:
        return RequestAnswer::integer(do_obj_getColCount(object, 0));
    case kRequestLeaving:
        return RequestAnswer::integer(do_obj_getColCount(object, 2));
    case kRequestAct:
        // The hub asked acts, whoever's selection put the request: a client's action reaches the
        // host as a request naming this hub.
        if (value == kActionReleaseGroup) {
            // A client doesn't change the hub itself but asks the host, naming the hub by host
            // number and unique id. A hub whose host number is -1 can't be named, so nothing is
            // sent.
            if (objectsOnClient()) {
                if (object->sHostObjNr != -1)
                    writeClientRequest(NetMsg<NETMSG_RELEASESQUAD>{object->sHostObjNr, object->lUniqueId, 0});
            } else {
                hubReleaseGroup(object);
            }
        } else if (value == kActionReleaseAll) {
            if (objectsOnClient()) {
                if (object->sHostObjNr != -1)
                    writeClientRequest(NetMsg<NETMSG_RELEASEALLUNITS>{object->sHostObjNr, object->lUniqueId});
            } else {
                do_col_moveByRequest(object);
            }
        }
        return RequestAnswer::integer(0);
    case kRequestEffectValue:
        return reqHuTransmitter(object, other, request, value);
    default:
        return RequestAnswer::none();
    }
}

// Does nothing for null, for other types, or for a slave type with no value in the column, in
// which case the present limit stays.
void do_slave_takeSentSpeedLimit(_OBJECT* object)
{
    if (object && object->sGroup == kTypeSlave && g_itemDb.getCount(object->sGroup, kColSentSpeedLimit) > 0)
        object->sSinkLimit = int16_t(typeLong(object->sGroup, kColSentSpeedLimit));
}

// Answers two requests: which command the slave would use on another object, and sending the
// squad's slaves out as a swarm. The order of the command checks matters, since the first that
// fits wins.
RequestAnswer reqCuSlave(_OBJECT* object, _OBJECT* other, int32_t request, int32_t)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestCommand) {
        if (!other)
            return RequestAnswer::none();
        const bool own = other->sParty == object->sParty;
        const bool built = !(other->lObjAttribs3 & kAttr3NotBuilt);
        // Hub and transporter come before the general repair check, so a damaged one gives the
        // command that offers both repair and entry rather than repair alone.
        if (own && built && other->sGroup == kTypeHub)
            return RequestAnswer::command(repairableNow(*other) ? &ITIF_RepairOrEnterHub : &ITIF_EnterHub);
        if (own && built && other->sGroup == kTypeCuTransporter)
            return RequestAnswer::command(repairableNow(*other) ? &ITIF_RepairOrEnterTransporter
                                                                : &ITIF_EnterTransporter);
        const int32_t objectClass = getTypeClass(other->sGroup);
        // An unfinished object of one's own can be continued only if its type is in this slave's
        // build list; if it isn't, the repair check below still gets its turn.
        if ((objectClass == 4 || objectClass == 5) && own && !built) {
            const int32_t n = g_itemDb.getCount(object->sGroup, kColBuildable);
            for (int32_t i = 0; i < n; ++i) {
                if (typeLong(object->sGroup, kColBuildable, i) == other->sGroup)
                    return RequestAnswer::command(&ITIF_ContinueBuilding);
            }
        }
        if (own && do_obj_canBeRepairedBy(other, object) && repairableNow(*other))
            return RequestAnswer::command(&ITIF_RepairUnit);
        return RequestAnswer::none();
    }
    if (request != kRequestSendSwarm)
        return RequestAnswer::none();
    // A swarm needs a commander in the squad, a slave type enabled for the party and a target.
    // Without one of them the answer is 0 and no slave has been changed.
    _OBJECT* commander = findSquadMemberWithCol102(object);
    if (!isTypeItemEnabled(object->sGroup, object->sParty) || !commander)
        return RequestAnswer::integer(0);
    bool preferred = false;
    _OBJECT* target = swarmTarget(object, preferred);
    if (!target)
        return RequestAnswer::integer(0);
    // The slaves are gathered before any is changed, so the loop below doesn't depend on the squad
    // staying as it was. Members of other types aren't sent.
    std::vector<_OBJECT*> slaves;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member->sGroup == kTypeSlave)
            slaves.push_back(member);
    }
    const std::vector<_OBJECT*> targets = squadMembersOrSelf(target);
    for (size_t j = 0; j < slaves.size(); ++j) {
        _OBJECT* slave = slaves[j];
        releaseFromCmdGroup(slave);
        // From here the slave is committed: it can't be selected, and operating mode 1 is what
        // makes its killed event do blast damage.
        do_obj_setSelectable(slave, 0);
        slave->sOperatingMode = 1;
        writeHostObjectMessage(*slave, NetMsg<NETMSG_SETOPERATINGMODE>{1});
        do_slave_takeSentSpeedLimit(slave);
        // Without a preferred target the slaves are dealt out in turn over the target's squad:
        // five slaves against three targets aim at 0, 1, 2, 0, 1.
        _OBJECT* aim = preferred || targets.size() < 2 ? target : targets[j % targets.size()];
        setLinkedObject(slave, aim);
        const auto x = int32_t(objectMapX(*aim));
        const auto y = int32_t(objectMapY(*aim));
        do_timer_start(slave, kSlaveCheckMs, true, 3, false);
        // A slave already heading for this spot keeps its route. Otherwise pending route requests
        // are cancelled first, so an old answer can't replace the new move.
        if (slave->sMoveTargetX != x || slave->sMoveTargetY != y) {
            slave->lObjAttribs3 |= kAttr3Routing;
            routeServer().cancelRouteRequests(*slave);
            // Each slave gets its own random delay below 6000 ms, which spreads the swarm out
            // instead of starting it as one block.
            do_obj_moveTo(*slave, int32_t(zq::rand() % kSwarmDelayMs), x, y, 0, kSwarmMoveOption, nullptr, nullptr);
        }
    }
    do_event_fire(commander, kEventOnPart, false);
    return RequestAnswer::integer(1);
}

// Counter 6 is 1 while the slave works and counter 5 is 1 while its firing part is in use.
// Building and moving are left to the build bot's handler, which some of the cases call after
// their own steps.
bool evtCuSlave(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        // A slave starts with its weapon disabled and none chosen; timer 1 chooses one later if
        // the slave is armed.
        setWeaponEnabled(object, false);
        do_obj_setCurrentWeapon(object, 0);
        do_timer_start(object, kSlaveWorkMs, true, 1, false);
        do_timer_start(object, kSlaveRepairSearchMs, true, 4, false);
        object->lObjAttribs3 &= ~kAttr3ModeNotZero;
        return true;
    case kEventTick:
        // Stopped on each tick of building or repairing, before the build bot's own handling runs.
        if (object->sState == kStateConstructing || object->sState == kStateRepairing)
            slaveStopWeapon(object);
        return evtHuBuildBot(object, event);
    case kEventTimer2:
        return evtHuBuildBot(object, event);
    case kEventWorkStarts:
        stopFiring(object);
        do_obj_setCurrentWeapon(object, 0);
        // Keeps timer 1 from handing the weapon back during the work. Once the end event clears
        // it, an armed slave has its weapon again within about two seconds.
        counter(object, 6) = 1;
        return true;
    case kEventWorkEnds:
        counter(object, 6) = 0;
        return true;
    case kEventTimer1: {
        const _OBJEXT* ext = objExtOf(object);
        // A slave without an extension record counts as unarmed.
        const bool armed = ext && (ext->lFlags & kExtFlagArmed);
        if (armed && counter(object, 6) == 0)
            do_obj_setCurrentWeapon(object, kWeaponSlave);
        else if (!armed && object->sWeaponType == kWeaponSlave)
            slaveStopWeapon(object);
        return true;
    }
    case kEventTimer4:
        // Only the squad's leader searches, so a squad starts one search and not one per slave.
        // Sent slaves, being in mode 1, are left out.
        if (do_squad_isLeader(object) && !switching(*object) && object->sOperatingMode == 0 &&
            !squadHasCommander(object))
            do_builder_autoRepair(object);
        return true;
    case kEventStartsFiring:
        // Counter 5 lets the part event fire once per use; further start events are ignored until
        // the part is off or the slave stops.
        if (counter(object, 5) == 0) {
            do_event_fire(object, kEventOnPart, false);
            counter(object, 5) = 1;
            do_timer_start(object, kSlaveFireMs, false, 0, false);
        }
        return true;
    case kEventFiredShot:
        // Restarts the ten seconds with each shot, so the weapon is put away ten seconds after the
        // last one: a shot at 4 s moves the end to 14 s.
        do_timer_start(object, kSlaveFireMs, false, 0, false);
        return true;
    case kEventTimer0:
        do_event_fire(object, kEventInactivePart, false);
        setWeaponEnabled(object, false);
        return true;
    case kEventActivePart:
        // The weapon may fire only once its part reports active, not as soon as firing is asked
        // for.
        setWeaponEnabled(object, true);
        return true;
    case kEventOffPart:
        counter(object, 5) = 0;
        return true;
    case kEventStopped:
        setWeaponEnabled(object, false);
        counter(object, 5) = 0;
        // Without this the firing timer could still run out later and put away a part that has
        // already been reset.
        do_timer_stop(object, 0, false);
        // A sent slave that stops, for instance at its target, keeps being checked for a foe.
        if (object->sOperatingMode == 1)
            do_timer_start(object, kSlaveCheckMs, true, 3, false);
        return evtHuBuildBot(object, event);
    case kEventTimer3: {
        // A sent slave blows up when it has nothing left to do or when a foe is close. The trigger
        // distance is half the blast radius, so a radius of 200 triggers at 100, well inside the
        // area that is hit.
        const bool idle = do_obj_isIdle(object) && do_obj_isPlayerOrderable(object);
        if (idle || foeWithin(*object, typeLong(object->sGroup, kColHandlerParams, 0) / 2))
            selfDestruct(object);
        return true;
    }
    case kEventKilledHere:
        // Only a sent slave blasts; one killed at ordinary work does no damage. The cause of death
        // isn't asked here.
        if (object->sOperatingMode == 1) {
            const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 0);
            // The damage is passed on as a 16-bit value, so the type's number is held between 0
            // and 32767 first.
            const auto damage = int16_t(std::clamp(typeLong(object->sGroup, kColHandlerParams, 1), 0, 32767));
            // Targets are gathered first and hit only after the search has ended, so what the hits
            // set off can't disturb the walk.
            std::vector<_OBJECT*> hit;
            {
                CHandlerSearch search;
                search.collectHostileAround(*object, radius, object->sParty);
                forEachObjectPtr(search.list(), [&](_OBJECT* o) {
                    hit.push_back(o);
                    return 1;
                });
            }
            const auto x = int32_t(objectMapX(*object));
            const auto y = int32_t(objectMapY(*object));
            for (_OBJECT* target : hit) {
                // Something in the way shields a target. Those reached take the full damage,
                // whatever their distance.
                if (isBlastLineClear(*target, x, y))
                    do_obj_hit(target, nullptr, 0, damage, 1.0f, 0);
            }
        }
        return true;
    default:
        return true;
    }
}

// The mark goes into counter 8 before the transmitter's handler runs, so that handler finds it
// set. Other events end here and aren't passed on.
bool evtCuHook(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
    case kEventOnPart:
    case kEventInactive:
        counter(object, 8) = kHookMark;
        return evtHuTransmitter(object, event);
    default:
        return true;
    }
}

RequestAnswer reqCuHook(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    return reqHuTransmitter(object, other, request, value);
}

// Handles the waiting point and unloading itself and passes the listed requests to the shared
// transporter code. A request not named here gets no answer.
RequestAnswer reqCuTransporter(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestWaitingPoint: {
        int16_t x = 0;
        int16_t y = 0;
        transporterDockingOffset(*object, kCuWaitingScale, x, y);
        return RequestAnswer::pointPair(x, y);
    }
    case kRequestCanAct:
        return RequestAnswer::integer(cuTransporterCanUnload(object) ? 1 : 0);
    case kRequestAct:
        // Checked again at the moment of acting, since the state may have changed since the
        // can-act request. The timer is started only on members that carry something; the
        // unloading follows on its ticks.
        if (cuTransporterCanUnload(object)) {
            for (_OBJECT* member : squadMembersOrSelf(object)) {
                if (do_obj_getColCount(member, 0) > 0)
                    do_timer_start(member, kUnloadMs, true, 0, false);
            }
        }
        return RequestAnswer::integer(0);
    case kRequestDockingPoint:
    case 2:
    case 3:
    case kRequestBoard:
    case kRequestReserve:
    case kRequestHeldAndLeaving:
    case 80:
    case 81:
    case 82:
        return reqHuTransporter(object, other, request, value);
    default:
        return RequestAnswer::none();
    }
}

bool evtCuTransporter(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    // A reference to the same counter that openDoor writes, so the cases below see its changes.
    int16_t& door = counter(object, 1);
    switch (event) {
    case kEventTimer0:
        // The door is opened before the shared handler deals with the unload tick.
        if (do_obj_getColCount(object, 0) > 0 && door != kDoorOpen)
            openDoor(object);
        return evtHuTransporter(object, event);
    case kEventTimer1:
        // Units on their way in open the door only if it is closed, so not while a switch has it
        // in hand.
        if (door == kDoorClosed && do_obj_getColCount(object, 1) > 0)
            openDoor(object);
        return evtHuTransporter(object, event);
    case kEventStopped:
        if (door == kDoorOpen) {
            door = kDoorClosed;
            do_event_fire(object, kEventDoorCloses, false);
        }
        return evtHuTransporter(object, event);
    // A mode switch breaks off all boarding and unloading: the door shuts, the unload timer stops
    // and each unit on its way in is told and halted.
    case kEventSwitchBegins: {
        if (door == kDoorOpen) {
            door = kDoorSwitching;
            do_event_fire(object, kEventDoorCloses, false);
        }
        do_timer_stop(object, 0, false);
        do_event_fire(object, kEventTimer1, false);
        for (int32_t i = do_obj_getColCount(object, 1) - 1; i >= 0; --i) {
            _OBJECT* unit = getRefObjectLive(do_col_get(object, 1, i));
            if (!unit)
                continue;
            do_event_fire(unit, kEventLeftTransporter, false);
            do_obj_stopSquad(unit);
            if (do_squad_mainTypeHasCol31(unit)) {
                if (_OBJEXT* ext = getObjExt(unit))
                    ext->lFlags |= kExtFlagsStopped;
            }
        }
        // Cleared in one go after the loop, which is why the loop itself removes nothing.
        do_col_clear(object, 1, true);
        return true;
    }
    case kEventSwitched:
        // Back in mode 0, it is given its own position as move target.
        if (object->sOperatingMode == 0)
            do_obj_setMoveTarget(*object, int32_t(objectMapX(*object)), kRouteNow, int32_t(objectMapY(*object)),
                                 kSettleMoveFlags, nullptr, nullptr);
        // Gives false until the secondary part event has set the door back to closed.
        return door != kDoorSwitching;
    case kEventSecondaryPart:
        door = kDoorClosed;
        return true;
    case kEventKilledHere:
    case kEventEntered:
        return evtHuTransporter(object, event);
    default:
        return true;
    }
}

}  // namespace zq
