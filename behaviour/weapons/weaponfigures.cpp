// Weapon figures of weapon rows.
#include "behaviour/weapons/weaponfigures.h"

namespace zq {

float do_weapon_getValue(int32_t /*kind*/, int32_t /*weaponRow*/) { return 0.0f; }

}  // namespace zq
