// Command groups: joining, leaving, the key join of placed objects, the operating-mode switch and
// deletion of a member.
#include "objects/orders/cmdgroups.h"

#include "behaviour/events/events.h"
#include "behaviour/handlers/formmark.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/squads/squads.h"
#include "behaviour/units/unitstop.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/commandlists.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/locklist.h"
#include "objects/processing/modeswitch.h"
#include "objects/world/objectkeys.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/time/gametime.h"

#include <vector>

namespace zq {

namespace {

bool g_joinInProgress = false;

}  // namespace

bool isJoinInProgress()
{
    return g_joinInProgress;
}

// Saves the former value instead of assuming false, so guards can nest: the inner one restores
// true and only the outermost returns the flag to what it was before.
CJoinInProgress::CJoinInProgress() : m_previous(g_joinInProgress)
{
    g_joinInProgress = true;
}

CJoinInProgress::~CJoinInProgress()
{
    g_joinInProgress = m_previous;
}

namespace {

constexpr int16_t kColFormation = 31;
constexpr size_t kSpecialWord36 = 36;

bool hasCol102(const _OBJECT* object)
{
    return typeHas(object->sGroup, kColThreeFloats);
}

// A unit counts as moving as soon as it wants a speed or has a path index above 0, even if it
// still stands.
bool isMoving(const _OBJECT* object)
{
    return object->fSpeed != 0.0f || object->fWantedSpeed != 0.0f || object->sPathIndex > 0;
}

void clearWord36(_OBJECT* object)
{
    writeRecordView<int16_t>(*object, kSpecialWord36, 0);
}

void clearWord36OfCol102Members(_OBJECT* object)
{
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (hasCol102(member))
            clearWord36(member);
    }
}

// Marks the group's record as settling after a join, unless a member is on its way.
void markSettling(_OBJECT* side)
{
    _OBJEXT* ext = getObjExt(side);
    if (!ext)
        return;
    // Set first and withdrawn in the loop, so a single moving member is enough to leave the group
    // unmarked.
    ext->lFlags |= kObjExtSettling;
    ext->lSettleTime = getGameTime();
    for (const _OBJECT* member : squadMembersOrSelf(side)) {
        if (isMoving(member)) {
            ext->lFlags &= ~kObjExtSettling;
            ext->lSettleTime = 0;
        }
    }
}

// The member that the opsid map names for the group's key; null when none of them.
_OBJECT* keyHolder(_OBJECT* object)
{
    // The map may name an object outside this group for the key. That gives null, so the caller
    // does not erase an entry belonging to someone else.
    _OBJECT* holder = objectWorld().opsIds.find(object->sOpsId);
    if (!holder)
        return nullptr;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member == holder)
            return holder;
    }
    return nullptr;
}

// A group list holding the object, for an object outside any group.
_OBJECTPTRS* ensureGroupList(_OBJECT* object)
{
    if (_OBJECTPTRS* list = squadListOf(object))
        return list;
    // The list frees itself with its last member, which releaseFromCmdGroup relies on for a group
    // of one.
    _OBJECTPTRS* list = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
    addToObjectPtrs(object, list);
    object->hSquad = objectPtrsHandle(list);
    return list;
}

// The command the joiners continue with: the group's current one, past a leading movement.
uint32_t sharedStartCommand(_OBJECTPTRS* ownerList)
{
    const uint32_t start = getCurrentCmdHandle(getFirstObjectPtr(ownerList));
    const _GROUPCMD* cmd = groupCmdOf(start);
    // If the group is on a GO followed by another order, joiners start at that other order; with
    // any other current command they start at that command.
    if (cmd && (cmd->sCode == GROUPCMD_GO || cmd->sCode == GROUPCMD_GO_LAND))
        return cmd->hNext;
    return start;
}

// Column-102 members first (the list's order otherwise kept).
void sortCol102First(_OBJECTPTRS* list)
{
    sortObjectPtrs(list, [](const _OBJECT* object) { return hasCol102(object) ? 0u : 1u; });
}

