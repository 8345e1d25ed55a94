#pragma once
// The impact of a shot: its event, direct and splash damage, the effects of its warhead and the
// visual effects at the impact point.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Shot type columns: the four impact effect groups (count, spread), the target type's impact
// event and the push strength against a destroyed target.
inline constexpr int32_t kColImpactGroup1 = 85;
inline constexpr int32_t kColImpactGroup4 = 86;
inline constexpr int32_t kColImpactRing = 87;
inline constexpr int32_t kColImpactGroup2 = 89;
inline constexpr int32_t kColImpactEvent = 163;
inline constexpr int32_t kColPushStrength = 446;
// Impact events: no damage, the alternative event, and each with damage dealt.
inline constexpr int32_t kEventImpact = 322;
inline constexpr int32_t kEventImpactAlt = 323;
inline constexpr int32_t kEventImpactDamage = 324;
inline constexpr int32_t kEventImpactAltDamage = 325;
// Events of a shielded target and of its shield generator (type 351, column 347 the period).
inline constexpr int32_t kEventShieldHit = 491;
inline constexpr int32_t kEventShieldGenerator = 358;
inline constexpr int16_t kTypeShieldGenerator = 351;
inline constexpr int32_t kColShieldPeriod = 347;
// Effect codes and parameters of the impact groups.
inline constexpr uint16_t kOtaoImpactSpark = 0x8001;
inline constexpr int32_t kImpactSparkParam = 3;
inline constexpr uint16_t kOtaoImpactSmoke = 0x800C;
inline constexpr int32_t kImpactSmokeParam = 0x001E0000;
inline constexpr uint16_t kOtaoImpactRing = 0x800B;
inline constexpr int32_t kImpactRingOuterBit = 0x10000;
inline constexpr uint16_t kOtaoImpactBlast = 0x800A;

// The impact at the 3-D point (x, y3 = 2 x map y, height z); hitTarget when the shot reached its
// target, hitGround when it met the ground. Sets the shot's removal flag.
void objectImpact(_OBJECT* shot, int32_t x, int32_t y3, int32_t z, bool hitTarget, bool hitGround);
// Deals the shot's damage to the target (or the shot's order target when target is null) at the
// point (x, y), or at the shot's map point when x is -1; splash scales it by the distance band.
// The damage dealt goes to damageOut. True when the target was destroyed.
bool hitTargetObject(_OBJECT* shot, int16_t* damageOut, int32_t x, int32_t y, _OBJECT* target,
                     bool splash);
// The blast parameter of effect group 4 for a splash radius: 2000 x 65536 + R / 2.5 x 1.2.
int32_t impactBlastParam(int32_t splashRadius);

}  // namespace zq
