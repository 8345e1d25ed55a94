#pragma once
// The stop routine of units that the operating-mode switch runs on every member of a group. The
// movement code that brakes and cuts the path is not part of this build yet: a stop only clears
// the unit's speeds and is counted.

#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

// Halts the unit (the mode switch passes 1, 0, 0).
void do_obj_halt(_OBJECT* object, int32_t mode, int32_t a, int32_t b);

// The objects halted so far, by number; for tests.
std::vector<int32_t>& haltedObjects();

}  // namespace zq
