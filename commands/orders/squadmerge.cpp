// The least squad merge: the other squad's members join the object's group and its command list.
#include "commands/orders/groupcmdutils.h"

#include "objects/orders/cmdgroups.h"

namespace zq {

_OBJECT* CGroupCmdUtils::mergeSquads(_OBJECT* object, _OBJECT* other)
{
    if (!object || !other || object == other)
        return object;
    appendToCmdGroup(other, object, true, true, true);
    return object;
}

}  // namespace zq
