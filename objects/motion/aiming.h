#pragma once
// Aiming at the target point. Until the aiming checks land, the aim step turns toward the wanted
// aim direction like any other object.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// One aim step toward the target point over elapsed ms.
void turnAimToTarget(_OBJECT& object, int32_t elapsed);

}  // namespace zq
