#pragma once
// The impact of a shot: its event, direct and splash damage and the effects of its warhead.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The impact at the 3-D point (x, y3 = 2 x map y, height z); hitTarget when the shot reached its
// target, hitGround when it met the ground.
void objectImpact(_OBJECT* shot, int32_t x, int32_t y3, int32_t z, bool hitTarget, bool hitGround);
// Deals the shot's damage to the target (or the shot's order target when target is null); the
// damage dealt goes to damageOut. True when the target was destroyed.
bool hitTargetObject(_OBJECT* shot, int16_t* damageOut, int32_t x, int32_t y, _OBJECT* target,
                     bool splash);

}  // namespace zq
