#pragma once
// The Process routine of tile objects (types whose column 115 is 1). Until the special object
// types land it does nothing.

#include "objects/records/object.h"

namespace zq {

void ProcessTileObject(_OBJECT* object);

}  // namespace zq
