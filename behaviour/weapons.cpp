// Weapon figures of types (no class weapon yet).
#include "behaviour/weapons.h"

#include "behaviour/objectflags.h"
#include "objects/typeprops.h"

#include <array>

namespace zq {

namespace {

constexpr int32_t kColArmour = 144;
// Indexed by damage kind; kind 3 sits apart in column 525, so the columns can't be computed from
// the kind.
constexpr std::array<int32_t, 4> kColDefence = {145, 146, 147, 525};

}  // namespace

bool do_type_getClassWeapon(int32_t)
{
    return false;
}

float do_type_getFloatB(const _OBJECT* object, int32_t kind)
{
    if (!object || kind < 0 || kind >= int32_t(kColDefence.size()))
        return 0.0f;
    const float bonus = do_squad_hasShieldFlag(object) ? do_obj_getBonusFactor(object, kind) : 0.0f;
    const int32_t armour = typeLong(object->sGroup, kColArmour);
    // The armour value is itself the row that holds the factors. A factor of 0.8 with a bonus of
    // 0.25 gives 0.6; without the shield flag it stays 0.8.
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
