#pragma once
// Values the host mirrors to its clients and nothing else reads yet: the abilities word, a squad's
// ground target and ground line (record views kept on the members until the extension record holds
// them), and the accessors of the record's aim-height difference and a guided shot's target
// relative to its position.

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

inline constexpr size_t kAbilitiesWord = 62;        // i16
inline constexpr size_t kGroundTargetView = 248;    // 3 x i16: x, y, radius (0: none)
inline constexpr size_t kGroundLineView = 254;      // 3 x i16: x, y, third value

// x, y and the radius (ground target) or the third value (ground line).
using GroundPoint = std::array<int16_t, 3>;

inline int16_t objectAbilities(const _OBJECT& o) { return readRecordView<int16_t>(o, kAbilitiesWord); }
inline void setObjectAbilities(_OBJECT& o, int16_t v) { writeRecordView(o, kAbilitiesWord, v); }
inline float aimHeightDifference(const _OBJECT& o) { return o.fAimHeightDifference; }
inline void setAimHeightDifference(_OBJECT& o, float v) { o.fAimHeightDifference = v; }
inline int16_t weaponTargetDX(const _OBJECT& o) { return o.sWeaponTargetDX; }
inline int16_t weaponTargetDY(const _OBJECT& o) { return o.sWeaponTargetDY; }
inline void setWeaponTargetOffset(_OBJECT& o, int16_t dx, int16_t dy)
{
    o.sWeaponTargetDX = dx;
    o.sWeaponTargetDY = dy;
}
inline GroundPoint groundTargetOf(const _OBJECT& o) { return readRecordView<GroundPoint>(o, kGroundTargetView); }
inline GroundPoint groundLineOf(const _OBJECT& o) { return readRecordView<GroundPoint>(o, kGroundLineView); }

}  // namespace zq
