// The operating-mode switch: requests, the start with its delay, and the per-tick steps.
#include "objects/processing/modeswitch.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/events/events.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/weapons/weapons.h"
#include "movement/routeserver.h"
#include "objects/drawing/animcounter.h"
#include "objects/motion/aiming.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kTransformChannel = 3;  // the counter at offset 648
constexpr int32_t kAnimPlayOnce = 0;

int32_t modeFlags(const _OBJECT& object)
{
    // Masked, so a nonzero result means that at least one known mode flag is set.
    return typeLong(object.sGroup, kColModeFlags) & kModeFlagBits;
}

bool hasCell(int32_t type, int32_t column)
{
    return g_itemDb.getCount(type, column) > 0;
}

bool ignoresSwitches(const _OBJECT& object)
{
    return typeLong(object.sGroup, kColNoModeSwitch) != 0;
}

// The squad's members when it has more than one, else empty.
std::vector<_OBJECT*> squadOfSeveral(const _OBJECT& object)
{
    // A squad of one is treated like no squad, which lets stepSquadRelease pass such an object on
    // at once.
    const _OBJECTPTRS* members = squadMemberList(&object);
    if (!members || members->lObjectCnt <= 1)
        return {};
    return objectPtrsMembers(members);
}

void startTimer(_OBJECT& object)
{
    // The delay belongs to the mode being left, so this has to run before transform flips the
    // mode.
    const int32_t column = object.sOperatingMode == 1 ? kColDelayLeavingMode1 : kColDelayLeavingMode0;
    const int64_t lo = typeLong(object.sGroup, column, 0);
    const int64_t hi = typeLong(object.sGroup, column, 1);
    // With 1000 and 3000 the delay is 1000 plus a random part below 2000. Without a larger second
    // value it is fixed at twice the first, so 1000 alone gives 2000. The 64-bit sums cannot
    // overflow, and the result is clamped before it is narrowed.
    const int64_t period = hi > lo ? lo + zq::rand() % (hi - lo) : 2 * lo;
    _ticker& timer = object.timers[kModeSwitchTimer];
    timer.reset();
    timer.start(int32_t(std::clamp<int64_t>(period, INT32_MIN, INT32_MAX)), false);
    timer.ticks = 0;
}

void stopTimer(_OBJECT& object)
{
    _ticker& timer = object.timers[kModeSwitchTimer];
    timer.reset();
    timer.ticks = 0;
}

// Step 4's transformation: the weapon is unloaded and ready counts afresh, the animation of the
// change starts and the mode flips.
void transform(_OBJECT& object)
{
    object.lSinceLastShot = kModeSwitchReadyCounter;
    do_event_fire(&object, kEventModeWeaponIdle, false);
    do_event_fire(&object, kEventModeTransform, false);
    object.lObjAttribs2 &= ~kAttr2WeaponLoaded;
    object.lReloadAccumulator = 0;
    object.sBurstShotIndex = 0;
    object.lReloadElapsed = 0;
    do_obj_resetReloadOnSalvo(&object);
    const int32_t frames = typeLong(object.sGroup, kColModeAnimation, 0);
    const int32_t total = typeLong(object.sGroup, kColModeAnimation, 1);
    // The frame count must be above 0, as it divides the total time: 10 frames in 500 ms give 50
    // ms each. Leaving mode 0 plays frames 0 to 9, leaving mode 1 plays 9 back to 0.
    if (hasCell(object.sGroup, kColModeAnimation) && frames > 0) {
        const int16_t last = int16_t(frames - 1);
        const bool leavingMode0 = object.sOperatingMode == 0;
        do_obj_doAnimStart(&object, kAnimPlayOnce, kTransformChannel, leavingMode0 ? 0 : last, leavingMode0 ? last : 0,
                           int16_t(total / frames), true);
    }
    // Flipped last, because the direction of the animation above depends on the old mode.
    do_obj_setOperatingMode(&object, int16_t(1 - object.sOperatingMode));
}

// A type with an animation is judged by its transform channel; a type without one counts as
// changing for as long as sSwitchWait is nonzero.
bool transformationRunning(_OBJECT& object)
{
    if (hasCell(object.sGroup, kColModeAnimation) && typeLong(object.sGroup, kColModeAnimation, 0) > 0) {
        const _ANIMCNT* counter = animChannel(object, kTransformChannel);
        return counter && isAnimationRunning(*counter);
    }
    return object.sSwitchWait != 0;
}

