#pragma once
// Weapon figures of types. Until the firing code lands no class has a weapon.

#include <cstdint>

namespace zq {

// Whether the type's class carries a weapon.
bool do_type_getClassWeapon(int32_t type);

}  // namespace zq
