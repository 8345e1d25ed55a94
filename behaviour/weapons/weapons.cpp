// Weapon figures of types (no class weapon yet).
#include "behaviour/weapons/weapons.h"

#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/records/typeprops.h"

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

// Class-2 objects fly by their height alone; others need the wanted height too.
bool isFlying(const _OBJECT& object)
{
    if (typeLong(object.sGroup, kColClassWord) == kWeaponClass)
        return object.sHeight >= kFlyingHeight;
    return object.sHeight >= kFlyingHeight && object.sHeightWanted >= kFlyingHeight;
}

}  // namespace

bool do_type_getClassWeapon(int32_t)
{
    return false;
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

bool do_obj_weaponStep(_OBJECT*)
{
    return false;
}

void do_obj_fireShot(_OBJECT*) {}

void do_obj_updateAimEvents(_OBJECT*) {}

void do_obj_reloadStep(_OBJECT*) {}

}  // namespace zq
