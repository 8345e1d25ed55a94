// The part of the default unit update that runs on every machine: clocks, movement, timers,
// toxin, the energy bar, a dead body's drift and the visual state.
#include "behaviour/units/objectupdate.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/push.h"
#include "behaviour/state/dme.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/combat/energy.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/events/events.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/drawing/screengeometry.h"
#include "movement/movcmdqueue.h"
#include "objects/motion/aiming.h"
#include "objects/records/gpetable.h"
#include "objects/motion/movementstep.h"
#include "objects/drawing/animcounter.h"
#include "objects/drawing/objectanimation.h"
#include "objects/drawing/objectgfx.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/objectsteering.h"
#include "objects/world/objectworld.h"
#include "objects/records/objext.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/modeswitch.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Advances one object by the time of an update, on host and client alike. do_obj_tick makes the
// object current, moves it or lets its dead body drift, and then runs push, energy bar, emitters,
// animation, checks and reload; a client goes on to fold in what the host sent. Toxin and
// animation requests are not part of that path: the host's behaviour step calls them. The movement
// queue, the current object and the trace settings are shared between objects, so updates must run
// one after another.
constexpr int32_t kToxinTimer = 8;
constexpr int32_t kToxinPeriod = 1000;
constexpr int32_t kToxinShare = 100;
constexpr int32_t kToxinMaxShares = 16;
constexpr int64_t kToxinScale = 1000;
constexpr int32_t kEnergyChangeLimit = 65535;
constexpr uint8_t kGpeToxinSquadFlag = 131;
constexpr uint8_t kGpeToxinMark = 14;
constexpr int32_t kGpeToxinSquadFlagTime = 2000;
constexpr int32_t kGpeToxinMarkTime = 16000;
constexpr int16_t kColBarDrain = 36;
constexpr int16_t kColDeadDrift = 91;
constexpr int16_t kEmittersAlwaysKind = 10;
constexpr uint32_t kAttr3HoldReload = 1u << 21;
constexpr float kRestVelocity = 0.001f;
constexpr int16_t kColFireMode = 327;
constexpr int32_t kFireModeUnaimed = 2;

bool isTraced(const _OBJECT& object)
{
    return object.sObjNr == debugObject() && object.lUniqueId >= 0;
}

// Emitters are skipped for objects off screen or hidden from the local party, except for the one
// special kind that runs everywhere.
bool emittersRun(const _OBJECT& object)
{
    if (do_obj_isOnScreen(&object, kOnScreenMargin) && isVisibleForLocalParty(&object))
        return true;
    return typeLong(object.sGroup, kColSpecialKind) == kEmittersAlwaysKind;
}

// Step 4 of the update: the tick's movement over the shared queue; answers whether the first
// trace line was written.
void tickMovement(_OBJECT& object, int32_t elapsed, bool traced)
{
    const int32_t tickStart = getGameTimeBefore();
    WorkingMovCmdQueue& working = workingMovCmdQueue();
    // The queue is shared by all objects; without this reset the commands of the object updated
    // before would be applied to this one.
    working.count = 0;
    queuePeriodicMovCmds(object, working.queue(), tickStart, elapsed);
    // A client adds the commands that are due before the step is applied, so one pass works
    // through both kinds.
    if (objectsOnClient())
        takeDueMovCmds(object, working.queue(), elapsed);
    applyMovementStep(object, working.queue(), elapsed, tickStart);
    // The traced flag keeps the second line for a unit whose path ended during this very step, so
    // the first line is not left without its partner.
    if (isTraced(object) && (pathPointIndex(object) >= 1 || traced))
        dbgLog("]]]%7d:      [+%4d ms] :          %4d       %2.2f          %2.2f\n", int(getGameTime()),
               int(elapsed), int(do_obj_getPathRemain(object)), double(object.fSpeed),
               double(object.fWantedSpeed));
}

// Step 11: what a client folds in from the host.
void tickClient(_OBJECT& object, int32_t elapsed)
{
    // The host advances these timers in do_obj_tickBehaviour, which returns at once on a client,
    // so each machine does it in one place.
    do_timer_advanceAll(&object, elapsed);
    applyPositionCorrection(object);
    if (!object.bDestroyed) {
        do_obj_clientAim(&object, elapsed);
        // With neither a path nor a live target to set the direction, the unit turns the way the
        // host last gave.
        if (pathPointIndex(object) == 0 && !getRefObjectLive(object.targetObject))
            object.sDriveDirectionWanted = object.sHostDriveDirection;
    }
    do_event_callEvtFunction(kEventEachTickClient, &object);
}

}  // namespace

