// Weapon tests of types and the weapon step of the unit update.
#include "behaviour/weapons/weapons.h"

#include "behaviour/events/events.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/groundtargets.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/targetscan.h"
#include "objects/world/objectptrs.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <array>
#include <climits>

namespace zq {

namespace {

// Decides which targets a weapon type can hit and whether an object fires in the current tick.
// do_obj_weaponStep checks the linked target, turns the aim, runs the reload and then branches on
// the fire mode in column 327; a true result means a shot is due. The branches share the object's
// target link, its loaded and aim bits and its burst counters, so a test that takes the loaded bit
// also spends it. The aim and reload event functions compare the new state with the stored one and
// raise an event only on a change.
constexpr int32_t kColArmour = 144;
constexpr std::array<int32_t, 4> kColDefence = {145, 146, 147, 525};
constexpr int32_t kColClassWord = 98;
constexpr int32_t kColTerrainClass = 96;
constexpr int32_t kColTargetReach = 469;
constexpr int32_t kColArmourChecked = 474;
constexpr int32_t kWeaponClass = 2;
constexpr int32_t kFlyingHeight = 64;
constexpr int16_t kTypeBuildBot = 1;
constexpr int16_t kColFireMode = 327;
constexpr int16_t kColMovingFire = 421;
constexpr int16_t kColFixedAim = 338;      // 3: the weapon does not turn with the drive
constexpr int16_t kColByDisguise = 434;    // judge a target by the party it shows
constexpr int16_t kColReloadValues = 128;  // value 1 reload ms, 2 shots per salvo, 3 ms between shots
constexpr int32_t kFixedAim = 3;
constexpr int32_t kStaggerParts = 20;
constexpr uint32_t kAttr4ParentGrants = 1u << 24;
constexpr uint32_t kObjExtParentFlag = 1u << 3;

// Class-2 objects fly by their height alone; others need the wanted height too.
bool isFlying(const _OBJECT& object)
{
    if (typeLong(object.sGroup, kColClassWord) == kWeaponClass)
        return object.sHeight >= kFlyingHeight;
    // Needing both heights makes an object that is landing a ground target at once: height 70 with
    // a wanted height of 0 is not flying.
    return object.sHeight >= kFlyingHeight && object.sHeightWanted >= kFlyingHeight;
}

}  // namespace

bool do_type_getClassWeapon(int32_t type)
{
    return typeLong(type, kColClassWord) == kWeaponClass;
}

bool do_type_getClassWeapon(int32_t weaponType, const _OBJECT* target)
{
    if (!target || typeLong(weaponType, kColClassWord) != kWeaponClass)
        return false;
    // The armour test comes before the reach, so even a weapon of reach 2 is refused when it
    // fails.
    if (typeHas(weaponType, kColArmourChecked) && !do_type_passesArmourTest(target->sGroup))
        return false;
    switch (typeLong(weaponType, kColTargetReach)) {
    case 0:
        return !isFlying(*target);
    case 1:
        return isFlying(*target);
    case 2:
        return true;
    // Reach 3 goes by the target's type and not by its height: types with column 96, plus type 1
    // while its operating mode is 1.
    case 3:
        return typeHas(target->sGroup, kColTerrainClass) ||
               (target->sGroup == kTypeBuildBot && target->sOperatingMode == 1);
    default:
        return false;
    }
}

// Judges by type alone, with the caller saying whether the target flies. Reach 3 ends in the
// default and gives false, as there is no object here whose operating mode could be read.
bool do_type_getClassLong(bool flying, int32_t targetType, int32_t weaponType)
{
    if (typeLong(weaponType, kColClassWord) != kWeaponClass)
        return false;
    if (typeHas(weaponType, kColArmourChecked) && !do_type_passesArmourTest(targetType))
        return false;
    switch (typeLong(weaponType, kColTargetReach)) {
    case 0:
        return !flying;
    case 1:
        return flying;
    case 2:
        return true;
    default:
        return false;
    }
}

float do_type_getFloatB(const _OBJECT* object, int32_t kind)
{
    if (!object || kind < 0 || kind >= int32_t(kColDefence.size()))
        return 0.0f;
    // The bonus lowers the defence value and counts only with the shield flag: defence 0.8 and
    // bonus 0.25 give 0.8 x 0.75 = 0.6.
    const float bonus = do_squad_hasShieldFlag(object) ? do_obj_getBonusFactor(object, kind) : 0.0f;
    const int32_t armour = typeLong(object->sGroup, kColArmour);
    return typeFloat(armour, kColDefence[size_t(kind)]) * (1.0f - bonus);
}


namespace {

// An object without a weapon reads 0 from every column, so callers need no check of their own.
int32_t weaponLong(const _OBJECT& object, int16_t column, int32_t n = 0)
{
    return object.sWeaponType > 0 ? typeLong(object.sWeaponType, column, n) : 0;
}

// The record the target link names while its slot still holds the linked object (destroyed or not).
_OBJECT* linkedRecord(const _OBJECT& object)
{
    if (object.targetObject.sObjNr < 0)
        return nullptr;
    _OBJECT* target = objectWorld().mainObject(object.targetObject.sObjNr);
    // A slot can be taken over by another object; comparing the unique id keeps an old link from
    // naming the newcomer.
    return target && target->lUniqueId == object.targetObject.lUniqueId ? target : nullptr;
}

// The key of the target the object's group was ordered at; -1 without extension.
int32_t orderedTargetKey(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext ? ext->lWord124 : -1;
}

// Step 1 of the weapon step: false when the target was dropped as not hostile.
bool checkTarget(_OBJECT* object)
{
    _OBJECT* target = getLinkedObject(object);
    // Having no target is no reason to stop, since the step may still scan for one.
    if (!target)
        return true;
    const int32_t party = weaponLong(*object, kColByDisguise) != 0 ? target->sDisguiseParty : target->sParty;
    // A target that is not hostile is kept when it is the one the group was ordered to attack.
    if (!isPartyHostile(object->sParty, party) && target->sOpsId != orderedTargetKey(object)) {
        dropLinkedObject(object);
        return false;
    }
    // Here only the link goes and the step carries on, so a new target can be found in the same
    // tick.
    if (target->lObjAttribs3 & kAttr3DropTarget)
        dropLinkedObject(object);
    return true;
}

// The wanted speed counts too: an object about to start is no longer standing, and one still
// braking is not standing yet.
bool standing(const _OBJECT& object)
{
    return object.fSpeed == 0.0f && object.fWantedSpeed == 0.0f;
}

// A single member that is not ready holds back the whole squad.
bool everyMemberReady(_OBJECT* object)
{
    for (_OBJECT* member : squadMembersOrSelf(object))
        if (!(member->lObjAttribs4 & kAttr4WeaponReady))
            return false;
    return true;
}

// Step 5: whether column 421 lets the object fire now; drops the link while it moves where the
// column forbids that.
bool firePermission(_OBJECT* object)
{
    switch (weaponLong(*object, kColMovingFire)) {
    case 0:
        return true;
    case 1:
        if (standing(*object))
            return true;
        dropLinkedObject(object);
        return false;
    case 2:
        if (!standing(*object)) {
            dropLinkedObject(object);
            return false;
        }
        // Waiting for the others keeps the link; only movement drops it.
        return everyMemberReady(object);
    default:
        return false;
    }
}

// The index of the object in its squad's member list; -1 outside a squad of two or more.
int32_t squadMemberIndex(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list || squadBlockGetSize(object) < 2)
        return -1;
    int32_t index = 0;
    int32_t found = -1;
    forEachObjectPtr(list, [&](_OBJECT* member) {
        if (member == object)
            found = index;
        ++index;
        return 0;
    });
    return found;
}

// Tests and clears in one go, so call it only when a true result will really lead to a shot.
bool takeLoaded(_OBJECT* object)
{
    if (!(object->lObjAttribs2 & kAttr2WeaponLoaded))
        return false;
    object->lObjAttribs2 &= ~kAttr2WeaponLoaded;
    return true;
}

// Steps 5 to 7 of fire when loaded: the first shot of a salvo when loaded, the further ones
// I ms apart.
bool fireOrContinueSalvo(_OBJECT* object, bool fire)
{
    // The order matters: with fire false the load is not touched and stays for a later call.
    if (fire && takeLoaded(object)) {
        object->sBurstShotIndex = 1;
        return true;
    }
    const int32_t shots = weaponLong(*object, kColReloadValues, 2);
    const int32_t interval = weaponLong(*object, kColReloadValues, 3);
    if (shots > 1 && object->sBurstShotIndex > 0 && interval > 0) {
        object->lBurstAccumulator += getGameTimeElapsed();
        if (object->lBurstAccumulator >= interval) {
            // The remainder carries over, so uneven ticks do not slow the salvo: 130 ms at an
            // interval of 100 leaves 30. Each call gives at most one shot, however long the tick
            // was.
            object->lBurstAccumulator %= interval;
            // The index returns to 0 with the last shot, and 0 ends the salvo. With 3 shots the
            // first sets 1, the second 2 and the third (2 + 1) % 3 = 0.
            object->sBurstShotIndex = int16_t((object->sBurstShotIndex + 1) % shots);
            return true;
        }
    }
    return false;
}

bool weaponUsable(const _OBJECT& object)
{
    return (object.lObjAttribs4 & kAttr4WeaponReady) && !(object.lObjAttribs4 & kAttr4WeaponBlocked) &&
           object.sWeaponType > 0;
}

}  // namespace

