#pragma once
// Small per-tick steering steps of an object: the client's fold-in of the host's position
// corrections, one turning step of the aim, and one step of the height toward the wanted height.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kEventLanded = 317;
inline constexpr int32_t kEventClimbThreshold = 318;
inline constexpr int32_t kEventDescentThreshold = 319;

// Client only (nothing in single play or on a pure host): a correction above 2 map units is
// applied at once; a smaller one is worked off at 0.3 map units per call.
void applyPositionCorrection(_OBJECT& object);

// One turning step of the aim toward the wanted aim direction, paced by the aim-turn period (the
// drive-turn period when that is -1 or 0); a period of 0 or less never turns.
void turnAimDirection(_OBJECT& object, int32_t elapsed);

// Moves the height toward the wanted height at the type's climb period (column 23, ms per map
// unit; below 1 the height stays), with the landed, climb and descent events on the host path.
void stepObjectHeight(_OBJECT& object, int32_t elapsed);

}  // namespace zq