void applySpecialMembers(_OBJECT* owner, _OBJECTPTRS* group, _OBJEXT* ext)
{
    bool any = false;
    for (const _OBJECT* member : objectPtrsMembers(group))
        any = any || hasCol102(member);
    // Without a column-102 member the bonus bits are dropped and the order of the group is left
    // alone.
    if (!any) {
        ext->lFlags &= ~kObjExtBonusBits;
        return;
    }
    ext->lFlags |= kObjExtHasCol102Member;
    sortCol102First(group);
    // The lock list is sorted as well when the group is selected, so both lists put these members
    // first.
    if (getFirstObjectPtr(group)->bSelected)
        sortCol102First(&objectWorld().lockList);
    do_squad_setBonusKind(owner);
}

}  // namespace

// Moves the joiner together with its whole group into the owner's group. The joiners' key entry,
// record and command list are released while their handles still lead to them; only then are the
// owner's handles written over them, and the old list goes last.
void appendToCmdGroup(_OBJECT* joiner, _OBJECT* owner, bool shareCommands, bool continueCurrent,
                      bool applyFormation)
{
    if (!joiner || !owner || joiner == owner)
        return;
    // Both already share a live group, so there is nothing to join.
    if (joiner->hSquad && joiner->hSquad == owner->hSquad && squadListOf(joiner))
        return;
    CObjectWorld& world = objectWorld();
    if (g_cmdRecording)
        writeHostObjectMessage(*joiner, NetMsg<NETMSG_APPENDCMDGROUP>{owner->sHostObjNr});
    markSettling(owner);
    markSettling(joiner);

    // A lone object gets a list of its own, so single units and whole groups take the same path
    // below.
    _OBJECTPTRS* joiners = ensureGroupList(joiner);
    if (_OBJECT* holder = keyHolder(joiner))
        world.opsIds.erase(holder->sOpsId, holder);
    freeObjExt(joiner);

    _OBJEXT* ext = getObjExt(owner);
    if (!squadListOf(owner)) {
        ensureGroupList(owner);
        // Only an owner that had no group takes the formation kind from its type; a 0 in the
        // column leaves the record's kind as it is.
        if (const int32_t kind = typeLong(owner->sGroup, kColFormation, 1))
            ext->sFormationKind = int16_t(kind);
    }
    _OBJECTPTRS* group = squadListOf(owner);
    // A copy that outlives the joiners' list, which is freed before the last loops over these
    // members.
    const std::vector<_OBJECT*> moving = objectPtrsMembers(joiners);
    for (_OBJECT* member : moving)
        member->lObjAttribs2 = (member->lObjAttribs2 & ~kAttr2LockBits) | (owner->lObjAttribs2 & kAttr2LockBits);
    // At this point the group holds only the owner's side, so a selected joiner brings the owner's
    // members into the selection with it.
    if (objectsOnHostPath() && joiner->bSelected) {
        for (_OBJECT* member : objectPtrsMembers(group))
            lockObject(member);
    }
    // Until the old list is freed below, each joiner is a member of both lists and has a back-link
    // to each.
    for (_OBJECT* member : moving)
        addToObjectPtrs(member, group);
    // Runs after the joiners were added, so old and new members alike end up with the joiner's
    // lock party.
    for (_OBJECT* member : objectPtrsMembers(group))
        member->sLockParty = joiner->sLockParty;

    const _CMDLISTHEADER* list = cmdListOf(owner);
    const bool share = shareCommands && list;
    // Worked out before the joiners take over the owner's list. Without sharing, or when they are
    // to begin at the front, it stays 0.
    const uint32_t start = share && continueCurrent ? sharedStartCommand(group) : 0;
    // Skipped when both already use the same command list, since freeing it would take the owner's
    // orders away.
    if (cmdListOf(joiner) && joiner->hCmdList != owner->hCmdList)
        freeCmdList(joiner, false);  // the joiners' own orders end with their group
    for (_OBJECT* member : moving) {
        member->hSquad = owner->hSquad;
        member->hCmdList = owner->hCmdList;
        member->hObjExt = owner->hObjExt;
        member->hCurrentCmd = 0;
        ++ext->sMemberCount;
        setRefFromObject(ext->lastMember, member);
        setOpsIdAndFacing(member, owner->sOpsId, owner->lLockedForThreadId, owner->sHeading);
        if (share) {
            // Joiners either continue at the group's current place or begin with the first command
            // of the list.
            member->hCurrentCmd = continueCurrent ? start : list->hFirst;
            member->lObjAttribs2 = (member->lObjAttribs2 & ~kAttr2ListChanged) | kAttr2JoinedList;
        }
    }
    freeObjectPtrs(joiners);

    do_squad_spreadTimes(owner);
    clearWord36OfCol102Members(owner);
    applySpecialMembers(owner, group, ext);
    for (_OBJECT* member : moving)
        do_obj_applyFormMark(member);
    for (_OBJECT* member : objectPtrsMembers(group))
        do_event_fire(member, kEventJoinedGroup, false);
    if (applyFormation && typeLong(getFirstObjectPtr(group)->sGroup, kColFormation, 0))
        ext->lFlags |= kObjExtFormationBits;
}

