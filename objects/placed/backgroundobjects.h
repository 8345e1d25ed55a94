#pragma once
// Background objects: objects of types whose column 115 reads 1, drawn from their type's resource
// behind everything else. Until their drawing lands, setting one up only notes it.

#include "objects/records/object.h"

namespace zq {

// Sets the object up as a background object from its type's resource.
void initBgObject(_OBJECT& object);

}  // namespace zq
