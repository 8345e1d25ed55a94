#pragma once
// Where a building sends the objects it produces: destination mode 20, a point and an optional
// target. The least form of the group-command builders' setter: it stores the point as given
// (no free-spot search) and tells no peer.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kDestModeDelivery = 20;

void setObjectLong(int32_t y, int32_t x, _OBJECT* factory, const _OBJECT* target);

}  // namespace zq
