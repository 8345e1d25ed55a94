// The group-command queries: finding, stepping through and counting commands of a list, the
// positions a list ends at and the small rewrites of commands already in a list.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/drawing/screengeometry.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zq {

namespace {

// Answers questions about an object's doubly linked command list by walking it through handles,
// from the head, the tail or a given command. The small step helpers turn null into null, so a
// loop ends by itself at either end of the list, and flag bits or codes decide where a walk stops.
// landToGo and endWaitForDistance change a command's code in place; the other methods only read.
// Some methods go over the squad's members instead, to average their positions or to see who has
// reached a command.
constexpr int16_t kColOpenDestination = 154;
// Side of the square cells in which getGroupPos averages a squad.
constexpr int32_t kGroupCell = 16;

_GROUPCMD* nextOf(const _GROUPCMD* cmd)
{
    return cmd ? groupCmdOf(cmd->hNext) : nullptr;
}

_GROUPCMD* prevOf(const _GROUPCMD* cmd)
{
    return cmd ? groupCmdOf(cmd->hPrev) : nullptr;
}

_GROUPCMD* headOf(const _OBJECT* object)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    return header ? groupCmdOf(header->hFirst) : nullptr;
}

_GROUPCMD* tailOf(const _OBJECT* object)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    return header ? groupCmdOf(header->hLast) : nullptr;
}

bool inList(const _OBJECT* object, const _GROUPCMD* cmd)
{
    // Compares addresses, so a command with equal contents in another list does not count.
    for (const _GROUPCMD* at = headOf(object); at; at = nextOf(at)) {
        if (at == cmd)
            return true;
    }
    return false;
}

bool matches(const _GROUPCMD& cmd, uint32_t mask, int32_t code)
{
    // All bits of mask must be present; a mask of 0 accepts any flags and a code of -1 any code.
    return (cmd.lFlags & mask) == mask && (code == -1 || cmd.sCode == code);
}

bool isMovementCode(int32_t code)
{
    switch (code) {
    case GROUPCMD_GO:
    case GROUPCMD_GO_LAND:
    case GROUPCMD_GO_IMMEDIATE:
    case GROUPCMD_GO_TORESOURCE:
    case GROUPCMD_GO_TOEXTRACTORSTATION:
    case GROUPCMD_GROUPTO:
    case GROUPCMD_DODGEBUILDINGS:
    case GROUPCMD_GO_ATTACKPOS:
        return true;
    default:
        return false;
    }
}

// The |n|-th command from this one on (the command itself counted first) that has the flag.
_GROUPCMD* countFlagged(_GROUPCMD* cmd, int32_t n, uint32_t flag)
{
    int32_t left = std::abs(n);
    for (_GROUPCMD* at = cmd; at; at = n > 0 ? nextOf(at) : prevOf(at)) {
        // The counter drops on flagged commands only: with n = 2 and a flagged start, the start
        // brings it to 1 and the next flagged command is returned. n = 0 would never bring it to
        // 0, so getOfsCmd deals with that beforehand.
        if ((at->lFlags & flag) && --left == 0)
            return at;
    }
    return nullptr;
}

// The command after this one for a forward walk: a JMP_PATROLBEGIN leads back to the patrol start.
_GROUPCMD* forwardStep(_OBJECT* object, const _GROUPCMD* cmd)
{
    if (cmd->sCode == GROUPCMD_JMP_PATROLBEGIN) {
        // Without a patrol start the walk simply goes on to the next command in the list.
        if (_GROUPCMD* start = findPatrolStartCmd(object))
            return start;
    }
    return nextOf(cmd);
}

int32_t listLength(const _OBJECT* object)
{
    int32_t n = 0;
    for (const _GROUPCMD* at = headOf(object); at; at = nextOf(at))
        ++n;
    return n;
}

}  // namespace

_GROUPCMD* CGroupCmdUtils::findEnterCmd(_GROUPCMD* cmd)
{
    for (_GROUPCMD* at = cmd; at; at = nextOf(at)) {
        if (at->sCode == GROUPCMD_ENTER)
            return at;
    }
    return nullptr;
}

_GROUPCMD* CGroupCmdUtils::findCmdBackward(_GROUPCMD* cmd, int32_t code, bool includeThis)
{
    for (_GROUPCMD* at = includeThis ? cmd : prevOf(cmd); at; at = prevOf(at)) {
        if (at->sCode == code)
            return at;
    }
    return nullptr;
}

