#pragma once
// Weapon figures: damage, rate and area values of weapon rows per second, read by the firing code,
// the shot update and the battle estimate; the defence of armour rows against the damage kinds,
// the short damage text, the range accessors and the altitude class of an object.

#include "objects/records/object.h"

#include <cstdint>
#include <string>

namespace zq {

inline constexpr float kPi = 3.1415926535f;

// The weapon row's figure of the kind, per second: 0 the direct damage (column 128: damage x shots
// per salvo / reload seconds), 1 the splash part of it (x column 131 value 1), 2 the extra damage
// per second (column 478 value 1), 3 the extra damage per salvo (column 473 value 1) per reload
// second. 0 for a row without the values or with a reload of 0.
float do_weapon_getValue(int32_t kind, int32_t weaponRow);
// The weapon's damage kind: column 138 value 0 (0 when missing).
int32_t do_type_getWeaponKind(int32_t row);
// The armour row's defence against damage kind 0..3 (columns 145, 146, 147, 525); 0 for others.
float do_type_getDefence(int32_t armourRow, int32_t kind);
// The factor of a damage kind: 1 -> 2.0, 2 -> 1.5, 3 -> 3.0, others 1.0.
float do_weapon_getKindFactor(int32_t kind);
// The object's defence against the weapon type's damage kind (do_type_getFloatB).
float do_obj_getDefenceAgainst(const _OBJECT* object, int32_t weaponType);
// How well the weapon row works against the target type: the defence of the target's armour for
// the weapon's kind, lessened by column 477 for column-470 weapons against targets without column
// 467, 0 for column-474 weapons against targets failing the armour test, times the kind factor.
float do_type_getWeaponValueB(int32_t targetType, int32_t weaponRow);
// The area damage per second of the weapon row against a squad of the target type (splash of
// column 473 against column-467 targets, the damage field of column 478 against the others).
float do_type_getWeaponAreaValue(int32_t weaponRow, int32_t targetType);
// Direct plus area damage per second of the weapon row against the target type.
float do_weapon_getDamagePerSecond(int32_t weaponRow, int32_t targetType);
// The short damage text of a weapon row, every figure doubled: text1 the damage or "spl %d",
// text2 the extras " (+spl %d, +pla %d, +tox %d)" or empty.
void do_obj_getDamageText(std::string& text1, int32_t weaponRow, std::string& text2);
// Column 129 values 0 and 1, and their integer mean.
int32_t do_type_getRangeMin(int32_t row);
int32_t do_type_getRangeMax(int32_t row);
int32_t do_type_getRangeMean(int32_t row);
// Column 417 value 0 (2: a splash weapon).
int32_t do_type_getSplashKind(int32_t row);
// 2 at or above settings column 416 value 1, -1 above its value 0, else the type's column 415.
int16_t do_obj_getAltitudeClass(const _OBJECT* object);

}  // namespace zq
