// Squad idleness and the least join check.
#include "behaviour/squadjoin.h"

#include "behaviour/objectpredicates.h"
#include "behaviour/squads.h"
#include "objects/commandlists.h"
#include "objects/objext.h"

namespace zq {

namespace {

// Decides whether a squad is idle and whether another may join it. do_squad_isIdle asks
// memberIsIdle for each member and stops at the first busy one; holdsPatrolJump walks a command
// list by its handles and finds nothing when there is no header.
bool holdsPatrolJump(const _CMDLISTHEADER* header)
{
    for (const _GROUPCMD* cmd = header ? groupCmdOf(header->hFirst) : nullptr; cmd; cmd = groupCmdOf(cmd->hNext)) {
        if (cmd->sCode == GROUPCMD_JMP_PATROLBEGIN)
            return true;
    }
    return false;
}

bool memberIsIdle(_OBJECT* member)
{
    if (!do_obj_isIdle(member) || do_obj_isFighting(member))
        return false;
    const _CMDLISTHEADER* header = cmdListOf(member);
    if (!header)
        return true;
    // Must come before the last-command test, because a patrolling member standing at its list's
    // end would otherwise pass as idle.
    if ((member->lObjAttribs2 & kAttr2Patrolling) && holdsPatrolJump(header))
        return false;
    return member->hCurrentCmd == header->hLast;
}

}  // namespace

bool do_squad_isIdle(_OBJECT* object)
{
    if (!object)
        return false;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (!memberIsIdle(member))
            return false;
    }
    return true;
}

int16_t do_squad_checkJoin(_OBJECT* object, _OBJECT* other, int32_t& count, int32_t& specials)
{
    count = 0;
    specials = 0;
    if (!object || !other || object->sGroup != other->sGroup || object->sOperatingMode != other->sOperatingMode)
        return -1;
    // The whole other squad is counted; specials stays 0, and both are 0 on refusal.
    count = squadBlockGetSize(other);
    return 0;
}

}  // namespace zq
