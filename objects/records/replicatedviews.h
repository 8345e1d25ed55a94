#pragma once
// Values the host mirrors to its clients and nothing else reads yet: the abilities word, the
// aim-height difference and a guided shot's target relative to its position.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline int16_t objectAbilities(const _OBJECT& o) { return o.sAbilities; }
inline void setObjectAbilities(_OBJECT& o, int16_t v) { o.sAbilities = v; }
inline float aimHeightDifference(const _OBJECT& o) { return o.fAimHeightDifference; }
inline void setAimHeightDifference(_OBJECT& o, float v) { o.fAimHeightDifference = v; }
inline int16_t weaponTargetDX(const _OBJECT& o) { return o.sWeaponTargetDX; }
inline int16_t weaponTargetDY(const _OBJECT& o) { return o.sWeaponTargetDY; }
inline void setWeaponTargetOffset(_OBJECT& o, int16_t dx, int16_t dy)
{
    o.sWeaponTargetDX = dx;
    o.sWeaponTargetDY = dy;
}

}  // namespace zq
