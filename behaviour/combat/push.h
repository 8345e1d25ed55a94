#pragma once
// The push (knock-back) an impulse gives an object whose type enables it (column 91): a random
// share of the impulse becomes the push velocity, shortened where its path would cross a blocking
// cell of the level, mirrored on the host, and optionally turns the object to face the push.

#include "objects/records/object.h"

namespace zq {

inline constexpr int32_t kColPush = 91;

void do_obj_push(_OBJECT* object, float impulseX, float impulseY, float strength);

}  // namespace zq