_GROUPCMD* CGroupCmdUtils::findMainCmdBackward(_GROUPCMD* cmd)
{
    for (_GROUPCMD* at = cmd; at; at = prevOf(at)) {
        if (at->lFlags & kCmdMain)
            return at;
    }
    return nullptr;
}

_GROUPCMD* CGroupCmdUtils::findCmd(_OBJECT* object, _GROUPCMD* cmd, uint32_t mask, int32_t code)
{
    // A command outside the object's list gives null, so the search cannot wander through another
    // object's orders.
    if (!cmd || !inList(object, cmd))
        return nullptr;
    // The walk starts one before cmd, so cmd itself is never the result.
    for (_GROUPCMD* at = prevOf(cmd); at; at = prevOf(at)) {
        if (matches(*at, mask, code))
            return at;
    }
    return nullptr;
}

_GROUPCMD* CGroupCmdUtils::findCmdForward(_OBJECT* object, _GROUPCMD* cmd, int32_t code)
{
    if (!cmd || !inList(object, cmd))
        return nullptr;
    // A patrol loops: one round over the list is enough.
    const int32_t limit = listLength(object);
    // Looks at main commands only. The limit ends a patrol loop in which nothing matches. In a
    // list of patrol start, cmd and jump, the third step is cmd again, so cmd itself can be the
    // result.
    _GROUPCMD* at = forwardStep(object, cmd);
    for (int32_t steps = 0; at && steps < limit; ++steps, at = forwardStep(object, at)) {
        if (matches(*at, kCmdMain, code))
            return at;
    }
    return nullptr;
}

_GROUPCMD* CGroupCmdUtils::getOfsCmd(int32_t mode, _GROUPCMD* cmd, int32_t n)
{
    // Zero steps give cmd back in any mode, an unknown one included.
    if (!cmd || n == 0)
        return cmd;
    switch (mode) {
    case 0: {
        // Plain steps that ignore the flags: n = 1 is the following command, n = -1 the one
        // before, and null comes out past either end.
        _GROUPCMD* at = cmd;
        for (int32_t left = std::abs(n); at && left > 0; --left)
            at = n > 0 ? nextOf(at) : prevOf(at);
        return at;
    }
    case 1:
        // Modes 1 and 2 count cmd itself when it carries the flag, so n = 1 can return cmd, unlike
        // mode 0.
        return countFlagged(cmd, n, kCmdBlockEnd);
    case 2:
        return countFlagged(cmd, n, kCmdMain);
    default:
        dbgLog("assertion: \"CGroupCmdUtils::getOfsCmd\" in \".\\GroupCmdUtils\" at line 766\n");
        return nullptr;
    }
}

// A null cmd has no followers and gives true here, while isLastMainCmd gives false for it.
bool CGroupCmdUtils::isLastMovementMainCmd(_GROUPCMD* cmd)
{
    bool laterOrder = false;
    for (_GROUPCMD* at = nextOf(cmd); at; at = nextOf(at)) {
        // Movement commands ahead of the next main command are passed over as part of the current
        // order. The flag is updated before the test so that a main command which is itself a
        // movement counts.
        laterOrder = laterOrder || (at->lFlags & kCmdMain);
        if (laterOrder && isMovementCode(at->sCode))
            return false;
    }
    return true;
}

bool CGroupCmdUtils::isLastMainCmd(_GROUPCMD* cmd)
{
    if (!cmd)
        return false;
    for (_GROUPCMD* at = nextOf(cmd); at; at = nextOf(at)) {
        if (at->lFlags & kCmdMain)
            return false;
    }
    return true;
}

bool CGroupCmdUtils::isQueuedDestination(_OBJECT* object, int32_t x, int32_t y)
{
    for (_GROUPCMD* at = tailOf(object); at; at = prevOf(at)) {
        // Tested first, so a command carrying both flags closes the destination.
        if (at->lFlags & kCmdClosesDest)
            return false;
        if (at->lFlags & kCmdJoinableDest) {
            // The last joinable destination alone decides; older ones are not compared. The
            // tolerance is inclusive and applies to each axis.
            return std::abs(x - at->lDestX) <= kQueuedDestTolerance &&
                   std::abs(y - at->lDestY) <= kQueuedDestTolerance;
        }
    }
    return false;
}

