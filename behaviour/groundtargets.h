#pragma once
// The ground target of a squad: an area its weapons fire into. Least form until ground targets
// land: setting one stores nothing.

#include "objects/object.h"

#include <cstdint>

namespace zq {

void do_obj_setGroundTarget(int32_t radius, _OBJECT* object, int32_t x, int32_t y, bool force);

}  // namespace zq