// The new mode's type properties.
void finish(_OBJECT& object)
{
    const int32_t type = object.sGroup;
    const int32_t flags = modeFlags(object);
    // The mode was already flipped by transform, so this tests the new one. Mode 1 replaces only
    // the values its type has columns for, and the others stay as they were; mode 0 writes the
    // ordinary values back without such a test.
    if (object.sOperatingMode == 1) {
        if (hasCell(type, kColModeMaxSpeed))
            object.sSinkLimit = int16_t(typeLong(type, kColModeMaxSpeed));
        if (hasCell(type, kColModeWeapon))
            do_obj_setCurrentWeapon(&object, int16_t(typeLong(type, kColModeWeapon)));
        if (hasCell(type, kColModeAimTurn))
            do_obj_setChangeAimDirSpeed(&object, int16_t(typeLong(type, kColModeAimTurn)));
        if (hasCell(type, kColModeDriveTurn))
            do_obj_setChangeDriveDirSpeed(&object, int16_t(typeLong(type, kColModeDriveTurn)));
        object.sSightWord = int16_t(typeLong(type, kColModeSight, 1));
        // Takes back the lock that step 1 set for the same flag, now that the change is over.
        if (flags & kModeFlagStop)
            object.lObjAttribs3 &= ~kAttr3ModeLock28;
        if (flags & kModeFlagBit10)
            object.lObjAttribs3 |= kAttr3ModeFlag7;
        if (flags != 0 && !(flags & kModeFlagLock31) && object.hCurrentCmd != 0)
            markCmdListChanged(&object);
    } else {
        object.sSinkLimit = int16_t(getTypeCol2(type));
        do_obj_setCurrentWeapon(&object, int16_t(getTypeCol3(type)));
        do_obj_setChangeAimDirSpeed(&object, int16_t(getTypeCol6(type)));
        do_obj_setChangeDriveDirSpeed(&object, int16_t(getTypeCol5(type)));
        // The ordinary form reveals around its centre again.
        object.sSightWord = 0;
        do_obj_setSightRange(&object, 0, 0);
        if (flags & kModeFlagBit10)
            object.lObjAttribs3 &= ~kAttr3ModeFlag7;
    }
    do_event_fire(&object, kEventModeSwitched, false);
    // startModeSwitch sets this lock for every switch, whatever the type. It is lifted here unless
    // the type's own flag asks for it.
    if (!(flags & kModeFlagLock30))
        object.lObjAttribs3 &= ~kAttr3ModeLock30;
}

// Step 5: the members of a squad leave it together.
void stepSquadRelease(_OBJECT& object)
{
    const std::vector<_OBJECT*> members = squadOfSeveral(object);
    if (members.empty()) {
        setModeSwitchStep(object, 6);
        return;
    }
    // The leader decides for the whole squad: it waits while a member that takes part is in any
    // step other than 0 or 5, then moves all of them to 6 in one turn. Another member does not
    // advance itself and stays at 5 until then.
    if (do_squad_isLeader(&object)) {
        for (const _OBJECT* member : members) {
            const int32_t step = modeSwitchStep(*member);
            if (step != 0 && step != 5 && !ignoresSwitches(*member))
                return;
        }
        for (_OBJECT* member : members)
            setModeSwitchStep(*member, 6);
        return;
    }
    for (_OBJECT* member : members) {
        if (!ignoresSwitches(*member) && modeSwitchStep(*member) == 0) {
            setModeSwitchStep(*member, 6);
            return;
        }
    }
}

}  // namespace

// The step shares lObjAttribs3 with other flags and sits two bits up, so step 5 is stored as 20.
int32_t modeSwitchStep(const _OBJECT& object)
{
    return int32_t((object.lObjAttribs3 & kAttr3SwitchStepBits) >> 2);
}

void setModeSwitchStep(_OBJECT& object, int32_t step)
{
    // Clears the old step first and masks the new one, so the neighbouring flags stay untouched.
    object.lObjAttribs3 = (object.lObjAttribs3 & ~kAttr3SwitchStepBits) | ((uint32_t(step) << 2) & kAttr3SwitchStepBits);
}

// Only leaves a request bit in the record; the change itself begins with startModeSwitch. Types
// that ignore switches get no bit, and the answer is 0 in every case.
int32_t requestModeSwitch(_OBJECT* object, int32_t stop)
{
    if (object && !ignoresSwitches(*object))
        object->lObjAttribs3 |= stop != 0 ? kAttr3SwitchRequestStop : kAttr3SwitchRequest;
    return 0;
}

