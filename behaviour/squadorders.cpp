// The least forms of the squad steps that orders are built on.
#include "behaviour/squadorders.h"

#include "behaviour/events.h"
#include "objects/commandlists.h"
#include "objects/objext.h"
#include "objects/pathfollowing.h"
#include "objects/typeprops.h"

namespace zq {

void do_obj_stopSquad(_OBJECT* object)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        do_event_fire(member, kEventSquadStopped, false);
        do_obj_clearPath(*member, true);
    }
    freeCmdList(object);
}

bool do_group_orderMoveTo(int32_t, int32_t, _OBJECT*)
{
    return false;
}

}  // namespace zq
