#pragma once
// Object-record views of values the host mirrors to its clients and nothing else reads yet: the
// abilities word, the aim-height difference and a guided shot's target relative to its position.

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

inline constexpr size_t kAbilitiesWord = 62;        // i16
inline constexpr size_t kAimHeightDifference = 176; // f32
inline constexpr size_t kWeaponTargetDX = 420;      // i16
inline constexpr size_t kWeaponTargetDY = 422;      // i16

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

}  // namespace zq
