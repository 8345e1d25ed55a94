#pragma once
// Setting an object's animation state. First form: the state word is recorded; the channels
// that play it come with the animation states themselves.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Sets the animation state (a column of the item database); `hold` marks a state set by event 304.
void do_obj_setAnimState(_OBJECT* object, uint16_t state, bool hold);

}  // namespace zq
