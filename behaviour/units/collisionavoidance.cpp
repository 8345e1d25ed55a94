// Collision avoidance (first form: no avoidance).
#include "behaviour/units/collisionavoidance.h"

namespace zq {

void do_obj_avoidCollisions(_OBJECT*) {}

}  // namespace zq
