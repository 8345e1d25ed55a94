// Weapon figures of types and the weapon step of the unit update.
#include "behaviour/weapons/weapons.h"

#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/groundtargets.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/targetscan.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/time/gametime.h"

#include <array>

namespace zq {

namespace {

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
constexpr uint32_t kAttr3HoldFire = 1u << 26;

// Class-2 objects fly by their height alone; others need the wanted height too.
bool isFlying(const _OBJECT& object)
{
    if (typeLong(object.sGroup, kColClassWord) == kWeaponClass)
        return object.sHeight >= kFlyingHeight;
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
    if (typeHas(weaponType, kColArmourChecked) && !do_type_passesArmourTest(target->sGroup))
        return false;
    switch (typeLong(weaponType, kColTargetReach)) {
    case 0:
        return !isFlying(*target);
    case 1:
        return isFlying(*target);
    case 2:
        return true;
    case 3:
        return typeHas(target->sGroup, kColTerrainClass) ||
               (target->sGroup == kTypeBuildBot && target->sOperatingMode == 1);
    default:
        return false;
    }
}

float do_type_getFloatB(const _OBJECT* object, int32_t kind)
{
    if (!object || kind < 0 || kind >= int32_t(kColDefence.size()))
        return 0.0f;
    const float bonus = do_squad_hasShieldFlag(object) ? do_obj_getBonusFactor(object, kind) : 0.0f;
    const int32_t armour = typeLong(object->sGroup, kColArmour);
    return typeFloat(armour, kColDefence[size_t(kind)]) * (1.0f - bonus);
}

bool do_obj_isLoadedForShot(_OBJECT* object)
{
    if (!object || !(object->lObjAttribs2 & kAttr2WeaponLoaded))
        return false;
    object->lObjAttribs2 &= ~kAttr2WeaponLoaded;
    return true;
}

bool do_obj_fireTargeted(_OBJECT* object)
{
    if (!object)
        return false;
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

bool do_obj_weaponStep(_OBJECT* object)
{
    if (!object || object->sWeaponType <= 0)
        return false;
    const int32_t elapsed = getGameTimeElapsed();
    reloadWeaponStep(object, elapsed);
    const int32_t mode = typeLong(object->sWeaponType, kColFireMode);
    bool permission = false;
    switch (typeLong(object->sWeaponType, kColMovingFire)) {
    case 0:
        permission = true;
        break;
    case 1:
        permission = object->fSpeed == 0.0f && object->fWantedSpeed == 0.0f;
        if (!permission)
            dropLinkedObject(object);
        break;
    default:
        break;
    }
    switch (mode) {
    case 0:
    case 1:
    case 2:  // fire when loaded: until that step lands, it scans and fires as the targeted modes do
    case 6:
        if (!permission)
            return false;
        scanForTargets(object, elapsed);
        return do_obj_fireTargeted(object);
    case 4:
        if (permission && !do_obj_aimAtGroundTarget(object))
            object->lObjAttribs3 &= ~kAttr3AimAtTarget;
        return false;
    default:
        return false;
    }
}

void do_obj_fireShot(_OBJECT*) {}

void do_obj_updateAimEvents(_OBJECT*) {}

void do_obj_reloadStep(_OBJECT*) {}

}  // namespace zq