void do_obj_tick(_OBJECT* object)
{
    if (!object)
        return;
    setCurrentUpdateObject(object);
    // The general timers are read at the end of the update (the behaviour step, or the client's
    // step): their block of the record is fetched now, while the steps before run.
    __builtin_prefetch(&object->timers[0]);
    __builtin_prefetch(&object->timers[kGeneralTimers - 1]);
    const int32_t elapsed = getGameTimeElapsed();
    stepObjectGfxEffect(*object, elapsed);
    if (object->bDestroyed) {
        do_obj_tickDead(object, elapsed);
    } else {
        bool traced = false;
        // Written before the movement step, so the trace shows path and speed as they were at the
        // start of the update.
        if (isTraced(*object) && pathPointIndex(*object) >= 1) {
            dbgLog("]]]%7d: %5d           : remplen: %4d speed:%2.2f spwanted:%2.2f\n", int(getGameTime()),
                   int(getGameTimeBefore() - traceStart()), int(do_obj_getPathRemain(*object)),
                   double(object->fSpeed), double(object->fWantedSpeed));
            traced = true;
        }
        tickMovement(*object, elapsed, traced);
    }
    do_obj_stepPush(object, elapsed);
    do_obj_tickEnergyBar(object);
    if (emittersRun(*object)) {
        // After a stall of 1000 ms the emitters are stepped by 250 ms only, which limits what one
        // update can make them do.
        const int32_t ms = std::min(elapsed, kEmitterStepCap);
        do_obj_stepEmitters(object, ms);
        do_obj_stepParticleEmitters(object, ms);
    }
    do_animstate_advance(object, false);
    do_dme_step(object, elapsed);
    do_obj_tickChecks(object);
    do_obj_stepDeathDelay(object, elapsed);
    do_obj_stepReload(object, elapsed);
    if (objectsOnClient())
        tickClient(*object, elapsed);
    // Asked afresh, since the steps above may have changed the flag after the first test.
    if (!object->bDestroyed)
        stepObjectHeight(*object, elapsed);
}

void do_obj_clientAim(_OBJECT* object, int32_t elapsed)
{
    if (!object)
        return;
    const _OBJECT* linked = getLinkedObject(object);
    const bool unaimed = object->sWeaponType > 0 && typeLong(object->sWeaponType, kColFireMode) == kFireModeUnaimed;
    // Without a usable linked object, or with an unaimed weapon, the aim follows the wanted
    // direction and the old aim point is left alone.
    if (!linked || linked->bDeleted || unaimed) {
        turnAimDirection(*object, elapsed);
        return;
    }
    // The aim point holds y doubled, as the aiming step measures it.
    object->fAim[0] = objectMapX(*linked);
    object->fAim[1] = 2.0f * objectMapY(*linked);
    object->fAim[2] = linked->fHeight;
    turnAimToTarget(*object, elapsed);
}

void do_obj_tickToxin(_OBJECT* object)
{
    if (!object || object->sToxinAmount == 0)
        return;
    _ticker& ticker = object->timers[kToxinTimer];
    // The ticker is started by the first update that finds toxin, and that update's time already
    // counts toward the first period.
    if (!ticker.isRunning())
        ticker.start(kToxinPeriod, true);
    const int32_t n = ticker.advance(getGameTimeElapsed());
    if (n < 1)
        return;
    int32_t amount = object->sToxinAmount;
    // The toxin is spread over the n periods that have run out, and k is the number of whole
    // hundreds in each. An amount of 500 over two periods gives 250 each, so k is 2, and 400 is
    // used up.
    const int32_t k = (amount / n) / kToxinShare;
    // Long intervals run many periods of up to 16 shares each: the sum needs 64 bits.
    int64_t sum = 0;
    if (k > 0) {
        int64_t perPeriod = 0;
        // Each further share is half the one before, so amount 250 with strength -10 in one period
        // sums to -10000 and -5000, an energy change of -15. From the eleventh share on the
        // shifted scale is 0.
        for (int32_t i = 0; i < k && i < kToxinMaxShares; ++i)
            perPeriod += (kToxinScale >> i) * object->sToxinStrength;
        sum = perPeriod * n;
        // All k hundreds are used up, also those past the share limit. A rest too small for one
        // hundred per period stays in the record.
        amount -= n * k * kToxinShare;
    }
    object->sToxinAmount = int16_t(amount);
    // The new amount is already stored here; with no effect to apply, the dme and the table
    // entries are left out as well.
    if (sum == 0)
        return;
    const int64_t change = std::clamp<int64_t>(sum / kToxinScale, -kEnergyChangeLimit, kEnergyChangeLimit);
    if (change != 0)
        do_obj_addEnergy(object, int32_t(change));
    do_dme_set(object, kEventToxinDme, 0, false, true);
    gpeAdd(object, kGpeToxinSquadFlag, kGpeToxinSquadFlagTime, 0, 0);
    gpeAdd(object, kGpeToxinMark, kGpeToxinMarkTime, 0, 0);
}

