#pragma once
// Collision avoidance of moving units. Until it lands no unit avoids another.

#include "objects/records/object.h"

namespace zq {

// One avoidance step of the unit update.
void do_obj_avoidCollisions(_OBJECT* object);

}  // namespace zq
