// Merging two idle squads: the object's squad joins the other's as the squads' join check allows.
#include "commands/orders/groupcmdutils.h"

namespace zq {

_OBJECT* CGroupCmdUtils::mergeSquads(_OBJECT* object, _OBJECT* other)
{
    if (!object || !other || object == other)
        return object;
    // The whole squad joins, or as many members as the other squad has room for; the first member
    // left behind carries on (the object when all went).
    return joinSquad(object, other);
}

}  // namespace zq
