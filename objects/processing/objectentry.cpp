// The entry step of an object entering the map, the countdown of a wait command, the rebuild in
// place and the construction of a building.
#include "objects/processing/objectentry.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/combat/energy.h"
#include "behaviour/events/events.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/party/party.h"
#include "behaviour/drawing/groundtint.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/party/partynotify.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/interface/gameevents.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq {

namespace {

// Moves units and buildings from their starting states into play, keeping every timer, accumulator
// and step count in the object record, so a call picks up where the last one ended. In
// construction, pending work becomes build points, the received and applied points are turned into
// step numbers from 0 to 31, and the steps between them become energy. Events and completion
// follow on the host path only. A rebuild instead counts elapsed time into a progress byte while
// its source feeds it. Both ways of finishing a building set kAttr3Entered and fire kEventBuilt.
constexpr int16_t kNotifyAllKind = 10;
constexpr uint32_t kAttr2SelectableAgain = 1u << 21;
constexpr uint32_t kAttr2WaitHeld = 1u << 20;
// The same bit as kAttr3ShowsSight in objectsight.h, so setting it also makes the fog ring reveal
// the map around the object.
constexpr uint32_t kAttr3Entered = 1u << 27;
constexpr uint32_t kAttr2RebuildHeld = 1u << 9;
constexpr uint32_t kAttr2ProducesOnGrid = 1u << 26;
constexpr int32_t kRebuildSteps = 255;
constexpr int32_t kWorkPeriod = 1000;
constexpr int32_t kWorkShare = 100;
constexpr int32_t kWorkShareFull = 1000;
constexpr int32_t kLastConstructionStep = kConstructionSteps - 1;
constexpr uint8_t kGpeBuildWork = 13;
constexpr int32_t kGpeBuildWorkMs = 16000;
constexpr int16_t kGameEventBuilt = 2;
constexpr int32_t kClassNoBuiltEvent = 5;
constexpr int16_t kColNoDrawBias = 96;
constexpr int16_t kColTimedBuild = 352;
constexpr uint32_t kAttr3OpsIdGrid = 1u << 18;
constexpr int32_t kOpsIdBoundSupply = 1 << 30;
constexpr float kEnergyShare = 0.75f;

// The source of a rebuild feeds it only while it is in its party's network.
bool feeds(const _OBJECT* source)
{
    return source && source->sResNetIndex != -1 && do_obj_isPartyMatch(source);
}

// The construction weights W[i] = i^1.2 / sum of j^1.2 (j = 0..31): W[0] = 0, they sum to 1.
const std::array<float, kConstructionSteps>& constructionWeights()
{
    static const std::array<float, kConstructionSteps> weights = [] {
        std::array<float, kConstructionSteps> w{};
        float sum = 0.0f;
        for (int32_t i = 0; i < kConstructionSteps; ++i)
            sum += std::pow(float(i), 1.2f);
        for (int32_t i = 0; i < kConstructionSteps; ++i)
            w[size_t(i)] = std::pow(float(i), 1.2f) / sum;
        return w;
    }();
    return weights;
}

// The builders' pending work of the periods passed, as build points: k shares a period (each
// further share adds half of the one before), k x 100 of work taken per period.
int32_t takeBuildWork(_OBJECT& object, int32_t periods)
{
    // With 350 pending and one period passed there are 3 shares: 1000 + 500 + 250 = 1750 points,
    // and 50 stays pending. With two periods, 350 / 2 = 175 gives one share each: 2000 points, 200
    // taken and 150 left.
    int32_t work = object.sBuildWork;
    if (periods <= 0 || work == 0)
        return 0;
    const int32_t shares = (work / periods) / kWorkShare;
    if (shares <= 0)
        return 0;
    int64_t perPeriod = 0;
    // The limit of 31 keeps the shift below the width of an int. It costs no points, since 1000 >>
    // 10 is already 0.
    for (int32_t i = 0; i < shares && i < 31; ++i)
        perPeriod += kWorkShareFull >> i;
    work -= periods * shares * kWorkShare;
    object.sBuildWork = int16_t(work);
    // The product is formed in 64 bits and capped before it is narrowed.
    return int32_t(std::min<int64_t>(perPeriod * periods, INT32_MAX));
}

void runGridSequence(const char* name, _OBJECT& object, CResString* resource)
{
    // Without a resource, or with one that has no tile group, the sequence is skipped and the
    // construction still completes.
    if (resource && resource->getTileGroup(false))
        do_obj_getControlPoint(name, &object, object.sGroup, resource->tableIndex());
}

// The 32nd construction step: the building takes its next state and its place among the keyed
// objects, and runs its grid sequences.
void completeConstruction(_OBJECT& object, CResString* resource)
{
    const int32_t type = object.sGroup;
    if (getTypeClass(type) != kClassNoBuiltEvent && !typeHas(type, kColNoDrawBias) && !typeHas(type, kColTimedBuild))
        addGameEvent(kGameEventBuilt, int16_t(type), object.sParty, int32_t(objectMapX(object)),
                     int32_t(objectMapY(object)));
    object.sState = object.sNextState;
    do_obj_setSelectable(&object, 1);
    CObjectWorld& world = objectWorld();
    const bool inGrid = object.lObjAttribs3 & kAttr3OpsIdGrid;
    // The object leaves the opsid sectors before its sOpsId is touched and is filed again only
    // after the change.
    if (inGrid)
        opsIdSectorsRemoveObject(world.osectors, &object);
    object.sOpsId &= ~kOpsIdBoundSupply;
    if (object.sOpsId != -1 && !object.bDestroyed)
        world.opsIds.insert(object.sOpsId, &object);
    if (inGrid)
        opsIdSectorsInsertObject(world.osectors, &object);
    if (object.lObjAttribs2 & kAttr2ProducesOnGrid)
        object.lObjAttribs2 |= kAttr2ProducesFromList;
    do_obj_setFlagBit22(false, &object);
    runGridSequence("c_buildgrid_insert", object, resource);
    runGridSequence("c_delete_bc", object, resource);
    object.lObjAttribs3 |= kAttr3Entered;
    // Fired after the state, flags and sectors are set, so a handler of the event finds the
    // building already in its next state.
    do_event_fire(&object, kEventBuilt, false);
    object.timers[kWorkTimer].reset();
}

}  // namespace

