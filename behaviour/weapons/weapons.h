#pragma once
// Weapon figures of types. Until the firing code lands no class has a weapon.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Whether the type's class carries a weapon.
bool do_type_getClassWeapon(int32_t type);
// Whether a weapon of the weapon type can attack the target: the weapon's class (column 98) is 2,
// a weapon with column 474 needs a target that passes the armour test, and column 469 says whom it
// reaches (0 ground, 1 flying, 2 any, 3 types with column 96 and the build bot in mode 1).
bool do_type_getClassWeapon(int32_t weaponType, const _OBJECT* target);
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