// Takes the object out of its group and gives it a key of its own. If the map named it for the
// group's key, that key passes to the first member left, so the group can still be found by it.
void releaseFromCmdGroup(_OBJECT* object)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    writeHostObjectMessage(*object, NetMsg<NETMSG_RELEASEFROMCMDGROUP>{});
    writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{object->sObjNr, object->lUniqueId});
    object->lObjAttribs2 &= ~kAttr2LockBits;
    object->sLockParty = -1;
    do_event_fire(object, kEventLeftGroup, false);

    if (_OBJEXT* ext = objExtOf(object)) {
        objExtReleaseMember(ext, object);
        // The record is freed only with its last user; otherwise the object just lets go of its
        // handle below.
        if (ext->sMemberCount <= 0) {
            freeObjExt(object);
        } else if (hasCol102(object)) {
            ext->lFlags &= ~kObjExtHasCol102Member;
        }
        object->hObjExt = 0;
    }
    if (objectsOnHostPath())
        unlockObject(object);

    // Taken out under the old key, before takeNewRunTimeKey changes it and files the object again.
    if (object->lObjAttribs3 & kAttr3InOpsIdGrid)
        opsIdSectorsRemoveObject(world.osectors, object);
    const int32_t groupKey = object->sOpsId;
    // Must be asked before the new key is taken, because it decides whether the group needs
    // another holder.
    const bool carriedKey = world.opsIds.find(groupKey) == object;
    if (carriedKey)
        world.opsIds.erase(groupKey, object);
    takeNewRunTimeKey(object);

    _OBJECTPTRS* group = squadListOf(object);
    // Alone or without a group, the object is the last user of its commands, so they are freed
    // here. In a larger group the handle is merely cleared further down, as the others still use
    // the list.
    if (!group || group->lObjectCnt <= 1) {
        freeCmdList(object);
        clearWord36(object);
        removeFromObjectPtrs(group, object);  // a group of one goes with it
        object->hSquad = 0;
        return;
    }
    object->sFormationX = 0;
    object->sFormationY = 0;
    removeFromObjectPtrs(group, object);
    // The group had at least two members, so one is left to be first.
    _OBJECT* first = getFirstObjectPtr(group);
    if (carriedKey)
        world.opsIds.insert(groupKey, first);
    object->hSquad = 0;
    object->hCmdList = 0;
    object->hCurrentCmd = 0;
    clearWord36OfCol102Members(first);
    if (_OBJEXT* remaining = getObjExt(first))
        remaining->lFlags |= kObjExtMemberLeft;
}

