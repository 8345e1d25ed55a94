#pragma once
// The battle estimate of two squads: whether the object's squad is expected to win against the
// other's, from a short battle simulation (steps of 5000 ms; ties count as won).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

bool do_squad_estimateBattle(_OBJECT* object, _OBJECT* other);

}  // namespace zq
