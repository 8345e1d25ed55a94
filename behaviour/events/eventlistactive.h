#pragma once
// Whether an event list's effects are in effect on an object, so that callers fire an "on" or an
// "off" event only when the state really changes.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// True when a line of the list in the column of the object's type is in effect: its animation
// state is the current one (actions 1 and 16), its effect runs (2), its looped sound plays (4),
// its emitter (6) or particle emitter (27) runs. False without object, row or cell.
bool do_event_isListActive(const _OBJECT* object, int32_t column);

}  // namespace zq
