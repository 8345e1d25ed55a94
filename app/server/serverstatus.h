#pragma once
// The dedicated server's status lines: frames per second, the objects in the processing list and
// in the second object list that are not being deleted, and the waiting route requests. The
// server's console (the terminal) shows them.

#include "zqgen_lib/text/string.h"

#include <cstdint>

namespace zq {

_string FormatServerStatus(int32_t framesPerSecond, int32_t objects, int32_t secondListObjects,
                           int32_t routeRequests);

}  // namespace zq