void do_obj_tickEnergyBar(_OBJECT* object)
{
    if (!object || object->sDisplayedEnergy == object->sEnergy)
        return;
    const float drainTenths = typeFloat(object->sGroup, kColBarDrain, 1);
    // Without a drain time (0 or a missing cell) the bar shows the energy at once.
    if (object->sDisplayedEnergy < object->sEnergy || !(drainTenths > 0.0f)) {
        object->sDisplayedEnergy = object->sEnergy;
        return;
    }
    const float perTenth = float(do_obj_getMaxEnergy(object)) / drainTenths;
    const double drop = std::trunc(double(getFrameTimeHundredths()) * double(perTenth));
    // The true energy is the floor: 500 shown, 480 left and a drop of 30 give 480, not 470.
    const double shown = std::max(double(object->sEnergy), double(object->sDisplayedEnergy) - drop);
    object->sDisplayedEnergy = uint16_t(shown);
}

void do_obj_tickDead(_OBJECT* object, int32_t elapsed)
{
    if (!object)
        return;
    float vx = readRecordView<float>(*object, kMovementVectorX);
    float vy = readRecordView<float>(*object, kMovementVectorY);
    const float seconds = float(elapsed) / 1000.0f;
    // The body moves by the velocity it had before this update's slowing.
    object->fSubX += vx * seconds;
    object->fSubY += vy * seconds;
    const float d = typeFloat(object->sGroup, kColDeadDrift, 1) * seconds;
    const float length = std::hypot(vx, vy);
    // The length test keeps a body at rest out of the division, and a drift value of 0 leaves the
    // velocity unchanged.
    if (d != 0.0f && length >= kRestVelocity) {
        // Shortens the velocity by d without turning it: (3,4) has length 5, so with d at 2 the
        // scale is 0.6 and (1.8,2.4) remains. A step larger than the length ends at 0 instead of
        // reversing the drift.
        const float scale = length <= d ? 0.0f : 1.0f - d / length;
        vx *= scale;
        vy *= scale;
        writeRecordView(*object, kMovementVectorX, vx);
        writeRecordView(*object, kMovementVectorY, vy);
    }
    // The body is only flagged here, and only for types that ask for it, once the death dme's
    // running ticker has expired.
    if (typeLong(object->sGroup, kColDeadDrift, 3) != 0 && object->sDme == kDmeDying &&
        object->dmeTicker.isRunning() && object->dmeTicker.hasExpired())
        object->bDeleted = 1;
}

void do_obj_tickAnimRequests(_OBJECT* object)
{
    if (!object)
        return;
    // A request starts the switch afresh at step 1, also while one runs.
    if (object->lObjAttribs3 & kAttr3SwitchRequest) {
        // The bit is cleared before the switch starts, so one request is served once. If both bits
        // are set, the stopping start comes second.
        object->lObjAttribs3 &= ~kAttr3SwitchRequest;
        startModeSwitch(object, 0);
    }
    if (object->lObjAttribs3 & kAttr3SwitchRequestStop) {
        object->lObjAttribs3 &= ~kAttr3SwitchRequestStop;
        startModeSwitch(object, 1);
    }
    // Comes after the requests, so a switch started just now takes its first step in this same
    // update.
    stepModeSwitch(object);
    const int32_t elapsed = getGameTimeElapsed();
    // The transformation's counter (channel 3) runs by game time.
    if (_ANIMCNT* transformation = animChannel(*object, 3); transformation && isAnimationRunning(*transformation))
        stepAnimationCounter(*transformation, elapsed);
    stepObjectAnimation(*object, elapsed);
}

void do_obj_stepReload(_OBJECT* object, int32_t elapsed)
{
    if (!object)
        return;
    if (object->lObjAttribs3 & kAttr3HoldReload) {
        // Holding throws away the progress, so the reload starts from 0 when the hold ends.
        object->lReloadElapsed = 0;
        return;
    }
    // The 64-bit sum cannot overflow before the cap. At 950 plus 100 ms with a reload time of 1000
    // the counter stops at 1000, and a shorter reload time pulls a higher counter down.
    const int64_t sum = int64_t(object->lReloadElapsed) + elapsed;
    object->lReloadElapsed = int32_t(std::min<int64_t>(sum, getWeaponReloadTime(*object)));
}

void debugSetObject(int16_t objNr)
{
    // Kept in the object world as a single number, so one object at a time is traced.
    objectWorld().debugObject = objNr;
}

int16_t debugObject()
{
    return objectWorld().debugObject;
}

void setTraceStart(int32_t time)
{
    // The first trace line subtracts this from the time before the update, which makes its second
    // figure relative to this start.
    objectWorld().traceStart = time;
}

int32_t traceStart()
{
    return objectWorld().traceStart;
}

_OBJECT* currentUpdateObject()
{
    return objectWorld().currentObject;
}

void setCurrentUpdateObject(_OBJECT* object)
{
    objectWorld().currentObject = object;
}

}  // namespace zq
