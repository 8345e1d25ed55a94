#pragma once
// Creating a building that a command list asks for. Least form until building construction
// lands: creation fails.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Creates the building of the type at (x, y) for the party with its two texts (either may be
// null); null when it cannot be created.
_OBJECT* do_obj_createBuilding(int32_t type, int32_t x, int32_t y, int16_t party, const char* text1,
                               const char* text2);

}  // namespace zq
