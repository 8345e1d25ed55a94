#pragma once
// The squad steps that orders are built on, in their least form until squads, formations and
// group orders land: whether a squad moves in formation, stopping a squad and joining a group
// movement already under way.

#include "behaviour/squads.h"
#include "objects/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kEventSquadStopped = 354;

// Stops the object or every member of its squad at once: event 354 on each, their paths dropped,
// and the shared command list emptied.
void do_obj_stopSquad(_OBJECT* object);
// Merges the point into a group movement already under way; true when it did (the caller then
// appends nothing). The least form never merges.
bool do_group_orderMoveTo(int32_t x, int32_t y, _OBJECT* object);

}  // namespace zq
