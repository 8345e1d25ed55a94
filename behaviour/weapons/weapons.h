#pragma once
// Weapon figures of types and the weapon step of the unit update. Until the firing code lands the
// weapon step scans, keeps and aims at targets and says when a shot would leave; no shot leaves.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Whether the type is a weapon: its class (column 98) is 2.
bool do_type_getClassWeapon(int32_t type);
// Whether a weapon of the weapon type can attack the target: the weapon's class (column 98) is 2,
// a weapon with column 474 needs a target that passes the armour test, and column 469 says whom it
// reaches (0 ground, 1 flying, 2 any, 3 types with column 96 and the build bot in mode 1).
bool do_type_getClassWeapon(int32_t weaponType, const _OBJECT* target);
// The object's defence factor against damage kind 0..3: the kind's column of its type's armour
// row, lessened by the squad's shield bonus; 0 for other kinds.
float do_type_getFloatB(const _OBJECT* object, int32_t kind);
// The weapon step of the unit update: whether the object fires now. Reloads, then by fire mode
// (column 327): 0, 1 and 6 with permission (column 421) scan for targets, keep and aim at the
// linked one and answer the fire-at-target step; 4 aims at the ground target; others never fire.
bool do_obj_weaponStep(_OBJECT* object);
// Targeted fire: the linked target, while it may be kept, becomes the aim point.
bool do_obj_fireTargeted(_OBJECT* object);
// The loaded test of a shot about to leave: consumes lObjAttribs2 bit 13.
bool do_obj_isLoadedForShot(_OBJECT* object);
// Fires the current weapon (nothing until firing lands).
void do_obj_fireShot(_OBJECT* object);
// The aim events 381 and 382 of the unit update (nothing until firing lands).
void do_obj_updateAimEvents(_OBJECT* object);
// The reload step of the unit update (nothing until firing lands).
void do_obj_reloadStep(_OBJECT* object);

}  // namespace zq
