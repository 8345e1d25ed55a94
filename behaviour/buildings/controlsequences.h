#pragma once
// Named control sequences of a building's tile group ("c_insert", "c_killbaseground", ...), run at
// the building's place. First form: no sequence runs, the result is 0.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

int32_t do_obj_getControlPoint(const char* name, _OBJECT* object, int16_t typeEntry, int16_t groupIndex);

}  // namespace zq
