#pragma once
// Weapon figures of types. Until the firing code lands no class has a weapon.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Whether the type's class carries a weapon.
bool do_type_getClassWeapon(int32_t type);
// The object's defence factor against damage kind 0..3: the kind's column of its type's armour
// row, lessened by the squad's shield bonus; 0 for other kinds.
float do_type_getFloatB(const _OBJECT* object, int32_t kind);

}  // namespace zq
