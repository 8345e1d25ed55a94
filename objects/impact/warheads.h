#pragma once
// The special effects of a shot's warhead at its impact: extra damage to the hit target, an impact
// marker, and the disabling, stunning and attaching warheads on hostile objects around the point.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Shot type columns of the warheads.
inline constexpr int32_t kColDisablingWarhead = 471;  // radius, duration of GPE key 5, of key 6
inline constexpr int32_t kColExtraDamage = 472;
inline constexpr int32_t kColAttachingWarhead = 473;  // radius, strength factor
inline constexpr int32_t kColImpactMarker = 478;
inline constexpr int32_t kColStunningWarhead = 479;   // radius, duration (ms)
// Target type columns: susceptibility classes and the armour row.
inline constexpr int32_t kColSusceptibility467 = 467;
inline constexpr int32_t kColSusceptibility468 = 468;
inline constexpr int32_t kColArmourRow = 144;
// The objects the warheads create.
inline constexpr int16_t kTypeImpactMarker = 679;
inline constexpr int16_t kTypePlasmaEffect = 993;
inline constexpr int16_t kTypePlasmaEffectLarge = 1372;
// A building of at least this complex diamond size takes the large plasma effect.
inline constexpr int32_t kLargePlasmaDiamond = 5;

// The warhead effects of the shot at its map point; target is the hit object or null.
void do_shot_warheadEffects(_OBJECT* shot, _OBJECT* target);

}  // namespace zq
