// Background objects.
#include "objects/placed/backgroundobjects.h"

#include "objects/placed/tileobjects.h"

namespace zq {

void initBgObject(_OBJECT& object)
{
    resolveTileObjectGroup(object);
}

}  // namespace zq
