// Weapon figures of types (no class weapon yet).
#include "behaviour/weapons.h"

namespace zq {

bool do_type_getClassWeapon(int32_t)
{
    return false;
}

}  // namespace zq
