#pragma once
// Read-only questions about a unit type in one of its two operating modes: its weapon, the
// abilities the type info panel shows as icons, and the scripts' normal-weapon test.

#include "behaviour/units/sightradius.h"
#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kIconAbility57 = 57;
inline constexpr int32_t kIconAbility55 = 55;
inline constexpr int32_t kIconAbility58 = 58;
inline constexpr int32_t kIconAbility62 = 62;
inline constexpr int32_t kIconAbility63 = 63;

// Mode 0: column 3, mode 1: column 153 (0 none); any other mode has none.
int32_t do_type_getWeapon(int32_t type, int32_t mode);
// The weapon of the object's type in its operating mode.
int32_t do_obj_getWeapon(const _OBJECT* object);

bool do_type_hasWeaponAbility57(int32_t type, int32_t mode);
bool do_type_hasWeaponAbility55(int32_t type, int32_t mode);
bool do_type_hasWeaponAbility58(int32_t type, int32_t mode);
bool do_type_hasAbility62(int32_t type, int32_t mode);
bool do_type_hasWeaponAbility63(int32_t type, int32_t mode);
// The icon codes of the tests that hold, in the panel's order 57, 55, 58, 62, 63.
std::vector<int32_t> do_type_getAbilityIcons(int32_t type, int32_t mode);

// The normal-weapon test of the scripts and the battle simulation (fixed lists per mode).
bool do_type_isNormalWeaponMode(int32_t type, int32_t mode);

}  // namespace zq
