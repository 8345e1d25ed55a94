// Killing an object (first form: flags and the kill message).
#include "behaviour/objectkill.h"

#include "objects/groupmessages.h"

namespace zq {

void do_obj_kill(_OBJECT* object, int32_t silent)
{
    if (!object || object->bDestroyed)
        return;
    writeHostObjectMessage(*object, NetMsg<NETMSG_KILLOBJECT>{uint8_t(silent != 0)});
    object->bDestroyed = 1;
    object->bDeleted = 1;
}

}  // namespace zq