float constructionWeight(int32_t step)
{
    // An out-of-range step weighs nothing; without the test it would index outside the 32 weights.
    if (step < 0 || step >= kConstructionSteps)
        return 0.0f;
    return constructionWeights()[size_t(step)];
}

void stepConstruction(_OBJECT& object, CResString* resource, int32_t elapsed)
{
    _ticker& ticker = object.timers[kWorkTimer];
    // Started by the first call that finds it idle. It repeats, so a long tick can yield several
    // periods at once, which takeBuildWork spreads the work over.
    if (!ticker.isRunning())
        ticker.start(kWorkPeriod, true);
    const int32_t points = takeBuildWork(object, ticker.advance(elapsed));
    if (points != 0) {
        do_obj_addBuildStatus(&object, points);
        gpeAdd(&object, kGpeBuildWork, kGpeBuildWorkMs, 0, 0);
    }
    // Equal totals mean that no points are waiting, so energy and events stay untouched.
    if (object.lBuildPointsReceived == object.lBuildPointsApplied)
        return;
    // Without a build time the first build points finish the building.
    const int32_t buildTime = do_obj_getScaledDurationMs(&object);
    int32_t reached = kLastConstructionStep;
    int32_t applied = 0;
    if (buildTime > 0) {
        // For a build time of 64000 a step is 2000 points. Received 9000 and applied 5000 give
        // reached 4 and applied 2, so steps 3 and 4 are new. Step 31 is reached at 62000 points,
        // one step before the full build time.
        const float stepSize = float(buildTime) * (1.0f / float(kConstructionSteps));
        reached = int32_t(std::min(float(kLastConstructionStep), float(object.lBuildPointsReceived) / stepSize));
        applied = int32_t(std::min(float(kLastConstructionStep), float(object.lBuildPointsApplied) / stepSize));
    }
    // Both step numbers are already computed, so the totals can be levelled here. Points that fall
    // short of a step are not lost, because steps are derived from the totals and not from the
    // difference.
    if (objectsOnHostPath())
        object.lBuildPointsApplied = object.lBuildPointsReceived;
    if (reached <= applied)
        return;
    const int32_t maxEnergy = do_obj_getMaxEnergy(&object);
    int32_t gain = 0;
    // The + 1 before truncation makes every step add at least 1 energy, even where its weighted
    // share is below 1. Over all steps the weights bring three quarters of the maximum energy,
    // plus at most 1 a step from the rounding.
    for (int32_t i = applied + 1; i <= reached; ++i)
        gain = int32_t(float(gain) + float(maxEnergy) * kEnergyShare * constructionWeight(i) + 1.0f);
    // The inner max keeps the upper bound from falling below 0, which clamp requires. The sum is
    // limited before it is narrowed to 16 bits.
    object.sEnergy = uint16_t(std::clamp(int32_t(object.sEnergy) + gain, 0, std::max(0, maxEnergy)));
    writeHostObjectMessage(object, NetMsg<NETMSG_SETENERGY>{int16_t(object.sEnergy)});
    if (!objectsOnHostPath())
        return;
    if (reached < kLastConstructionStep) {
        // One event for each step passed: going from 2 to 4 fires it twice. A call that reaches
        // the last step goes to completeConstruction instead.
        for (int32_t i = applied; i < reached; ++i)
            do_event_fire(&object, kEventBuildStep, false);
        return;
    }
    completeConstruction(object, resource);
}