// Looks through the party list for another object with the key and joins its group. If there is
// none, the object simply takes the key and keeps its lock and heading.
void joinGroupByKey(_OBJECT* object, int32_t opsId)
{
    if (!object)
        return;
    _OBJECT* other = nullptr;
    forEachObjectPtr(&objectWorld().partyList, [&](_OBJECT* candidate) {
        // Only the first match is kept; the walk goes on but later matches change nothing.
        if (!other && candidate != object && candidate->sOpsId == opsId)
            other = candidate;
        return 0;
    });
    if (!other) {
        setOpsIdAndFacing(object, opsId, object->lLockedForThreadId, object->sHeading);
        return;
    }
    appendToCmdGroup(object, other, false, true, false);
    // The last position becomes the mean of all members after the join, summed in 64 bits. With x
    // at 100, 200 and 330 the sum 630 gives 210.
    int64_t xSum = 0;
    int64_t ySum = 0;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(other);
    for (const _OBJECT* member : members) {
        xSum += int64_t(objectMapX(*member));
        ySum += int64_t(objectMapY(*member));
    }
    const int64_t count = int64_t(members.size());
    objExtSetLastPos(getObjExt(other), int32_t(xSum / count), int32_t(ySum / count));
}

// A non-zero mode switches at once, while mode 0 queues the switch behind the group's other
// commands. Off the host path only the request is sent and nothing changes locally.
void setOperatingMode(int32_t mode, _OBJECT* object)
{
    if (!object || !isTypeItemEnabled(object->sGroup, object->sParty))
        return;
    if (!objectsOnHostPath()) {
        writeClientRequest(NetMsg<NETMSG_SWITCHALTERNATEMODE>{object->sHostObjNr, object->lUniqueId, int16_t(mode)});
        return;
    }
    if (mode) {
        const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
        // All members are checked before the first one is halted, so a group with a member in the
        // middle of a switch is left untouched.
        for (const _OBJECT* member : members) {
            if (member->lObjAttribs3 & kAttr3SwitchStepBits)
                return;
        }
        // Every member halts where it stands and asks for a switch with stopping.
        for (_OBJECT* member : members) {
            do_obj_halt(member, 1, 0, 0);
            requestModeSwitch(member, 1);
        }
        return;
    }
    if (!CGroupCmdUtils::canQueueModeSwitch(object))
        return;
    const struct {
        int16_t code;
        uint32_t flags;
        int16_t param1;
    } steps[] = {{GROUPCMD_WAITFORDISTANCE, 0x100, 0}, {GROUPCMD_WAITFOROTHERS, 0x500, kCmdParamUnset},
                 {GROUPCMD_SWITCHALTMODE, 0x540, -1}};
    // The steps are queued in table order: two waits, then the switch. If a command cannot be
    // added the loop stops, and those queued before it stay.
    for (const auto& step : steps) {
        _GROUPCMD* cmd = CGroupCmdUtils::addCmdWithParams(step.code, 0, 0, object);
        if (!cmd)
            return;
        cmd->lFlags |= step.flags;
        // The middle step carries kCmdParamUnset and so leaves the parameters of its command
        // alone.
        if (step.param1 != kCmdParamUnset)
            CGroupCmdUtils::setCmdParams(kCmdParamUnset, step.param1, kCmdParamUnset, kCmdParamUnset);
        CGroupCmdUtils::finishCmd(object);
    }
}

// Releases the object's share of the group record and hands its key on. Unlike releaseFromCmdGroup
// it gives out no new key and does not take the object off the group list.
void leaveGroupOnDeletion(_OBJECT* object)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    if (_OBJEXT* ext = objExtOf(object)) {
        // Kept aside because the object's own handle is zeroed before the record may have to be
        // removed.
        const uint32_t handle = object->hObjExt;
        objExtReleaseMember(ext, object);
        object->hObjExt = 0;
        if (ext->sMemberCount <= 0) {  // its last user: the grids have already let go of it
            // The last-position entry is removed while the record still exists, as its coordinates
            // are read from there.
            if (_OBJECT* last = getRefObject(ext->lastMember))
                opsIdLastPosRemove(world.osectorsLastPos, last, ext->lLastPosX, ext->lLastPosY);
            world.objExts.remove(handle);
        }
    }
    _OBJECTPTRS* group = squadListOf(object);
    // If the map names another object for the key, that entry stays valid and nothing has to move.
    if (!group || world.opsIds.find(object->sOpsId) != object)
        return;
    for (_OBJECT* member : objectPtrsMembers(group)) {
        // The object is still in the list, so it must be passed over or the key would stay with
        // it.
        if (member != object) {
            world.opsIds.insert(object->sOpsId, member);
            return;
        }
    }
}

}  // namespace zq
