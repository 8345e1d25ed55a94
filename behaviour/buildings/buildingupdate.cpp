// The default update of buildings and light effect objects, and the building's activity machine.
#include "behaviour/buildings/buildingupdate.h"

#include "behaviour/animation/animstates.h"
#include "behaviour/buildings/controlsequences.h"
#include "behaviour/buildings/products.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/economy/cargovalue.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/units/objectupdate.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/weapons.h"
#include "map/level/leveltilecommands.h"
#include "objects/buildings/buildcellinsert.h"
#include "objects/drawing/animcounter.h"
#include "objects/interface/gameevents.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/objectsteering.h"
#include "objects/orders/buildlist.h"
#include "objects/processing/objectentry.h"
#include "objects/processing/targetscan.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Runs the per-frame update of buildings and effect objects. do_obj_tickBuilding first does the
// animation and drawing work that host and client share; the client then adds its own steps and
// leaves, while the host goes on to targeting, upkeep, weapons and the building's state. In the
// active state the host calls do_obj_stepActivity, which factories, guard buildings and research
// share. Its opening, closing, deploying and undeploying activities wait for channel 0 to stop, so
// the animation has to be advanced earlier in the same frame.
constexpr int16_t kColNoDrawBias = 96;
constexpr int16_t kColFactory = 104;
constexpr int16_t kColArmed = 108;
constexpr int16_t kColTimedBuild = 352;
constexpr int16_t kColGuard = 353;
constexpr int16_t kColKeepSalvo = 338;
constexpr int32_t kKeepSalvoWaits = 3;
constexpr int16_t kLabTypes[] = {21, 333, 713};
constexpr int16_t kStateDestroyedBuilding = 110;
constexpr int32_t kBuildStatusPeriod = 1000;
constexpr int32_t kIdleBeforeClosing = 10000;
constexpr int32_t kResearchPeriods = 100;
constexpr int32_t kStandDownDirection = 4;
constexpr uint32_t kAttr2Deploy = 1u << 1;
constexpr uint32_t kAttr2Fire = 1u << 13;
constexpr uint32_t kAttr2Alerted = 1u << 18;
constexpr uint32_t kAttr3Suspended = (1u << 25) | (1u << 26);
constexpr uint32_t kAttr4Working = 1u << 15;
constexpr uint32_t kAttr4Opened = 1u << 27;

TypeComplexLookup g_complexLookup = nullptr;

// A channel that never started counts as stopped, so an activity without an animation moves on
// instead of waiting for one.
bool channel0Stopped(const _OBJECT& object)
{
    const _ANIMCNT& counter = object.animChannels[0];
    return counter.sMode == kAnimNeverStarted || isAnimationStopped(counter);
}

void setActivity(_OBJECT& object, int16_t activity)
{
    do_obj_setActivity(-1, activity, &object, 0);
}

// Deploy: the products are made and the building holds them open.
void deploy(_OBJECT& object)
{
    // The flag stays set from one build list entry to the next, so stepReady can deploy a
    // following entry directly, without the deploying activity. It is cleared there once no
    // production work is left.
    object.lObjAttribs2 |= kAttr2Deploy;
    do_obj_createAllProducts(&object);
    do_event_fire(&object, kEventDeployed, false);
    setActivity(object, kActivityDeployed);
    object.lObjAttribs4 |= kAttr4Working;
}

