// The per-tick command-list step: merging squads, starting and advancing entries.
#include "behaviour/orders/commandstepping.h"

#include "behaviour/orders/commandinterpreter.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/commandlists.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <unordered_set>

namespace zq {

namespace {

bool isConditionalJump(const _GROUPCMD* cmd)
{
    if (!cmd)
        return false;
    switch (cmd->sCode) {
    case GROUPCMD_JMP_ONSTATE:
    case GROUPCMD_JMP_ONSTATE_MAINCMD:
    case GROUPCMD_JMP_ONSTATE_LABEL:
    case GROUPCMD_ALL_JMP_ONSTATE:
        return true;
    default:
        return false;
    }
}

// The objects whose jump cycle was reported, so each is reported once.
std::unordered_set<int32_t>& reportedJumpCycles()
{
    // The set lives as long as the program and is keyed by the unique id, although the log line
    // prints the object number. Only clearJumpCycleReports empties it.
    static std::unordered_set<int32_t> reported;
    return reported;
}

void reportJumpCycle(const _OBJECT& object)
{
    if (reportedJumpCycles().insert(object.lUniqueId).second)
        dbgLog("command list: jump cycle stopped (oid: %d)\n", int(object.sObjNr));
}

// ---- merging ----

bool wantsMerge(_OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext && (ext->lFlags & kObjExtMergeWanted) && do_squad_isLeader(object) && do_squad_isIdle(object);
}

bool isMergePartner(_OBJECT* object, _OBJECT* other)
{
    // The test for a nonzero squad handle matters: two units without a squad both hold 0 and must
    // not pass for members of the same squad.
    if (other == object || other->sParty != object->sParty || (object->hSquad && other->hSquad == object->hSquad))
        return false;
    int32_t count = 0;
    int32_t specials = 0;
    const int16_t relation = do_squad_checkJoin(object, other, count, specials);
    if (relation == -1 || relation == -2 || relation == 2)
        return false;
    const _OBJEXT* ext = objExtOf(other);
    return ext && (ext->lFlags & kObjExtMergeOpen);
}

void mergeWithNeighbour(_OBJECT* object)
{
    do_squad_assignLanes(object);
    _OBJECTPTRS* near = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(near, __FILE__, __LINE__);
    collectObjectsInRadius(near, int32_t(objectMapX(*object)), int32_t(objectMapY(*object)), kMergeReach);
    _OBJECT* carrier = object;
    bool found = false;
    for (_OBJECT* other : objectPtrsMembers(near)) {
        if (!isMergePartner(object, other))
            continue;
        found = true;
        // If the type doesn't allow the merge, the partner still counts as found, so the flag for
        // a missing partner isn't set. Only the first suitable neighbour is considered.
        if (typeLong(object->sGroup, kColMergeAllowed) != 0 && typeLong(object->sGroup, kColMergeSpecial) == 0)
            carrier = CGroupCmdUtils::mergeSquads(object, other);
        break;
    }
    if (_OBJEXT* ext = getObjExt(carrier ? carrier : object)) {
        // The open flag is what isMergePartner asks for, so this squad can now be found by others,
        // while clearing the wish keeps the search from repeating at each call.
        ext->lFlags |= kObjExtMergeOpen;
        ext->lFlags &= ~kObjExtMergeWanted;
        if (!found)
            ext->lFlags |= kObjExtNoMergePartner;
    }
    clearObjectPtrs(near);
    releaseObjectPtrs(near);
}

// ---- one step ----

// Starts the current entry as the interpreter says; false when that removed the list.
bool startEntry(_OBJECT* object, _GROUPCMD* cmd)
{
    uint32_t& attribs = object->lObjAttribs2;
    const bool again = executeGroupCmd(object, cmd);
    // Running the command can remove the list, so this check has to come before the entry's flags
    // are touched again.
    if (!cmdListOf(object))
        return false;
    attribs &= ~kAttr2StartCmd;
    if (cmd->lFlags & kCmdRunOnce) {
        cmd->lFlags |= kCmdHasRun;
        attribs |= kAttr2CmdDone;
        return true;
    }
    if (!(cmd->lFlags & kCmdLasting))
        attribs |= kAttr2CmdDone;
    // A jump has already made its target current. Without clearing the done bit, runStep would
    // advance at once and skip that target; the start bit makes it run in the next step.
    if (again) {
        attribs &= ~kAttr2CmdDone;
        attribs |= kAttr2StartCmd;
    }
    return true;
}

// One command step; false when the list went away.
bool runStep(_OBJECT* object)
{
    uint32_t& attribs = object->lObjAttribs2;
    _GROUPCMD* cmd = currentCmdOf(object);
    if (!cmd) {
        // This step only selects the first entry; it is started by the following step.
        object->hCurrentCmd = cmdListOf(object)->hFirst;
        attribs |= kAttr2StartCmd;
        return true;
    }
    // An aborted or already run entry loses its start bit and gets the done bit, so it is passed
    // over without taking effect.
    if ((attribs & kAttr2AbortCmd) || (cmd->lFlags & kCmdHasRun)) {
        attribs &= ~(kAttr2AbortCmd | kAttr2StartCmd);
        attribs |= kAttr2CmdDone;
    }
    if ((attribs & kAttr2StartCmd) && !startEntry(object, cmd))
        return false;
    // An entry that doesn't last is started and left in the same step. A lasting one falls through
    // to the completion check, whose done bit is acted on in the next step.
    if (attribs & kAttr2CmdDone) {
        nextCmd(object);
        attribs &= ~kAttr2CmdDone;
        attribs |= kAttr2StartCmd;
    } else if (!(attribs & kAttr2StartCmd)) {
        if (_GROUPCMD* current = currentCmdOf(object); current && checkCmdCompleted(object, current))
            attribs |= kAttr2CmdDone;
    }
    return true;
}

void runSteps(_OBJECT* object, int32_t steps)
{
    int32_t returned = 0;
    for (int32_t step = 0; step < steps; ++step) {
        const uint32_t before = object->hCurrentCmd;
        if (!runStep(object) || !cmdListOf(object))
            return;
        // Landing on a conditional jump gives the step back: with 2 steps and one such landing the
        // loop may run 3 times. The limit on returned steps makes a ring of jumps end.
        if (isConditionalJump(currentCmdOf(object))) {
            if (returned < kMaxReturnedSteps) {
                ++returned;
                ++steps;
            } else {
                reportJumpCycle(*object);
            }
        }
        // An unchanged entry means the list is waiting, so the remaining steps are dropped.
        if (object->hCurrentCmd == before)
            return;
    }
}

}  // namespace

void clearJumpCycleReports()
{
    reportedJumpCycles().clear();
}

void do_obj_stepCommands(_OBJECT* object)
{
    if (!object || object->sPendingCmdSteps <= 0)
        return;
    const int32_t steps = object->sPendingCmdSteps;
    // The counter is emptied before any work, so steps left over by a waiting list or a merge
    // aren't carried into the next call.
    object->sPendingCmdSteps = 0;
    if (wantsMerge(object)) {
        mergeWithNeighbour(object);
        return;
    }
    if (cmdListOf(object))
        runSteps(object, steps);
}

}  // namespace zq
