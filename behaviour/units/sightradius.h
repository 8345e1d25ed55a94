#pragma once
// How far an object sees: the radius of its fog reveal, which the object store's reveal asks.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Mode 0: column 22. Mode 1 and up: column 150 value 0 when set and either not tied to the
// network (value 2 is not 1) or the object is in its party's main network; else column 22.
int16_t do_obj_getSightRadius(const _OBJECT* object);

}  // namespace zq