void startModeSwitch(_OBJECT* object, int32_t stop)
{
    if (!object)
        return;
    const int32_t flags = modeFlags(*object);
    // A type that stays in mode 1 has its step reset and returns before any lock, target or timer
    // is touched.
    if (object->sOperatingMode == 1 && (flags & kModeFlagStaysInMode1)) {
        setModeSwitchStep(*object, 0);
        return;
    }
    setModeSwitchStep(*object, 1);
    dropLinkedObject(object);
    object->lObjAttribs3 |= kAttr3ModeLock30;
    object->targetObject.clear();
    // The squad is halted only when the caller asks for a stop and the type has the flag; pending
    // route requests are cancelled first.
    if (stop != 0 && (flags & kModeFlagStopSquad)) {
        routeServer().cancelRouteRequests(*object);
        do_obj_stopSquad(object);
    }
    startTimer(*object);
}

// Handles one step per call and needs a call every tick. It answers true while a switch is under
// way, also in the turns that only wait, and false at step 0.
bool stepModeSwitch(_OBJECT* object)
{
    if (!object)
        return false;
    _OBJECT& o = *object;
    const int32_t flags = modeFlags(o);
    switch (modeSwitchStep(o)) {
    case 1:
        // This only asks for a standstill; step 2 waits until the object has really stopped.
        if (flags & kModeFlagStop) {
            o.fWantedSpeed = 0.0f;
            o.lObjAttribs3 |= kAttr3ModeLock28;
        }
        if (flags & kModeFlagLock29)
            o.lObjAttribs3 |= kAttr3ModeLock29;
        if (flags & kModeFlagLock30)
            o.lObjAttribs3 |= kAttr3ModeLock30;
        if (flags & kModeFlagLock31)
            o.lObjAttribs3 |= kAttr3ModeLock31;
        setModeSwitchStep(o, 2);
        return true;
    case 2: {
        _ticker& timer = o.timers[kModeSwitchTimer];
        timer.advance(getGameTimeElapsed());
        if (!timer.hasExpired())
            return true;
        // The delay alone is not enough for a type that must stop: current speed, wanted speed and
        // path index all have to be 0 before it may turn or transform.
        if ((flags & kModeFlagStop) && (o.fSpeed != 0.0f || o.fWantedSpeed != 0.0f || o.sPathIndex != 0))
            return true;
        stopTimer(o);
        if (flags & kModeFlagTurnDiagonal) {
            // Picks the middle of the block of eight directions the object faces: 13 becomes 8 + 4
            // = 12, and 16 becomes 20.
            const int32_t wanted = (o.sDriveDirection & ~7) + 4;
            do_obj_setDriveDirectionWanted(&o, wanted, true);
            // Reads the wanted drive direction just set above, so the two calls must keep this
            // order.
            do_obj_setAimDirectionWanted(&o, o.sDriveDirectionWanted, true);
            setModeSwitchStep(o, 3);
        } else if (flags & kModeFlagTurnTo4) {
            do_obj_setDriveDirectionWanted(&o, 4, true);
            // The current aim is made the wanted one, so step 3 has only the drive direction to
            // wait for.
            do_obj_setAimDirectionWanted(&o, o.sAimDirection, true);
            setModeSwitchStep(o, 3);
        } else {
            transform(o);
            setModeSwitchStep(o, 4);
        }
        return true;
    }
    case 3:
        // Both directions must have arrived, since transform starts the animation at once.
        if (o.sDriveDirection != o.sDriveDirectionWanted || o.sAimDirection != o.sAimDirectionWanted)
            return true;
        transform(o);
        setModeSwitchStep(o, 4);
        return true;
    case 4:
        if (transformationRunning(o))
            return true;
        finish(o);
        setModeSwitchStep(o, 5);
        return true;
    case 5:
        stepSquadRelease(o);
        return true;
    case 6:
        setModeSwitchStep(o, 0);
        // Back in mode 0 all mode locks are dropped. In mode 1 those that finish left in place
        // stay on until the object has switched back.
        if (o.sOperatingMode == 0)
            o.lObjAttribs3 &= ~kAttr3ModeLocks;
        return true;
    default:
        return false;
    }
}

}  // namespace zq
