// Killing an object (first form: flags and the kill message) and removing a building's tiles.
#include "behaviour/objectkill.h"

#include "behaviour/controlsequences.h"
#include "behaviour/tganimstates.h"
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

void do_obj_deleteTileGroup(_OBJECT* object)
{
    if (!object)
        return;
    do_obj_getControlPoint("c_delete", object, object->sGroup, 0);
    for (int32_t channel = 0; channel < 3; ++channel)
        do_tg_removeChannelFrame(object, false, channel);
    writeHostObjectMessage(*object, NetMsg<NETMSG_DELETEALLTILES>{});
}

}  // namespace zq
