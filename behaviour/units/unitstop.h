#pragma once
// The stop routine of units that the operating-mode switch runs on every member of a group: the
// unit's current and wanted speeds go to 0 where it stands.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Halts the unit (the mode switch passes 1, 0, 0).
void do_obj_halt(_OBJECT* object, int32_t mode, int32_t a, int32_t b);

}  // namespace zq