// Spreads a squad's shots over the reload period by giving each member its own moment in it.
// Inside a squad the loaded bit is neither read nor cleared here.
bool do_obj_inStaggerWindow(_OBJECT* object, int32_t prev)
{
    if (!object || object->sWeaponType <= 0)
        return false;
    const int32_t period = weaponLong(*object, kColReloadValues, 1);
    const int32_t index = squadMemberIndex(object);
    // Alone, or with no reload period to divide (an item-database value of 0): the loaded bit fires.
    if (index < 0 || period <= 0)
        return takeLoaded(object);
    const int32_t now = getGameTime();
    const auto offset = int16_t(index * (period / kStaggerParts));
    // Start of the current period plus the member's offset. With period 2000, index 3 and now 4310
    // the offset is 3 x 100 = 300 and the moment is 4000 + 300 = 4300.
    const int64_t window = int64_t(now) - int64_t(now % period) + offset;
    // The moment must lie after prev and no later than now, so two ticks that follow on each other
    // cannot both claim it. A prev of 4290 and a now of 4310 take in 4300.
    return int64_t(prev) + 1 <= window && window <= int64_t(now);
}

bool do_obj_isLoadedForShot(_OBJECT* object)
{
    if (!object)
        return false;
    // This bit skips the squad's stagger and lets the member fire on its own load.
    if (object->lObjAttribs3 & kAttr3FireWhenLoaded)
        return takeLoaded(object);
    return do_obj_inStaggerWindow(object, getGameTimeBefore());
}

