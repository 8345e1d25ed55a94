#pragma once
// The release of a produced unit: it leaves its building towards the building's rally point (or
// its rally target's), takes its key back and joins a waiting unit of the same stance.

#include "objects/records/object.h"

namespace zq {

// Event fired on a building whose unit went to a selectable rally target.
inline constexpr int32_t kEventUnitSentToRallyTarget = 481;
// The move flags of the unit's first move (store the last position, keep the squad, no band).
inline constexpr uint32_t kReleaseMoveFlags = 112;

// Sends the unit out of the building: false (nothing changed) unless the unit takes orders, has
// no path in progress and no route request outstanding; else true.
bool releaseProducedUnit(_OBJECT* building, _OBJECT* unit);

}  // namespace zq