bool CGroupCmdUtils::hasOpenDestination(_OBJECT* object)
{
    if (!object || g_itemDb.getCount(object->sGroup, kColOpenDestination) <= 0)
        return false;
    _GROUPCMD* tail = tailOf(object);
    // A trailing WAITFOROTHERS, as addWaitForOthers leaves it, counts as open without a look at
    // the flags.
    if (tail && tail->sCode == GROUPCMD_WAITFOROTHERS)
        return true;
    for (_GROUPCMD* at = tail; at; at = prevOf(at)) {
        if (at->lFlags & kCmdClosesDest)
            return false;
        if (at->lFlags & kCmdJoinableDest)
            return true;
    }
    return false;
}

void CGroupCmdUtils::getGroupPos(_OBJECT* object, int32_t& x, int32_t& y)
{
    x = y = 0;
    if (!object)
        return;
    x = int32_t(object->fSubX);
    y = int32_t(object->fSubY);
    if (squadListOf(object)) {
        int32_t cellX = 0;
        int32_t cellY = 0;
        const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
        for (const _OBJECT* member : members) {
            // Positions are averaged as whole cells: members at x = 20 and x = 50 lie in cells 1
            // and 3, the mean is 2, and x becomes 2 * 16 + 8 = 40.
            cellX += int32_t(member->fSubX) / kGroupCell;
            cellY += int32_t(member->fSubY) / kGroupCell;
        }
        const auto n = int32_t(members.size());
        if (n > 0) {
            x = cellX / n * kGroupCell + kGroupCell / 2;
            y = cellY / n * kGroupCell + kGroupCell / 2;
        }
    }
    // The height is that of the object passed in, for a squad as well.
    y -= int32_t(float(object->sHeight) / kHeightToScreen);
}

void CGroupCmdUtils::getListEndPos(_OBJECT* object, int32_t& x, int32_t& y)
{
    // The last command with a destination wins; without one, the group's present position is the
    // end.
    for (const _GROUPCMD* at = tailOf(object); at; at = prevOf(at)) {
        if (at->lFlags & kCmdHasDest) {
            x = at->lDestX;
            y = at->lDestY + int32_t(do_obj_getHeightShift(object));
            return;
        }
    }
    getGroupPos(object, x, y);
}

int32_t CGroupCmdUtils::getLastGoHeading(_OBJECT* object)
{
    for (const _GROUPCMD* at = tailOf(object); at; at = prevOf(at)) {
        // Only GO counts, not variants such as GO_LAND. A list without one gives 0, which a caller
        // cannot tell from a stored heading of 0.
        if (at->sCode == GROUPCMD_GO)
            return at->sParams[3];
    }
    return 0;
}

void CGroupCmdUtils::landToGo(_OBJECT* object)
{
    // findCmd starts before the tail, so the tail itself is not looked at. Only the nearest main
    // command is considered; if it has another code, nothing changes.
    _GROUPCMD* main = findCmd(object, tailOf(object), kCmdMain, -1);
    if (main && main->sCode == GROUPCMD_GO_LAND)
        main->sCode = GROUPCMD_GO;
}

void CGroupCmdUtils::endWaitForDistance(_OBJECT* object)
{
    for (_GROUPCMD* at = headOf(object); at; at = nextOf(at)) {
        // Changing the code alone keeps handle and links, so members whose current command this is
        // still point at it.
        if (at->sCode == GROUPCMD_WAITFORDISTANCE)
            at->sCode = GROUPCMD_STOPUNITANDEXIT;
    }
}

int32_t CGroupCmdUtils::countMembersAtCmd(_OBJECT* object, const _GROUPCMD* cmd)
{
    if (!object || !cmd)
        return 0;
    int32_t n = 0;
    for (const _OBJECT* member : squadMembersOrSelf(object))
        n += currentCmdOf(member) == cmd;
    return n;
}

std::string CGroupCmdUtils::dumpCmdList(_OBJECT* object, const _GROUPCMD* cmd)
{
    std::string text;
    if (!object || !cmd)
        return text;
    int32_t index = 0;
    for (const _OBJECT* member : squadMembersOrSelf(object)) {
        if (currentCmdOf(member) == cmd) {
            // Two 32-bit numbers take at most 22 characters; with 5 for brackets and space and 1
            // for the terminator that is 28 of the 32 bytes.
            char entry[32];
            std::snprintf(entry, sizeof entry, "[%d(%d)] ", int(index), int(member->sCmdState));
            text += entry;
        }
        // Members that are elsewhere are counted too, so the number is the place in the squad:
        // members 0 and 2 at cmd in states 3 and 1 give "[0(3)] [2(1)] ".
        ++index;
    }
    return text;
}

}  // namespace zq