bool do_obj_fireTargeted(_OBJECT* object)
{
    if (!object)
        return false;
    // A shot that left since the last call is counted first.
    if (object->cShotFired != 0) {
        ++object->sShotsFired;
        object->cShotFired = 0;
    }
    // Holding fire gives up the target as well as the aim, so a new link is needed before it can
    // fire again.
    if (object->lObjAttribs3 & kAttr3HoldFire) {
        object->lObjAttribs3 &= ~kAttr3AimAtTarget;
        dropLinkedObject(object);
        return false;
    }
    if (object->targetObject.sObjNr == -1) {
        object->lObjAttribs3 &= ~kAttr3AimAtTarget;
        return false;
    }
    if (!keepsLinkedTarget(object))
        return false;
    _OBJECT* target = getLinkedObject(object);
    if (!target)
        return false;
    // keepsLinkedTarget's attack check left the aim point on the target's nearest point.
    object->lObjAttribs3 |= kAttr3AimAtTarget;
    return fireAtTargetStep(object, target, getGameTimeElapsed());
}

bool do_obj_fireWhenLoaded(_OBJECT* object)
{
    if (!object || !weaponUsable(*object))
        return false;
    bool fire = false;
    if (object->lObjAttribs2 & kAttr2WeaponLoaded) {
        // A single-shot request needs no target; without it the shot depends on what the scan has
        // linked.
        if (object->lObjAttribs2 & kAttr2FireOnce) {
            fire = true;
        } else {
            scanForTargets(object, getGameTimeElapsed());
            if (_OBJECT* linked = getLinkedObject(object)) {
                const _OBJEXT* ext = objExtOf(object);
                _OBJECT* preferred = ext ? objExtGetPreferredTarget(ext) : nullptr;
                // A preferred target outranks the preferred type: any other link is dropped, even
                // one of the right type.
                if (preferred) {
                    if (linked == preferred)
                        fire = true;
                    else
                        dropLinkedObject(object);
                } else {
                    // Without an extension, or with a preferred type of 0, nothing is fired at.
                    fire = ext && ext->sPreferredTargetType != 0 && ext->sPreferredTargetType == linked->sGroup;
                }
            }
        }
    } else if (_OBJECT* target = linkedRecord(*object)) {
        if (target->bDestroyed || !canAttack(object, target))
            dropLinkedObject(object);
    }
    // The request lasts for one call, used or not: one that arrives before the weapon is loaded
    // lapses. An unusable weapon returns earlier and keeps it.
    object->lObjAttribs2 &= ~kAttr2FireOnce;
    return fireOrContinueSalvo(object, fire);
}