void startCheckTickers(_OBJECT& object)
{
    object.timers[kSecondCheckTimer].start(kSecondCheckPeriod, true);
    object.timers[kFirstCheckTimer].start(kFirstCheckPeriod, true);
}

void runEntryStep(_OBJECT& object)
{
    int16_t next = 0;
    // 0 means no transition: state and check tickers are then left alone and only the tint event
    // and animation step follow.
    int32_t event = 0;
    if (object.sState == kStateEntering) {
        if (typeLong(object.sGroup, kColSpecialKind) == kNotifyAllKind)
            do_party_forEachNotify(&object);
        // A probe object still changes state and fires its event, but becomes neither selectable
        // nor a source of sight.
        if (!(object.lObjAttribs4 & kAttr4Probe)) {
            do_obj_setSelectable(&object, 1);
            object.lObjAttribs3 |= kAttr3Entered;
        }
        next = kStateActiveUnit;
        event = kEventEntered;
    } else if (object.sState == kStateReentering) {
        do_obj_setSelectable(&object, (object.lObjAttribs2 & kAttr2SelectableAgain) ? 1 : 0);
        next = kStateActiveAgain;
        event = kEventReentered;
    }
    if (event != 0) {
        // The new state is stored before the event fires, so handlers see it and the next call
        // does not enter the object again.
        object.sState = next;
        do_event_fire(&object, event, false);
        startCheckTickers(object);
    }
    uint32_t tint = 0;
    do_event_fire(&object, do_obj_getGroundTint(&object, tint) ? kEventGroundTintOn : kEventGroundTintOff, false);
    object.mainAnim.sStep = 1;
}

void stepWaitCommand(_OBJECT& object, int32_t elapsed)
{
    const _GROUPCMD* cmd = currentCmdOf(&object);
    if (!cmd || cmd->sCode != GROUPCMD_WAIT || (object.lObjAttribs2 & kAttr2WaitHeld))
        return;
    // The waiting time is in seconds and elapsed in milliseconds: a tick of 500 takes off 0.5.
    object.fWaitingTime -= float(elapsed) / 1000.0f;
    if (object.fWaitingTime <= 0.0f)
        markCmdListChanged(&object);
}

void stepRebuild(_OBJECT& object, int32_t elapsed)
{
    if (!(object.lDisplayFlags & kDisplayRebuilding))
        return;
    _OBJECT* source = getRefObjectLive(object.guardRef);
    // A duration of 51000 gives a period of 200 ms; 450 accumulated ms then make 2 steps and leave
    // 50. The test for a period of at least 1 below also keeps the division from a zero divisor.
    const int32_t period = do_obj_getScaledDurationMs(&object) / kRebuildSteps;
    if (!(object.lObjAttribs2 & kAttr2RebuildHeld) && period >= 1) {
        object.lRebuildAccumulator += elapsed;
        if (object.lRebuildAccumulator >= period) {
            const int32_t n = object.lRebuildAccumulator / period;
            object.lRebuildAccumulator %= period;
            // The accumulator has already been reduced, so steps that pass while the source does
            // not feed are dropped and not made up later.
            if (n != 0 && feeds(source)) {
                // Clamped as an int before the narrowing, so a long tick stops at 255 and does not
                // wrap the byte.
                object.cRebuildProgress = uint8_t(std::clamp(object.cRebuildProgress + n, 0, kRebuildSteps));
                const float fraction = float(object.cRebuildProgress) / float(kRebuildSteps);
                if (source->fProgress != fraction)
                    do_obj_setProgressFactor(source, fraction);
            }
        }
    }
    // Tested outside the growth block, so a rebuild whose progress is already full finishes even
    // while it is held or its source is cut off.
    if (object.cRebuildProgress != kRebuildSteps)
        return;
    // Clears the progress shown on the source, whether or not it is still connected.
    if (source)
        do_obj_setProgressFactor(source, 0.0f);
    object.lDisplayFlags &= ~kDisplayRebuilding;
    object.sState = kStateActiveUnit;
    do_obj_setFlagBit22(false, &object);
    if (object.lObjAttribs2 & kAttr2ProducesOnGrid)
        object.lObjAttribs2 |= kAttr2ProducesFromList;
    object.lObjAttribs3 |= kAttr3Entered;
    do_event_fire(&object, kEventBuilt, false);
}

}  // namespace zq
