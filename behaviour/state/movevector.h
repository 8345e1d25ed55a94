#pragma once
// The client's setter of an object's movement vector.

#include "objects/records/object.h"

namespace zq {

// The object's movement vector becomes (x, y); nothing for a null object.
void do_obj_setMoveVector(_OBJECT* object, float x, float y);

}  // namespace zq