bool do_obj_fireOnRequest(_OBJECT* object)
{
    if (!object || !weaponUsable(*object))
        return false;
    // The request fires whether or not the loaded bit is set, and clears both so that the load
    // cannot serve a second shot.
    if (object->lObjAttribs2 & kAttr2FireOnce) {
        object->lObjAttribs2 &= ~(kAttr2FireOnce | kAttr2WeaponLoaded);
        object->sBurstShotIndex = 1;
        return true;
    }
    return fireOrContinueSalvo(object, false);
}

// Only aims: every path returns false, so this function asks for no shot itself.
bool do_obj_aimGroundTarget(_OBJECT* object)
{
    if (!object)
        return false;
    if ((object->lObjAttribs3 & kAttr3HoldFire) ||
        (weaponLong(*object, kColLeaderScans) != 0 && !do_squad_isLeaderFree(object))) {
        object->lObjAttribs3 &= ~kAttr3AimAtTarget;
        return false;
    }
    // In range it picks an aim point within the radius and aims (bit 16); the aim step turns to it.
    if (!do_obj_aimAtGroundTarget(object))
        object->lObjAttribs3 &= ~kAttr3AimAtTarget;
    return false;
}

bool do_obj_weaponStep(_OBJECT* object)
{
    if (!object)
        return false;
    if (!checkTarget(object))
        return false;
    // While moving without a target the weapon turns back to the drive direction; an object at
    // rest keeps its last aim.
    if (weaponLong(*object, kColFixedAim) != kFixedAim && !(object->lObjAttribs3 & kAttr3AimAtTarget) &&
        object->fSpeed > 0.0f)
        do_obj_setAimDirectionWanted(object, object->sDriveDirectionWanted, true);
    if (object->sWeaponType <= 0)
        return false;
    const int32_t elapsed = getGameTimeElapsed();
    // Runs ahead of the mode and permission tests, so reloading goes on even in a tick that may
    // not fire.
    reloadWeaponStep(object, elapsed);
    const int32_t mode = typeLong(object->sWeaponType, kColFireMode);
    // Modes 3 and 5 must not reach firePermission, because it can drop the target link as a side
    // effect.
    const bool permission = mode != 3 && mode != 5 && firePermission(object);
    switch (mode) {
    case 0:
    case 1:
    case 6:
        if (!permission)
            return false;
        scanForTargets(object, elapsed);
        return do_obj_fireTargeted(object);
    case 2:
        // Without permission the call is skipped altogether, so a waiting request and a salvo
        // under way both stay as they are.
        return permission && do_obj_fireWhenLoaded(object);
    case 4:
        if (permission)
            do_obj_aimGroundTarget(object);
        return false;
    case 5:
        return do_obj_fireOnRequest(object);
    default:
        return false;
    }
}