void stepReady(_OBJECT& object)
{
    const int32_t type = object.sGroup;
    if (typeHas(type, kColGuard)) {
        // With such a weapon only kAttr2Fire opens the building; a live target or an alert is not
        // enough.
        if (object.sWeaponType > 0 && typeLong(object.sWeaponType, kColKeepSalvo) == kKeepSalvoWaits) {
            if (object.lObjAttribs2 & kAttr2Fire)
                setActivity(object, kActivityOpening);
        } else if (getRefObjectLive(object.targetObject) || (object.lObjAttribs2 & kAttr2Alerted)) {
            // The alert is used up here, so it opens the building once.
            object.lObjAttribs2 &= ~kAttr2Alerted;
            setActivity(object, kActivityOpening);
        }
    }
    if (!typeHas(type, kColFactory))
        return;
    if (do_obj_buildListStep(&object)) {
        // The started entry's type is what the deploy makes.
        do_obj_setProductType(&object, readRecordView<int16_t>(object, kProducedType));
        object.sState = kStateActiveUnit;
        if (object.lObjAttribs2 & kAttr2Deploy)
            deploy(object);
        else
            setActivity(object, kActivityDeploying);
    } else if ((object.lObjAttribs2 & kAttr2Deploy) && !do_obj_hasProductionWork(&object)) {
        // Reached only when no entry was started and no production work remains; until then the
        // building stays deployed between entries.
        object.lObjAttribs2 &= ~kAttr2Deploy;
        setActivity(object, kActivityUndeploying);
    }
}

void stepResearch(_OBJECT& object)
{
    const int16_t item = do_obj_getResearchItem(&object);
    _ticker& timer = object.timers[kResearchTimer];
    // The period length depends on the item, but each item takes 100 periods.
    if (!timer.isRunning())
        timer.start(do_type_getResearchPeriodMs(item), true);
    const int32_t periods = timer.getTicks();
    if (periods == 0 || !do_obj_isPartyMatch(&object))
        return;
    // Counted in whole periods so that 100 of them always finish it.
    const int32_t done = int32_t(std::lround(object.fProgress * float(kResearchPeriods))) + periods;
    // A long frame can bring several periods at once, and what goes beyond 100 is dropped:
    // progress 0.98 is 98 periods, and 3 more give 101, which finishes the item. Below 100 the
    // count is stored again as a fraction, so 29 + 1 becomes 0.30.
    if (done < kResearchPeriods) {
        do_obj_setProgressFactor(&object, float(done) / float(kResearchPeriods));
        return;
    }
    do_obj_setProgressFactor(&object, 0.0f);
    setItemEnableState(item, object.sParty, kItemStateEnabled);
    object.sActivity = kActivityIdle;
    addGameEvent(kGameEventResearched, item, object.sParty, int32_t(objectMapX(object)), int32_t(objectMapY(object)));
    do_event_fire(&object, kEventResearchDone, false);
    object.lObjAttribs4 &= ~kAttr4Working;
}

// State 41: a building that builds itself (column 352) gains a second of build points each second;
// then the construction step.
void stepBuilding(_OBJECT& object, CResString* resource, int32_t elapsed)
{
    if (typeHas(object.sGroup, kColTimedBuild)) {
        // Time short of a full second is kept for the next frame: 2300 gathered milliseconds add
        // 2000 build points and leave 300 in the counter.
        object.lCounter += elapsed;
        const int32_t seconds = object.lCounter / kBuildStatusPeriod;
        if (seconds > 0) {
            object.lCounter %= kBuildStatusPeriod;
            do_obj_addBuildStatus(&object, seconds * kBuildStatusPeriod);
        }
    }
    stepConstruction(object, resource, elapsed);
}

// Emitters off the screen do not step at all, and the cap limits how much a single long frame can
// emit.
void runEmitters(_OBJECT& object, int32_t elapsed)
{
    if (!do_obj_isOnScreen(&object, kOnScreenMargin))
        return;
    const int32_t ms = std::min(elapsed, kEmitterStepCap);
    do_obj_stepEmitters(&object, ms);
    do_obj_stepParticleEmitters(&object, ms);
}

}  // namespace

int16_t do_obj_getResearchItem(const _OBJECT* object)
{
    return object ? readRecordView<int16_t>(*object, kResearchItemView) : 0;
}

void do_obj_setResearchItem(_OBJECT* object, int16_t item)
{
    if (object)
        writeRecordView(*object, kResearchItemView, item);
}

void setTypeComplexLookup(TypeComplexLookup lookup)
{
    g_complexLookup = lookup;
}

// Until a lookup is installed no type has a complex, so callers must be ready for null;
// do_obj_tickBuilding then works with table index -1.
CResString* typeComplex(int32_t type)
{
    return g_complexLookup ? g_complexLookup(type) : nullptr;
}

