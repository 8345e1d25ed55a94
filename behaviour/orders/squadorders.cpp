// Group orders: the immediate stop, the move-to-point patrol program and the timed build.
#include "behaviour/orders/squadorders.h"

#include "behaviour/events/events.h"
#include "behaviour/state/objecttimers.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"

namespace zq {

// Starts at 0, so formations are recomputed until the interface sets the keep flag.
uint32_t g_inputFlags = 0;

namespace {

constexpr int32_t kUnset = kCmdParamUnset;
constexpr int16_t kActivityIdle = 1;
constexpr uint32_t kFlagsGo = 0x2C2;
constexpr uint32_t kFlagsFormation = 0x802;

// One row of the patrol loop. toPatrolPoint and withParams decide which setters run, and p0 and p1
// are ignored when withParams is false.
struct PatrolStep {
    int16_t code;
    uint32_t flags;
    bool toPatrolPoint;
    bool withParams;
    int32_t p0;
    int32_t p1;
};

// Wait until near the patrol point, patrol; when the patrol ends, wait ten seconds and try again.
constexpr PatrolStep kPatrolLoop[] = {
    {GROUPCMD_WAITFORDISTANCE, 0x100, true, true, kUnset, 0},
    {GROUPCMD_JMP_PATROLBEGIN, 0, true, false, 0, 0},
    {GROUPCMD_JMP_ONSTATE, 0, false, true, 0, 3},
    {GROUPCMD_WAIT, 0x100, false, true, kUnset, 10000},
    {GROUPCMD_JMP, 0, false, true, kUnset, -5},
    {GROUPCMD_CONTINUE, 0, false, false, 0, 0},
};

struct Point {
    int32_t x;
    int32_t y;
};

void appendPatrolLoop(_OBJECT* object, Point patrol)
{
    // The jump values in the table are relative, so they depend on the order and number of the
    // rows; adding or removing one means working them out again.
    for (const PatrolStep& step : kPatrolLoop) {
        if (!CGroupCmdUtils::addCmd(step.code, object))
            return;
        CGroupCmdUtils::setCmdFlags(step.flags);
        if (step.toPatrolPoint)
            CGroupCmdUtils::setCmdDest(patrol.x, patrol.y, 0);
        // The values are passed in reverse, p1 first: the wait step hands over 10000 as its first
        // parameter and leaves the second unset.
        if (step.withParams)
            CGroupCmdUtils::setCmdParams(step.p1, step.p0, kUnset, kUnset);
        CGroupCmdUtils::finishCmd(object);
    }
}

// The formation commands ahead of the move: lay the formation out at the point (unless the
// player keeps the current one) and hand out the routes.
void appendFormationCmds(_OBJECT* object, Point to, int32_t kind, int32_t facing)
{
    // Keeping the formation skips only the recompute command. The route command is appended either
    // way and learns of the choice through its first parameter, 1 for keep and 0 for a new layout.
    const bool keep = (g_inputFlags & kInputKeepFormation) != 0;
    if (!keep) {
        if (CGroupCmdUtils::addCmd(GROUPCMD_RECOMPUTEFORMATION, object)) {
            CGroupCmdUtils::setCmdFlags(kFlagsFormation);
            CGroupCmdUtils::setCmdDest(to.x, to.y, 0);
            CGroupCmdUtils::setCmdParams(facing, kind, kUnset, kUnset);
            CGroupCmdUtils::finishCmd(object);
        }
    }
    if (!CGroupCmdUtils::addCmd(GROUPCMD_ASSIGNGETROUTETIX, object))
        return;
    CGroupCmdUtils::setCmdFlags(kCmdRoute);
    CGroupCmdUtils::setCmdDest(to.x, to.y, 0);
    CGroupCmdUtils::setCmdParams(keep ? 1 : 0, kUnset, kUnset, kUnset);
    CGroupCmdUtils::finishCmd(object);
}

// The facing at the point, seen from the list's end: the travel angle turned by 270 degrees (269
// when the point is the end itself).
int32_t facingFrom(Point end, Point to)
{
    const auto angle = int32_t(CDirection32::vectorToAngle(float(to.x - end.x), float(to.y - end.y)));
    // Adding 360 after the first remainder keeps the result within 0 to 359 for negative angles
    // too: 90 gives 0, 0 gives 270, and -300 gives -30 and then 330.
    return ((angle + 270) % 360 + 360) % 360;
}

}  // namespace

void do_obj_stopSquad(_OBJECT* object)
{
    if (!object)
        return;
    // The events go out first, while the command list and the movement are still in place; the
    // list is freed and the squad braked only afterwards.
    for (_OBJECT* member : squadMembersOrSelf(object))
        do_event_fire(member, kEventSquadStopped, false);
    do_obj_endSpecialState(object);
    do_obj_endSpecialState2(object);
    freeCmdList(object);
    do_obj_stopMoving(*object, kStopSquadBrakeMs, 1);
    object->sActivity = kActivityIdle;
}

bool do_group_orderMoveTo(int32_t x, int32_t y, _OBJECT* object)
{
    // The checks down to the lookup of the patrol point change nothing, so a false result leaves
    // the list as it was.
    if (!object || !(object->lObjAttribs2 & kAttr2Patrolling) || !cmdListOf(object))
        return false;
    const _GROUPCMD* at = findCmdAtPoint(object, x, y);
    if (!at)
        return false;
    // Copied out of the command before the list is touched, so the pointer into it is not used
    // once commands are being appended.
    const Point patrol{at->lPatrolX, at->lPatrolY};
    const Point to{x, y};
    CGroupCmdUtils::landToGo(object);
    Point end{0, 0};
    // Must be read before the commands below are added, since they move the end of the list. The
    // facing is measured from this old end, and the move command is created with it.
    CGroupCmdUtils::getListEndPos(object, end.x, end.y);
    // Objects with the no-wait bit skip this command and go straight on to the formation or the
    // move.
    if (!(object->lObjAttribs2 & kAttr2NoWaitForOthers) && CGroupCmdUtils::addCmd(GROUPCMD_WAITFOROTHERS, object)) {
        CGroupCmdUtils::setCmdFlags(kCmdWaiting);
        CGroupCmdUtils::finishCmd(object);
    }
    const int32_t facing = facingFrom(end, to);
    // Stays 1 for squads whose main type lacks the column 31 property, and these get no formation
    // commands. Otherwise the extension record supplies the kind, or 0 if there is none.
    int32_t kind = 1;
    if (do_squad_mainTypeHasCol31(object)) {
        const _OBJEXT* ext = objExtOf(object);
        kind = ext ? ext->sFormationKind : 0;
        appendFormationCmds(object, to, kind, facing);
    }
    if (CGroupCmdUtils::addCmdWithParams(GROUPCMD_GO, end.x, end.y, object)) {
        // Kind and facing are the same values the formation commands received, so that move and
        // layout agree.
        CGroupCmdUtils::setCmdParams(0, 0, kind, facing);
        CGroupCmdUtils::setCmdFlags(kFlagsGo);
        CGroupCmdUtils::setCmdDest(patrol.x, patrol.y, 0);
        CGroupCmdUtils::finishCmd(object);
    }
    appendPatrolLoop(object, patrol);
    return true;
}

_OBJECT* do_obj_markTimedBuild(const std::vector<_OBJECT*>& created, int32_t type)
{
    // A complex can create several objects. Only the first one of the wanted type gets the limited
    // life; null entries and other types are passed over.
    for (_OBJECT* object : created) {
        if (!object || object->sGroup != type)
            continue;
        gpeAdd(object, kGpeTimedBuild, kTimedBuildMs, 0, 0);
        return object;
    }
    return nullptr;
}

_OBJECT* do_obj_createTimed(int16_t party, int32_t x, int32_t y, int32_t type, const char* text1,
                            const char* text2)
{
    // Filled by buildComplex with what it made, so that the main object can be picked out by its
    // type.
    std::vector<_OBJECT*> created;
    if (!CGroupCmdUtils::buildComplex(type, text1, text2, party, x, y, true, &created))
        return nullptr;
    // Null from here means that the complex was built but holds no object of the type; whatever
    // was created stays, without a time limit.
    return do_obj_markTimedBuild(created, type);
}

}  // namespace zq
