// The completion checks of the lasting command-list entries: what ends a wait, and the command
// state word some of them leave.
#include "behaviour/orders/commandinterpreter.h"
#include "behaviour/orders/commandstepping.h"

#include "behaviour/drawing/screengeometry.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/playerslots.h"
#include "map/missions/triggers.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"

#include <algorithm>

namespace zq {

namespace {

// Decides whether the lasting command an object stands at has finished. checkCmdCompleted finds
// the command's code in kChecks and runs its check, where true ends the wait and false keeps it
// going. Many checks also act: they ask for unloading, stop an attacker, join groups or store
// formation data, so calling one is not a mere query. Checks that report a result leave it in
// sCmdState through ends, and the interpreter's conditional jumps compare that word afterwards.
constexpr int16_t kCodePlayerSlotWait = 6;
constexpr int32_t kCarriedVector = 0;
constexpr int32_t kUnloadTimer = 0;
constexpr uint32_t kAttr3Standing = 1u << 7;
constexpr float kMinWaitDistance = 2.0f;
constexpr int32_t kAttackStopBrakeMs = 250;

bool hasPendingRoutes(const _OBJECT& object)
{
    return routeServer().pendingCount(object.sObjNr) != 0;
}

bool boardingClear(const _OBJECT& object)
{
    return !(object.lObjAttribs3 & kAttr3BoardingBits);
}

// Returns true in all cases, so a check can store its result and complete in one return statement.
bool ends(_OBJECT& object, int16_t state)
{
    object.sCmdState = state;
    return true;
}

bool playerSlotLeft(_OBJECT&, _GROUPCMD& cmd)
{
    return css_getPlayerSlotState(cmd.sParams[0]) != 1;
}

bool unloaded(_OBJECT& object, _GROUPCMD&)
{
    // The path has to be used up before anything is unloaded. After that the command stays open
    // until a later check finds the carried vector empty.
    if (do_obj_getPathRemain(object) > 0.0f)
        return false;
    if (do_obj_getColCount(&object, kCarriedVector) == 0)
        return true;
    // No further request is made while the timer runs, so repeated checks do not pile up requests.
    if (!object.timers[kUnloadTimer].isRunning())
        do_obj_request(&object, nullptr, kReqUnloadCarried, 0);
    return false;
}

bool modeSwitched(_OBJECT& object, _GROUPCMD&)
{
    return !(object.lObjAttribs3 & kAttr3ModeSwitching) && boardingClear(object);
}

bool othersArrived(_OBJECT& object, _GROUPCMD& cmd)
{
    // An object without a squad has nobody to wait for and passes at once.
    if (!squadListOf(&object))
        return true;
    if (CGroupCmdUtils::countMembersAtCmd(&object, &cmd) != squadBlockGetSize(&object))
        return false;
    // The check that finds the whole squad at the command marks all members done, so they are
    // released together.
    for (_OBJECT* member : squadMembersOrSelf(&object))
        member->lObjAttribs2 |= kAttr2CmdDone;
    return true;
}

bool noModeSwitching(_OBJECT& object, _GROUPCMD&)
{
    return boardingClear(object);
}

bool triggerFired(_OBJECT& object, _GROUPCMD& cmd)
{
    // The second parameter remembers that this command has already consumed its trigger. If the
    // list comes back to the command, it passes at once and the trigger's value is not lowered
    // again.
    if (cmd.sParams[1] == 1)
        return ends(object, kCmdStateFalse);
    CTriggers& triggers = gameTriggers();
    const CTrigger* trigger = triggers.find(uint16_t(cmd.sParams[0]));
    // An unknown trigger could not fire, so the wait ends as failed instead of lasting for good.
    if (!trigger)
        return ends(object, kCmdStateFailed);
    if (!trigger->fired)
        return false;
    triggers.addValue(uint16_t(cmd.sParams[0]), -1);
    cmd.sParams[1] = 1;
    return ends(object, kCmdStateFalse);
}

bool groupedTo(_OBJECT& object, _GROUPCMD& cmd)
{
    _OBJECT* other = findObjectByOpsId(cmd.sParams[0]);
    // When the object to join no longer exists the command ends without joining.
    if (!other)
        return true;
    const _GROUPCMD* othersCmd = currentCmdOf(other);
    // Joining waits until both objects are free of boarding bits and share an operating mode. If
    // the other is at a mode switch command the wait goes on too, even while the modes still
    // match.
    if (!boardingClear(object) || !boardingClear(*other) || object.sOperatingMode != other->sOperatingMode ||
        (othersCmd && othersCmd->sCode == GROUPCMD_SWITCHALTMODE))
        return false;
    appendToCmdGroup(&object, other, true, true, true);
    return true;
}

bool formationSet(_OBJECT& object, _GROUPCMD& cmd)
{
    const bool kindGiven = cmd.sParams[0] != kCmdParamUnset;
    const bool angleGiven = cmd.sParams[1] != kCmdParamUnset;
    // Each parameter can be left unset, which keeps the stored value; the message below then
    // carries the stored angle or kind, so the clients get both in either case.
    _OBJEXT* ext = kindGiven || angleGiven ? getObjExt(&object) : objExtOf(&object);
    if (ext && kindGiven)
        ext->sFormationKind = cmd.sParams[0];
    if (ext && angleGiven)
        objExtSetAngle(ext, cmd.sParams[1]);
    const int16_t angle = objExtGetAngle(ext);
    const uint8_t kind = ext ? uint8_t(ext->sFormationKind) : uint8_t(0);
    writeHostObjectMessage(object, NetMsg<NETMSG_SETFORMATIONDATA>{angle, kind});
    return true;
}

// The bits are set after the NOP is completed, whose completion clears the members' bit 5.
bool listEnded(_OBJECT& object, _GROUPCMD&)
{
    const _CMDLISTHEADER* header = cmdListOf(&object);
    object.hCurrentCmd = header->hLast;
    const _GROUPCMD* last = groupCmdOf(header->hLast);
    // A list that already ends in a NOP gets no second one, so ending it repeatedly does not make
    // it longer.
    if (last && last->sCode != GROUPCMD_NOP &&
        CGroupCmdUtils::addCmdWithParams(GROUPCMD_NOP, int16_t(last->lX), int16_t(last->lY), &object)) {
        CGroupCmdUtils::setCmdFlags(kCmdMain);
        CGroupCmdUtils::finishCmd(&object);
    }
    object.lObjAttribs2 |= kAttr2ListFinished | kAttr2CmdDone;
    return true;
}

// The wait belongs to an attack order's drive (its main command is GROUPCMD_GO_ATTACKPOS).
bool isAttackDrive(const _GROUPCMD& cmd)
{
    // The search starts before the given command and stops at the nearest main command; an earlier
    // main command has no say, even if it is an attack order.
    for (const _GROUPCMD* c = groupCmdOf(cmd.hPrev); c; c = groupCmdOf(c->hPrev)) {
        if (c->lFlags & kCmdMain)
            return c->sCode == GROUPCMD_GO_ATTACKPOS;
    }
    return false;
}

bool distanceReached(_OBJECT& object, _GROUPCMD& cmd)
{
    // An attacker drives toward its targets only until the one it aims at is in its gun's reach:
    // there it stops where it is (standing without a path, it turns to aim) and the wait ends, so
    // the attack follows.
    if (isAttackDrive(cmd) && isTargetInAttackReach(object)) {
        do_obj_stopMoving(object, kAttackStopBrakeMs, 0);
        do_obj_stepSpeed(object, 0.0f);
        do_obj_clearPath(object, true);
        return ends(object, kCmdStateFalse);
    }
    // While a route is still pending, the remaining path says nothing final about the distance.
    // The attack test above comes first, so an attacker in reach stops even with a route pending.
    if (hasPendingRoutes(object))
        return false;
    // Tested before the distance, so an object with this bit fails the wait even when it is within
    // the limit.
    if (object.lObjAttribs3 & kAttr3Standing)
        return ends(object, kCmdStateFailed);
    // A limit below 2 is raised to 2: with parameter 0 and 1.5 units of path left the wait ends,
    // with 2.5 it goes on.
    const float limit = std::max(float(cmd.sParams[0]), kMinWaitDistance);
    return do_obj_getPathRemain(object) <= limit && ends(object, kCmdStateFalse);
}

bool pathComplete(_OBJECT& object, _GROUPCMD&)
{
    return !hasPendingRoutes(object);
}

bool inRange(_OBJECT& object, _GROUPCMD& cmd)
{
    // Completes on its first check, since it answers a question and does not wait. A reference
    // that is gone counts as out of range, and so does one at exactly the given distance.
    const _OBJECT* ref = cmd.ref.isLiveActive() ? getRefObject(cmd.ref) : nullptr;
    const bool close = ref && do_obj_getDistance(&object, ref) < float(cmd.sParams[0]);
    return ends(object, close ? kCmdStateTrue : kCmdStateFalse);
}

bool attackOver(_OBJECT& object, _GROUPCMD&)
{
    // The two results differ in meaning: False says no target is left, True says that there is one
    // but it is not the linked object or is out of weapon range.
    const _OBJECT* target = getTargetObject(&object);
    if (!target)
        return ends(object, kCmdStateFalse);
    if (target != getLinkedObject(&object))
        return ends(object, kCmdStateTrue);
    // A target that left the gun's range is followed: the order's loop drives after it again.
    if (object.sWeaponType != 0 && !isInWeaponRange(target, &object))
        return ends(object, kCmdStateTrue);
    return false;
}

using Check = bool (*)(_OBJECT& object, _GROUPCMD& cmd);

struct CodeCheck {
    int16_t code;
    Check check;
};

// Searched from the top, so the entries need no order, unlike the interpreter's handler table.
// Each code should appear once, because only its first entry is used.
constexpr CodeCheck kChecks[] = {
    {kCodePlayerSlotWait, playerSlotLeft},
    {GROUPCMD_UNLOAD, unloaded},
    {GROUPCMD_SWITCHALTMODE, modeSwitched},
    {GROUPCMD_WAITFOROTHERS, othersArrived},
    {GROUPCMD_WAITFORNOMODESWITCHING, noModeSwitching},
    {GROUPCMD_WAITFORTRIGGER, triggerFired},
    {GROUPCMD_GROUPTO, groupedTo},
    {GROUPCMD_SETFORMATION, formationSet},
    {GROUPCMD_ENDCOMMANDS, listEnded},
    {GROUPCMD_WAITFORDISTANCE, distanceReached},
    {GROUPCMD_WAITFORPATHCOMPLETE, pathComplete},
    {GROUPCMD_ISINRANGE, inRange},
    {GROUPCMD_ATTACK, attackOver},
    {GROUPCMD_STOPUNITANDEXIT, listEnded},
};

}  // namespace

bool checkCmdCompleted(_OBJECT* object, _GROUPCMD* cmd)
{
    if (!object || !cmd)
        return false;
    for (const CodeCheck& entry : kChecks) {
        if (entry.code == cmd->sCode)
            return entry.check(*object, *cmd);
    }
    return false;
}

}  // namespace zq