// Runs one activity case per call. A factory goes from ready through deploying, deployed, opening,
// releasing, idle and closing back to ready; while its deploy flag is set it skips deploying. A
// guard building goes from ready through opening, releasing, stand-down and closing back to ready.
void do_obj_stepActivity(_OBJECT* object, int32_t elapsed)
{
    if (!object)
        return;
    _OBJECT& o = *object;
    const int32_t type = o.sGroup;
    switch (o.sActivity) {
    case kActivityIdle:
        // Without a period the building stays idle until something else sets its activity.
        if (o.lActivityPeriod > 0) {
            o.lActivityCounter += elapsed;
            if (o.lActivityCounter >= o.lActivityPeriod) {
                // The remainder is kept: with a period of 1000, a counter of 1040 leaves 40.
                o.lActivityCounter %= o.lActivityPeriod;
                setActivity(o, o.sNextActivity);
            }
        }
        break;
    case kActivityClosing:
        if (channel0Stopped(o)) {
            setActivity(o, kActivityReady);
            if (typeHas(type, kColFactory))
                o.lObjAttribs2 |= kAttr2ProducesFromList;
        }
        break;
    case kActivityReady:
        stepReady(o);
        break;
    case kActivityReleasing:
        // The building pauses for 10 seconds before it closes; the idle case above counts that
        // time and then starts the closing activity.
        if (typeHas(type, kColFactory) && do_obj_releaseNextProduct(&o) == 1)
            do_obj_setActivity(kActivityClosing, kActivityIdle, &o, kIdleBeforeClosing);
        // A guard building stays open as long as do_obj_checkEngagement returns false.
        if (typeHas(type, kColGuard) && do_obj_checkEngagement(&o))
            setActivity(o, kActivityStandDown);
        break;
    case kActivityDeployed:
        if (typeHas(type, kColFactory) && do_obj_holdsFinished(&o)) {
            setActivity(o, kActivityOpening);
            do_event_fire(&o, kEventUndeployed, false);
            o.lObjAttribs4 &= ~kAttr4Working;
        }
        break;
    case kActivityDeploying:
        if (channel0Stopped(o))
            deploy(o);
        break;
    case kActivityUndeploying:
        if (channel0Stopped(o))
            setActivity(o, kActivityReady);
        break;
    case kActivityStandDown:
        if (typeHas(type, kColGuard)) {
            do_obj_setAimDirectionWanted(&o, kStandDownDirection, true);
            // The aim turns over several frames in do_obj_tickBuilding, so this case repeats until
            // direction 4 is reached. Closing earlier would start its animation with the aim still
            // turned away.
            if (o.sAimDirection == kStandDownDirection) {
                o.lObjAttribs4 &= ~kAttr4Opened;
                setActivity(o, kActivityClosing);
            }
        }
        break;
    case kActivityResearch:
        stepResearch(o);
        break;
    case kActivityOpening:
        if (channel0Stopped(o)) {
            setActivity(o, kActivityReleasing);
            if (typeHas(type, kColGuard)) {
                o.lObjAttribs4 |= kAttr4Opened;
                // The directions start at the same value that stand-down returns to before
                // closing.
                do_obj_setAllDirections(&o, kStandDownDirection, true);
            }
        }
        break;
    default:
        break;
    }
}

