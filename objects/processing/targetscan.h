#pragma once
// Target scan and weapon readiness of armed objects: the scan that every 1500 ms looks for a new
// target and links it, the test whether the linked target may be kept, the step that says when a
// shot leaves (aim on target, loaded, salvo timing) and the reload that loads the weapon.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kScanPeriod = 1500;
inline constexpr int32_t kScanDelayAfterDrop = 5000;
inline constexpr int32_t kFullSearchEvery = 4;
inline constexpr int32_t kNoOrderedTargetKey = 2147483647;
inline constexpr int32_t kEventWeaponLoaded = 345;

// Weapon columns of the scan.
inline constexpr int16_t kColKeepSalvo = 338;
inline constexpr int16_t kColLeaderScans = 433;
inline constexpr int16_t kColKeepPreferred = 454;
inline constexpr int16_t kColPreferOrdered = 537;

// True when the scan linked a (new) target. elapsed: the tick's elapsed ms.
bool scanForTargets(_OBJECT* object, int32_t elapsed);
// True when the linked target may be kept (or there is none); drops it otherwise.
bool keepsLinkedTarget(_OBJECT* object);
// True when a shot at the target leaves now.
bool fireAtTargetStep(_OBJECT* object, _OBJECT* target, int32_t elapsed);
// Loads the weapon once its reload interval has passed (event 345) and resets the shot state: the
// spread index steps on by 23 (modulo 100) and the four shot offsets return to 0.
void reloadWeaponStep(_OBJECT* object, int32_t elapsed);
// The target of the shot the firing code creates next (null when none or gone).
_OBJECT* rememberedTarget(const _OBJECT* object);

}  // namespace zq
