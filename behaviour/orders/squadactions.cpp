// Squad stop and squad actions, with the deferred-action program.
#include "behaviour/orders/squadactions.h"

#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/sessioncontrol.h"
#include "hud/screenfader.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"

#include <vector>

namespace zq {

namespace {

constexpr int32_t kUnset = kCmdParamUnset;
// Indexed by n - 1, and not in ascending order. Value 0 of such a column is the action kind, value
// 1 the argument of a kActionSpecial request, and a value 2 of 1 gives the action to the special
// member itself.
constexpr int32_t kActionColumns[4] = {539, 542, 541, 540};
constexpr int32_t kDeferredWaitTicks = 1000;

// Action kinds of value 0 of an action column.
enum ActionKind : int32_t {
    kActionNone = 0,
    kActionModeSwitch = 1,
    kActionSpecial = 2,
    // Kinds 3 to 5 reach the request handler as kind minus kActionSpecial, so as 1 to 3.
    kActionRequestFirst = 3,
    kActionRequestLast = 5,
};

// One row of the deferred program. With takesAction set, p0 is only a placeholder that
// do_squad_queueAction replaces by the action number.
struct DeferredStep {
    int16_t code;
    uint32_t flags;
    int32_t p0;
    int32_t p1;
    bool takesAction;  // p0 is the action number
};

// Wait, check, carry out, wait, check finished; each check jumps to the end label when it fails.
constexpr DeferredStep kDeferredProgram[] = {
    {GROUPCMD_WAIT, 0x2100, kDeferredWaitTicks, kUnset, false},
    {GROUPCMD_SQUADACTION_ISPOSSIBLE, 0x100, 0, kUnset, true},
    {GROUPCMD_JMP_ONSTATE_LABEL, 0x800, -1, 0, false},
    {GROUPCMD_SQUADACTION, 0x802, 0, kUnset, true},
    {GROUPCMD_WAIT, 0x2100, kDeferredWaitTicks, kUnset, false},
    {GROUPCMD_SQUADACTION_ISFINISHED, 0x100, 0, kUnset, true},
    {GROUPCMD_JMP_ONSTATE_LABEL, 0x800, -1, 0, false},
};

// Where the squad ends up when it stops: half a second of its travel ahead of its centre.
void stopPoint(_OBJECT* object, int32_t& x, int32_t& y)
{
    const SquadPoint centre = do_squad_getCenter(object, true);
    const auto cx = float(centre.x);
    const auto cy = float(centre.y);
    const float dx = CDirection32::dirX32(object->sDriveDirection);
    const float dy = CDirection32::dirY32(object->sDriveDirection);
    // Speed times direction times 0.5 is added to the centre and truncated to whole units: with s
    // = 100, direction (1, 0) and centre (500, 300) the result is (550, 300).
    const float s = object->fWantedSpeed * object->fGpeSpeedFactor;
    x = int32_t(s * dx * 0.5f + cx);
    y = int32_t(s * dy * 0.5f + cy);
}

void fireOnMembers(const std::vector<_OBJECT*>& members, int32_t event)
{
    for (_OBJECT* member : members)
        do_event_fire(member, event, false);
}

// Action 1 has a flag of its own; the other numbers share the second one. An object without an
// extension record is never blocked.
bool actionBlocked(const _OBJECT* object, int32_t n)
{
    const _OBJEXT* ext = objExtOf(object);
    if (!ext)
        return false;
    return (ext->lFlags & (n == 1 ? kObjExtBlocksAction1 : kObjExtBlocksActions)) != 0;
}

// The member that carries the action out: the special member when its type has the action.
_OBJECT* actionTarget(_OBJECT* object, int32_t column)
{
    _OBJECT* special = findSquadMemberWithCol102(object);
    // The special member is preferred only if its type has a nonzero kind in this column;
    // otherwise the choice goes by the object that was asked.
    _OBJECT* actor = special && typeLong(special->sGroup, column, 0) != 0 ? special : object;
    // Can return null when the squad has no special member, which do_squad_action takes as nothing
    // to do. In the other case the action goes to the squad leader.
    if (typeLong(actor->sGroup, column, 2) == 1)
        return special;
    return do_squad_getLeader(actor);
}

void switchMode(_OBJECT* target, int32_t a)
{
    if (!isTypeItemEnabled(target->sGroup, target->sParty))
        return;
    // A nonzero argument selects mode 0, zero selects mode 1. Only the switch to mode 1 drops a
    // pending destination line.
    if (a != 0) {
        setOperatingMode(0, target);
        return;
    }
    g_destinationLinePending = false;
    setOperatingMode(1, target);
}

}  // namespace

int32_t squadActionColumn(int32_t n)
{
    return n >= 1 && n <= 4 ? kActionColumns[n - 1] : 0;
}

void do_squad_queueAction(_OBJECT* object, int32_t n)
{
    for (const DeferredStep& step : kDeferredProgram) {
        // The setters below take no object: they work on the command that addCmd has just opened,
        // until finishCmd closes it. Keep the three stages together and in this order for each
        // step.
        if (!CGroupCmdUtils::addCmd(step.code, object))
            return;
        CGroupCmdUtils::setCmdFlags(step.flags);
        // The second table value goes first: a wait step passes 1000 as its second parameter and
        // leaves the first unset.
        CGroupCmdUtils::setCmdParams(step.p1, step.takesAction ? n : step.p0, kUnset, kUnset);
        CGroupCmdUtils::finishCmd(object);
    }
}

void do_squad_stop(_OBJECT* object)
{
    if (objectsOnClient()) {
        // The message carries the player's number only, not the object, so it is sent even for a
        // null object.
        writeClientRequest(NetMsg<NETMSG_SQUADSTOP>{g_localPlayer.number});
        return;
    }
    if (!object)
        return;
    int32_t x = 0;
    int32_t y = 0;
    // Taken before the paths are cut, while speed and direction still describe the travel that is
    // being stopped.
    stopPoint(object, x, y);
    // One snapshot serves the stopping loop and both event rounds, so all three go over the same
    // members.
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    for (_OBJECT* member : members) {
        routeServer().cancelRouteRequests(*member);
        do_obj_cutPath(*member, kSquadStopBrakeMs);
        CGroupCmdUtils::endWaitForDistance(member);
    }
    if (_OBJEXT* ext = getObjExt(object)) {
        objExtSetLastPos(ext, x, y);
        ext->lFlags |= kObjExtSettling | kObjExtMemberLeft;
        ext->lFlags &= ~kObjExtBlocksPlacement;
        ext->lSettleTime = getGameTime();
    }
    // Two full rounds rather than two events per member: every member has had the first event
    // before any gets the second.
    fireOnMembers(members, kEventSquadHalted);
    fireOnMembers(members, kEventSquadHaltedAfter);
}

void do_squad_action(_OBJECT* object, int32_t n, int32_t a, bool clientRequest)
{
    // Tested ahead of the client branch, so a blocked action does not even produce a request.
    if (!object || actionBlocked(object, n))
        return;
    if (objectsOnClient()) {
        // Only the low eight bits of the argument travel: 1 stays 1, while -1 arrives as 255.
        writeClientRequest(NetMsg<NETMSG_SQUADACTION>{g_localPlayer.number, int16_t(n), int16_t(uint8_t(a))});
        return;
    }
    // For a number outside 1 to 4 the argument would be used as the column below, so client
    // requests are held to the numbers that have a fixed column.
    if (clientRequest && squadActionColumn(n) == 0) {
        dbgLog("squad action %d refused: a client names actions 1 to 4\n", int(n));
        return;
    }
    const int32_t column = n >= 1 && n <= 4 ? squadActionColumn(n) : a;
    _OBJECT* target = actionTarget(object, column);
    if (!target)
        return;
    // The kind comes from the type of the member that acts, which may differ from the type of the
    // object passed in.
    const int32_t kind = typeLong(target->sGroup, column, 0);
    if (kind == kActionModeSwitch) {
        switchMode(target, a);
        return;
    }
    // Leaves kinds 2 to 5; an empty column (kind 0) ends here.
    if (kind < kActionSpecial || kind > kActionRequestLast)
        return;
    // Deferral needs a nonzero argument as well as a type that asks for it. With 0 the action goes
    // on to its request at once.
    if (a != 0 && do_obj_mustQueueAction(n, target)) {
        do_squad_queueAction(target, n);
        return;
    }
    // Kind 2 sends value 1 of the column without a further test; the request kinds first have to
    // pass do_obj_isTypeAllowed.
    if (kind == kActionSpecial)
        do_obj_request(target, nullptr, kReqRunAction, typeLong(target->sGroup, column, 1));
    else if (do_obj_isTypeAllowed(n, target))
        do_obj_request(target, nullptr, kReqSquadAction, kind - kActionSpecial);
}

}  // namespace zq
