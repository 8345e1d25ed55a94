// Ground targets, ground lines, the lock flag and the engagement timers.
#include "behaviour/weapons/groundtargets.h"

#include "behaviour/state/mirroredsetters.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/random/random.h"

#include <cmath>

namespace zq {

namespace {

constexpr uint32_t kAttr2Locked = 1u << 15;

// A scatter factor in -1..1 from one number of the game's generator.
float scatter()
{
    // The remainder runs from 0 to 254, so 0 gives -1, 127 gives 0 and 254 gives 1. Each call uses
    // up one game number, so adding or dropping a call shifts all later draws.
    return float(int32_t(zq::rand() % 255) - 127) / 127.0f;
}

}  // namespace

void do_obj_setGroundTarget(int16_t radius, _OBJECT* object, int16_t x, int16_t y, bool force)
{
    if (!object)
        return;
    const NetMsg<NETMSG_SETGROUNDTARGET> msg{object->sHostObjNr, object->lUniqueId, uint16_t(x), uint16_t(y), radius};
    // Without force a client only asks and its own record stays as it was; force makes it store
    // the values directly.
    if (objectsOnClient() && !force) {
        writeClientRequest(msg);
        return;
    }
    // The whole squad shares the record, so every member aims at the same ground target.
    if (_OBJEXT* ext = getObjExt(object)) {
        ext->sGroundTargetX = x;
        ext->sGroundTargetY = y;
        ext->sGroundTargetRadius = radius;
    }
    // Sent even when the object has no extension record to write to.
    writeHostMessage(msg);
}

void do_obj_setGroundLine(int16_t value, _OBJECT* object, int16_t x, int16_t y, bool force)
{
    if (!object)
        return;
    const NetMsg<NETMSG_SETGROUNDLINE> msg{object->sHostObjNr, object->lUniqueId, uint16_t(x), uint16_t(y), value};
    // The same split as in do_obj_setGroundTarget: an unforced client sends the request and stores
    // nothing.
    if (objectsOnClient() && !force) {
        writeClientRequest(msg);
        return;
    }
    if (_OBJEXT* ext = getObjExt(object)) {
        ext->sGroundLineX = x;
        ext->sGroundLineY = y;
        ext->sGroundLineValue = value;
    }
    writeHostMessage(msg);
}

std::array<int16_t, 3> groundTargetOf(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    // A missing record reads as three zeros, and radius 0 is what do_obj_aimAtGroundTarget takes
    // for no ground target.
    return ext ? std::array<int16_t, 3>{ext->sGroundTargetX, ext->sGroundTargetY, ext->sGroundTargetRadius}
               : std::array<int16_t, 3>{};
}

std::array<int16_t, 3> groundLineOf(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext ? std::array<int16_t, 3>{ext->sGroundLineX, ext->sGroundLineY, ext->sGroundLineValue}
               : std::array<int16_t, 3>{};
}

void do_squad_setLockedFlag(bool lock, _OBJECT* object)
{
    // Only the given object's flag is compared, not those of its squad; if it already matches, no
    // message goes out and no member is touched.
    if (!object || ((object->lObjAttribs2 & kAttr2Locked) != 0) == lock)
        return;
    // One message names the object alone, while the loop below sets the flag on each squad member.
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJECTLONG>{kLongLocked, lock ? 1 : 0});
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (lock)
            member->lObjAttribs2 |= kAttr2Locked;
        else
            member->lObjAttribs2 &= ~kAttr2Locked;
    }
}

bool do_obj_aimAtGroundTarget(_OBJECT* object)
{
    if (!object || object->sWeaponType <= 0)
        return false;
    const _OBJEXT* ext = objExtOf(object);
    if (!ext || ext->sGroundTargetRadius == 0)
        return false;
    const float gx = float(ext->sGroundTargetX);
    const float gy = float(ext->sGroundTargetY);
    const float radius = float(ext->sGroundTargetRadius);
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(*object, wx, wy);
    // The weapon point's y is on a scale twice that of the ground target, hence the halving. A
    // weapon at 100, 400 and a target at 400, 600 differ by 300 and 400, a distance of 500.
    const double distance = std::hypot(double(gx) - double(wx), double(gy) - double(wy) / 2.0);
    const int32_t shortest = getTypeCol129(object->sWeaponType);
    const int32_t longest = getTypeMaxRange(object->sWeaponType);
    // Both limits count as in range. Clearing the flag outside them forces a fresh aim point once
    // the target is in range again.
    if (distance < double(shortest) || distance > double(longest)) {
        object->lObjAttribs3 &= ~kAttr3AimAtTarget;
        return false;
    }
    // The stored aim has the doubled y, so the target's y is doubled to match. An aim within the
    // radius is kept from call to call. Scatter works per axis, so with radius 100 and both
    // factors 0.9 the point lies about 127 away and is drawn again next time.
    const float l = std::hypot(object->fAim[0] - gx, object->fAim[1] - 2.0f * gy);
    if (l > radius || !(object->lObjAttribs3 & kAttr3AimAtTarget)) {
        object->lObjAttribs3 |= kAttr3AimAtTarget;
        object->fAim[0] = scatter() * radius + gx;
        object->fAim[1] = scatter() * radius + 2.0f * gy;
        object->fAim[2] = 0.0f;
    }
    return true;
}

bool do_obj_checkEngagement(_OBJECT* object)
{
    if (!object)
        return false;
    // A valid target stops the attack timer, with -1 as its idle mark, and leaves the engagement
    // timer as it is.
    if (getRefObjectValid(object->targetObject)) {
        _ticker& attack = object->timers[kAttackTimer];
        attack.period = 0;
        attack.elapsed = -1;
        attack.repeat = false;
        attack.paused = false;
        return false;
    }
    _ticker& timer = object->timers[kEngagementTimer];
    // Starts the timer only when it is idle, has no period or is a finished one-shot. Restarting a
    // running one on each call would keep it from ever reaching its period.
    if (timer.elapsed == -1 || timer.period <= 0 || (!timer.repeat && timer.elapsed >= timer.period))
        timer.start(kEngagementPeriod, false);
    return timer.ticks != 0;
}

}  // namespace zq
