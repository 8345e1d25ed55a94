#pragma once
// The push (knock-back) an impulse gives an object whose type enables it (column 91): a random
// share of the impulse becomes the push velocity, shortened where its path would cross a blocking
// cell of the level, mirrored on the host, and optionally turns the object to face the push. Each
// tick, on the host and on a client alike, the push velocity moves the object and slows down by the
// type's push deceleration until the object rests.

#include "objects/records/object.h"

namespace zq {

inline constexpr int32_t kColPush = 91;

void do_obj_push(_OBJECT* object, float impulseX, float impulseY, float strength);

// One tick of a push (map units per second; the deceleration, column 91 value 1, in units per
// second squared). A living object moves by the push velocity's mean over the step and the velocity
// loses the deceleration's share, reaching 0 at rest. A destroyed object's push joins its movement
// vector at once, which the dead body's drift moves and slows down by the same deceleration. Without
// a deceleration the push is dropped.
void do_obj_stepPush(_OBJECT* object, int32_t elapsedMs);

}  // namespace zq
