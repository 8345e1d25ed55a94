// Setting an object's preferred target and target group.
#include "behaviour/weapons/preferredtargets.h"

#include "behaviour/events/events.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"

namespace zq {

// Each setter builds one message from the host's object number and unique id, and that same record
// serves as a client's request or, after the local store, as the host's mirror.
void do_obj_setPreferredTargetGroup(int16_t group, _OBJECT* object, bool force)
{
    if (!object)
        return;
    const NetMsg<NETMSG_SETPREFERREDTARGETGROUP> msg{object->sHostObjNr, object->lUniqueId, group};
    if (objectsOnClient() && !force) {
        writeClientRequest(msg);
        return;
    }
    do_event_fire(object, kEventPreferredTargetGroup, false);
    // Without an extension record the group is not stored, yet the event has fired and the message
    // still goes out.
    if (_OBJEXT* ext = getObjExt(object))
        ext->sPreferredTargetType = group;
    writeHostMessage(msg);
}

void do_obj_setPreferredTarget(const _OBJECT* target, _OBJECT* object, bool force)
{
    if (!object)
        return;
    // No target travels as object number -1 with unique id 0.
    const NetMsg<NETMSG_SETPREFERREDTARGET> msg{object->sHostObjNr, object->lUniqueId,
                                                target ? target->sHostObjNr : int16_t(-1),
                                                target ? target->lUniqueId : 0};
    if (objectsOnClient() && !force) {
        writeClientRequest(msg);
        return;
    }
    objExtSetPreferredTarget(getObjExt(object), target);
    writeHostMessage(msg);
}

}  // namespace zq