void do_obj_tickBuilding(_OBJECT* object)
{
    if (!object)
        return;
    _OBJECT& o = *object;
    const int32_t type = o.sGroup;
    const int32_t elapsed = getGameTimeElapsed();
    setCurrentUpdateObject(object);
    CResString* resource = typeComplex(type);
    if (resource)
        resource->getTileGroup(true);
    // -1 stands for a type without a complex.
    const int16_t tableIndex = resource ? resource->tableIndex() : int16_t(-1);

    // While a tile command hands a removal request to its owner, buildings stand still.
    const TileCommandRequest& command = tileCommandRequest();
    if (command.mode != 0) {
        if (command.mode == kTileRequestRemoveGroup)
            do_tg_applyCommandTile(nullptr, object, tableIndex);
        // Leaving here also holds back animation, timers, weapons and activities for this frame.
        return;
    }

    do_obj_tickEnergyBar(object);
    runEmitters(o, elapsed);
    do_animstate_advance(object, false);
    const bool client = objectsOnClient();
    // The client advances its timers here and the host does so after the client's return below, so
    // each side does it once a frame.
    if (client)
        do_timer_advanceAll(object, elapsed);
    if (typeHas(type, kColNoDrawBias))
        o.sDrawBias = 0;
    // Must follow the advance above, which computes the frame words for this frame.
    do_tg_placeChannelFrames(object);
    do_obj_tickChecks(object);
    do_obj_stepDeathDelay(object, elapsed);

    if (client) {
        if (!o.bDestroyed)
            do_obj_clientAim(object, elapsed);
        if (typeHas(type, kColTimedBuild))
            do_obj_stepState41(object);
        do_event_callEvtFunction(kEventEachTickClient, object);
    }
    // The client never reaches the state switch at the end, so it leaves the entering states here.
    // Only a building that enters for the first time is inserted; a re-entering one just becomes
    // active.
    if (client && o.sState == kStateEntering) {
        onCInsert(object, resource);
        o.sState = kStateActiveUnit;
    } else if (client && o.sState == kStateReentering) {
        o.sState = kStateActiveUnit;
    } else if (o.sState == kStateDestroyedBuilding) {
        do_tg_animateRemoval(object, int16_t(type), tableIndex);
    }
    if (client)
        return;

    do_timer_advanceAll(object, elapsed);
    do_obj_tickToxin(object);
    // A building destroyed by now gets no targeting, upkeep, host event or weapon step; its
    // animation, death delay and timers have already run.
    if (o.bDestroyed)
        return;
    const bool armed = typeHas(type, kColArmed);
    if (armed)
        scanForTargets(object, elapsed);
    if (o.lObjAttribs3 & kAttr3AimAtTarget)
        turnAimToTarget(o, elapsed);
    else
        turnAimDirection(o, elapsed);
    do_obj_regenerate(object);
    do_obj_upkeepStep(object);
    if (std::find(std::begin(kLabTypes), std::end(kLabTypes), type) != std::end(kLabTypes))
        do_obj_startResearch(object);
    if (typeHas(type, kColTimedBuild))
        do_obj_stepState41(object);
    if (typeHas(type, kColGuard))
        do_obj_checkResearchLink(object);

    // Fired before the suspend bits are read, so a handler that sets them holds back this frame's
    // shot.
    do_event_fire(object, kEventEachTickHost, false);
    // While a suspend bit is set the weapon step is not called either, so the weapon does not
    // advance.
    if (armed && !(o.lObjAttribs3 & kAttr3Suspended) && do_obj_weaponStep(object))
        do_obj_fireShot(object);
    gpeAgeTables(object);

    switch (o.sState) {
    case kStateEntering:
    case kStateReentering:
        onCBuildGridInsert(resource, object);
        o.sActivity = kActivityReady;
        break;
    case kStateActiveUnit:
        do_obj_stepActivity(object, elapsed);
        break;
    case kStateActiveAgain:
        // Activities do not run in this state, so a building under construction neither produces
        // nor opens.
        stepBuilding(o, resource, elapsed);
        break;
    default:
        break;
    }
}

// Host and client take the same path here and differ only in the tick event they fire. The event
// comes last, after the animation, emitters and timers have moved on for this frame.
void do_obj_tickEffect(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t elapsed = getGameTimeElapsed();
    setCurrentUpdateObject(object);
    do_dme_step(object, elapsed);
    do_debris_step(object);
    do_animstate_advance(object, false);
    runEmitters(*object, elapsed);
    do_timer_advanceAll(object, elapsed);
    do_event_fire(object, objectsOnClient() ? kEventEachTickClient : kEventEachTickHost, false);
}

}  // namespace zq
