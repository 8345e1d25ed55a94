#pragma once
// Object-record views of values the host mirrors to its clients and nothing else reads yet: the
// abilities word, the aim-height difference, a guided shot's target relative to its position and
// a squad's ground target and ground line (kept on the members until the extension record holds
// them).

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

inline constexpr size_t kAbilitiesWord = 62;        // i16
inline constexpr size_t kAimHeightDifference = 176; // f32
inline constexpr size_t kWeaponTargetDX = 420;      // i16
inline constexpr size_t kWeaponTargetDY = 422;      // i16
inline constexpr size_t kGroundTargetView = 248;    // 3 x i16: x, y, radius (0: none)
inline constexpr size_t kGroundLineView = 254;      // 3 x i16: x, y, third value

// x, y and the radius (ground target) or the third value (ground line).
using GroundPoint = std::array<int16_t, 3>;

inline int16_t objectAbilities(const _OBJECT& o) { return readRecordView<int16_t>(o, kAbilitiesWord); }
inline void setObjectAbilities(_OBJECT& o, int16_t v) { writeRecordView(o, kAbilitiesWord, v); }
inline float aimHeightDifference(const _OBJECT& o) { return readRecordView<float>(o, kAimHeightDifference); }
inline void setAimHeightDifference(_OBJECT& o, float v) { writeRecordView(o, kAimHeightDifference, v); }
inline int16_t weaponTargetDX(const _OBJECT& o) { return readRecordView<int16_t>(o, kWeaponTargetDX); }
inline int16_t weaponTargetDY(const _OBJECT& o) { return readRecordView<int16_t>(o, kWeaponTargetDY); }
inline void setWeaponTargetOffset(_OBJECT& o, int16_t dx, int16_t dy)
{
    writeRecordView(o, kWeaponTargetDX, dx);
    writeRecordView(o, kWeaponTargetDY, dy);
}
inline GroundPoint groundTargetOf(const _OBJECT& o) { return readRecordView<GroundPoint>(o, kGroundTargetView); }
inline GroundPoint groundLineOf(const _OBJECT& o) { return readRecordView<GroundPoint>(o, kGroundLineView); }

}  // namespace zq
