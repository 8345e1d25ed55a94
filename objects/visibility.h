#pragma once
// Party visibility of objects. Until the fog of war lands an object is seen by its own party only.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Updates what the party sees of the object.
void updateObjectVisibility(_OBJECT* object, int32_t party);

}  // namespace zq
