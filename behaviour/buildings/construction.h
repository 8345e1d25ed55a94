#pragma once
// What the tile-group animation asks of building construction: the object's current build status
// (its build points received) and its full build amount (its build time in ms for its party, at
// least 1).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

int32_t do_obj_getBuildStatus(const _OBJECT* object);
int32_t do_obj_getFullBuildAmount(const _OBJECT* object);

}  // namespace zq
