#pragma once
// Splash damage of a shot: the hostile objects around its map point take the shot's damage scaled
// by distance bands, unless raised ground stands between them and the impact.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Shot type columns of the impact.
inline constexpr int32_t kColSplash = 131;       // value 0 radius (integer), value 1 damage factor
inline constexpr int32_t kColWeaponKind = 138;   // 1: splash damage is dealt
// Settings row 524: the factors of the three distance bands of splash damage.
inline constexpr int32_t kColSplashBands = 575;
inline constexpr float kSplashBand1 = 0.33f;
inline constexpr float kSplashBand2 = 0.66f;

// The shot type's splash radius; 0 switches splash damage off.
int32_t do_shot_getSplashRadius(const _OBJECT* shot);
// The factor of the band that the distance falls in: settings column 575 value 0 up to 0.33 of
// the radius, value 1 up to 0.66, else value 2; 0 for a radius of 0 or less.
float do_shot_splashBandFactor(float distance, int32_t radius);
// Splash damage around the shot's map point, sparing the excluded object (null: none).
void do_shot_splashDamage(_OBJECT* shot, const _OBJECT* excluded);

}  // namespace zq
