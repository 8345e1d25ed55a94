#pragma once
// The fog reveal of an object for a party, called by the fog ring. Until placed objects bring
// sight radii, modes and facing offsets, an object opens the radius of its type's column 22 at
// its map point, with hold count 10, on its own party's map.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// False when the object is flagged for removal or inactive; true otherwise.
bool revealObjectSight(int32_t party, _OBJECT* object);

}  // namespace zq
