#pragma once
// Weapon figures: damage, rate and area values of weapon rows per second, read by the firing code,
// the shot update and the battle estimate.

#include <cstdint>

namespace zq {

// The weapon row's figure of the kind (0 damage per second, 1 .. 3 the further figures); 0 for a
// row without weapon values.
float do_weapon_getValue(int32_t kind, int32_t weaponRow);

}  // namespace zq
