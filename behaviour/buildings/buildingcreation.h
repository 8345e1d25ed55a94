#pragma once
// Creating a building that a command list asks for (GROUPCMD_SETBUILDING): its complex is built.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Builds the complex named by text1 in the variant text2 for the building type at (x, y) for the
// party (CGroupCmdUtils::buildComplex, tested against the ground) and answers the first object of
// the type it created; null when the complex cannot be built there or creates no such object.
_OBJECT* do_obj_createBuilding(int32_t type, int32_t x, int32_t y, int16_t party, const char* text1,
                               const char* text2);

}  // namespace zq