void do_obj_stopAiming(_OBJECT* object)
{
    if (!object || !(object->lObjAttribs3 & (kAttr3AimAtTarget | kAttr3AimOnTarget)))
        return;
    // Raised before the bits and the link are cleared. With neither bit set the function has
    // already returned and the link stays.
    if (object->lObjAttribs3 & kAttr3AimOnTarget)
        do_event_fire(object, kEventAimLost, false);
    object->lObjAttribs3 &= ~(kAttr3AimAtTarget | kAttr3AimOnTarget);
    dropLinkedObject(object);
}

bool do_obj_parentHasFlag(const _OBJECT* object)
{
    _OBJECT* parent = object ? getRefObjectLive(object->parentRef) : nullptr;
    if (!parent)
        return false;
    const _OBJEXT* ext = objExtOf(parent);
    // Either source is enough: the flag in the parent's extension or the bit in its own
    // attributes.
    return (ext && (ext->lFlags & kObjExtParentFlag)) || (parent->lObjAttribs4 & kAttr4ParentGrants);
}

// Compares the direction from the weapon point to the aim point with the current aim. The
// on-target bit holds the last answer, so each event comes once per change and not on every tick.
void do_obj_updateAimEvents(_OBJECT* object)
{
    if (!object)
        return;
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(*object, wx, wy);
    const int32_t d = CDirection32::vectorToDir32u(object->fAim[0] - wx, object->fAim[1] - wy);
    const bool aiming = object->lObjAttribs3 & kAttr3AimAtTarget;
    if (object->lObjAttribs3 & kAttr3AimOnTarget) {
        // Losing the target counts as losing the aim, even when the direction still matches.
        if (!aiming || d != object->sAimDirection) {
            object->lObjAttribs3 &= ~kAttr3AimOnTarget;
            do_event_fire(object, kEventAimLost, false);
        }
    } else if (aiming && d == object->sAimDirection) {
        object->lObjAttribs3 |= kAttr3AimOnTarget;
        do_event_fire(object, kEventAimReached, false);
    }
}

void do_obj_reloadStep(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t elapsed = getGameTimeElapsed();
    const int32_t weapon = object->sWeaponType > 0 ? object->sWeaponType : 0;
    const int32_t idle = typeLong(weapon, kColReloadValues, 3);
    const int32_t before = object->lSinceLastShot;
    // Added in 64 bits and capped, since an object that does not shoot for very long would
    // otherwise overflow the counter.
    object->lSinceLastShot = int32_t(std::min<int64_t>(int64_t(before) + elapsed, INT32_MAX));
    if (idle == 0)
        return;
    // The fifth value is optional, so the count is checked before it is read; a missing or zero
    // value falls back to twice value 3.
    const bool second = g_itemDb.getCount(int16_t(weapon), kColReloadValues) >= 5 &&
                        typeLong(weapon, kColReloadValues, 4) != 0;
    const int32_t ready = second ? typeLong(weapon, kColReloadValues, 4) : 2 * idle;
    // True only in the tick that crosses the limit. With value 3 at 500 the limit is 1000: going
    // from 980 to 1020 raises the event, and the next call starts at 1020 and does not.
    if (before < ready && object->lSinceLastShot >= ready)
        do_event_fire(object, kEventWeaponIdle, false);
}

}  // namespace zq
