#pragma once
// Target links between objects. Until the link bookkeeping lands, releasing a link forgets it.

#include "objects/object.h"

namespace zq {

// Releases the object's targetObject link.
void releaseTargetLink(_OBJECT* object);

}  // namespace zq
