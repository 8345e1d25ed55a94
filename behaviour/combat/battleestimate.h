#pragma once
// The battle estimate of two squads: whether the object's squad is expected to win against the
// other's. Until the estimate lands no battle is expected to be won.

#include "objects/records/object.h"

namespace zq {

bool do_squad_estimateBattle(_OBJECT* object, _OBJECT* other);

}  // namespace zq
