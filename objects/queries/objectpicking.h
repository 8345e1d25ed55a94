#pragma once
// Picking the object under a map point. Until the area queries are built nothing is picked.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

_OBJECT* pickObjectAt(int32_t x, int32_t y);

}  // namespace zq
