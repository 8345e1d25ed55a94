// Squad forming from a set of objects or a rectangle, and joining the selected squad.
#include "commands/input/squadforming.h"

#include "behaviour/events/events.h"
#include "behaviour/input/rectselection.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/squads/squads.h"
#include "commands/input/selectioncalls.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int32_t kEventSquadForming = 538;
constexpr int32_t kColFormation = 31;
constexpr int32_t kColReformAfterJoin = 127;
constexpr int16_t kFormedHeading = 90;
constexpr int32_t kReformRadius = 512;

// Event 538 on every live object and every live member of their squads, each once.
void announceForming(const std::vector<_OBJECT*>& objects)
{
    std::vector<_OBJECT*> told;
    for (_OBJECT* object : objects) {
        if (!cui_liveObject(object))
            continue;
        for (_OBJECT* member : squadMembersOrSelf(object)) {
            if (!cui_liveObject(member) || std::find(told.begin(), told.end(), member) != told.end())
                continue;
            told.push_back(member);
        }
    }
    for (_OBJECT* member : told)
        do_event_fire(member, kEventSquadForming, false);
}

// Every further live object joins the leader's squad.
_OBJECT* formAround(const std::vector<_OBJECT*>& objects)
{
    for (_OBJECT* object : objects)
        if (cui_liveObject(object))
            releaseFromCmdGroup(object);
    _OBJECT* leader = objects.empty() ? nullptr : cui_liveObject(objects.front());
    if (!leader)
        return nullptr;
    CJoinInProgress joining;
    for (size_t i = 1; i < objects.size(); ++i)
        if (_OBJECT* object = cui_liveObject(objects[i]); object && object != leader)
            appendToCmdGroup(object, leader, false, true, true);
    return leader;
}

// The leader's record: its position as the last one, heading 90, the type's formation width.
void settleLeader(_OBJECT* leader)
{
    _OBJEXT* ext = getObjExt(leader);
    if (!ext)
        return;
    objExtSetLastPos(ext, int32_t(objectMapX(*leader)), int32_t(objectMapY(*leader)));
    objExtSetAngle(ext, kFormedHeading);
    ext->sFormationWidth = int16_t(typeLong(leader->sGroup, kColFormation, 1));
}

}  // namespace

void cui_formSquad(const std::vector<_OBJECT*>& objects)
{
    announceForming(objects);
    _OBJECT* leader = formAround(objects);
    cui_resetSelection();
    if (!leader)
        return;
    lockObject(leader);
    settleLeader(leader);
}

void cui_formSquadInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return;
    LockAndClearObjectPtrs(list, "op_newUnits", __LINE__);
    SelectBestAlliedParty(list, x1, y1, x2, y2);
    const std::vector<_OBJECT*> chosen = objectPtrsMembers(list);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    if (chosen.empty())
        return;
    announceForming(chosen);
    _OBJECT* leader = formAround(chosen);
    if (!leader)
        return;
    lockObject(leader);
    settleLeader(leader);
    if (typeLong(leader->sGroup, kColReformAfterJoin, 0) != 0) {
        do_obj_stopSquad(leader);
        const SquadPoint centre = do_squad_getCenter(leader, false);
        CGroupCmdUtils::addNewDestination(leader, 0, centre.x, centre.y, kReformRadius, -1);
    }
}

void cui_joinSelectedSquad(_OBJECT* object)
{
    _OBJECT* first = getFirstSelectedObject();
    if (!first || !cui_liveObject(object))
        return;
    CGroupCmdUtils::joinSquad(first, object);
}

}  // namespace zq
