#pragma once
// Background objects: objects of types whose column 115 reads 1 (the tile objects that animate map
// tiles), set up from their type's resource. A client sets them up when the host's world
// announcement names them (NETMSG_INITBGOBJECT).

#include "objects/records/object.h"

namespace zq {

// Sets the object up as a background object: the tile group its type names (column 170) and the
// animation kind and speed of its column 115. Objects of other types are left as they are.
void initBgObject(_OBJECT& object);

}  // namespace zq
