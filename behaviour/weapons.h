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
// The weapon step of the unit update: whether the object fires now (never until firing lands).
bool do_obj_weaponStep(_OBJECT* object);
// Fires the current weapon (nothing until firing lands).
void do_obj_fireShot(_OBJECT* object);
// The aim events 381 and 382 of the unit update (nothing until firing lands).
void do_obj_updateAimEvents(_OBJECT* object);
// The reload step of the unit update (nothing until firing lands).
void do_obj_reloadStep(_OBJECT* object);

}  // namespace zq
