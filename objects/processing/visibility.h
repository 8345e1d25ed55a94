#pragma once
// Party visibility of objects: the visibility byte of each party, from its fog-of-war map.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Sets the object's visibility byte for the party: its own party, a party that sees everything
// and a party without fog map see it; buildings count when a corner of their diamond is
// explored, other objects when their (height-lifted) point is not dark.
void updateObjectVisibility(_OBJECT* object, int32_t party);

}  // namespace zq
