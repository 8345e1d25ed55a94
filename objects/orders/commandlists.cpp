// Command lists: records by handle, appending, the group's current command, stepping, freeing,
// point and patrol queries, and the hooks of object deletion.
#include "objects/orders/commandlists.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/orders/groupcmdutils.h"
#include "map/missions/triggers.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace zq {

namespace {

// Keeps the linked command lists that squad members share; headers and commands live in the object
// world's stores and are reached by handle. A command is created first and then appended, and
// nextCmd moves one object's own position along the chain while its squadmates stay where they
// are. getCurrentCmdHandle folds those separate positions into one answer for the squad. Freeing
// settles refunds and triggers before the records go, then clears the handles the members held.
MouseMapPositionFn g_mousePosition = nullptr;

// The commands of a list in order.
std::vector<uint32_t> listCommands(const _CMDLISTHEADER* header)
{
    std::vector<uint32_t> out;
    if (!header)
        return out;
    for (uint32_t handle = header->hFirst; handle;) {
        const _GROUPCMD* cmd = groupCmdOf(handle);
        if (!cmd)
            break;
        out.push_back(handle);
        handle = cmd->hNext;
    }
    return out;
}

// The price of a GROUPCMD_SETBUILDING whose building was never placed goes back to the party.
void refundUnbuiltBuilding(const _OBJECT* object, const _GROUPCMD& cmd)
{
    const _OBJECTPTRS* built = objectPtrsFromHandle(cmd.hObjects);
    // A missing or empty object list counts as unbuilt; a single object in it withholds the
    // refund.
    if (!objectsOnHostPath() || (built && built->lObjectCnt > 0))
        return;
    _PRICE refund = getTypePrice(g_itemDb, cmd.sParams[0]);
    resNetworks().addToParty(object->sParty, refund);
}

// What a command leaves behind when its list is freed.
void releaseCommand(const _OBJECT* object, const _GROUPCMD& cmd)
{
    switch (cmd.sCode) {
    case GROUPCMD_SETBUILDING:
        refundUnbuiltBuilding(object, cmd);
        break;
    case GROUPCMD_WAITFORTRIGGER:
        if (cmd.sParams[1] == 0)
            gameTriggers().addValue(cmd.sParams[0], -1);
        break;
    case GROUPCMD_FIRETRIGGER:
        gameTriggers().remove(cmd.sParams[0]);
        break;
    default:
        break;
    }
}

}  // namespace

_GROUPCMD* groupCmdOf(uint32_t handle)
{
    return objectWorld().groupCmds.get(handle);
}

_CMDLISTHEADER* cmdListOf(const _OBJECT* object)
{
    return object ? objectWorld().cmdLists.get(object->hCmdList) : nullptr;
}

_GROUPCMD* currentCmdOf(const _OBJECT* object)
{
    return object ? groupCmdOf(object->hCurrentCmd) : nullptr;
}

uint32_t newGroupCmd(int16_t code, int32_t x, int32_t y)
{
    return objectWorld().groupCmds.add(std::make_unique<_GROUPCMD>(newGroupCmdRecord(code, x, y)));
}

// Neither relinks the neighbours nor updates the header, so a caller that keeps the rest of the
// list must unlink the command itself.
void deleteGroupCmd(uint32_t handle)
{
    CObjectWorld& world = objectWorld();
    const _GROUPCMD* cmd = world.groupCmds.peek(handle);
    if (!cmd)
        return;
    freeObjectPtrs(objectPtrsFromHandle(cmd->hObjects));
    for (uint32_t text : cmd->hTexts)
        world.cmdTexts.remove(text);
    world.groupCmds.remove(handle);
}

void appendCmdToList(_OBJECT* object, uint32_t handle)
{
    _GROUPCMD* cmd = groupCmdOf(handle);
    if (!object || !cmd)
        return;
    CObjectWorld& world = objectWorld();
    _CMDLISTHEADER* header = cmdListOf(object);
    if (!header) {
        const uint32_t list = world.cmdLists.add(std::make_unique<_CMDLISTHEADER>());
        header = world.cmdLists.get(list);
        if (!header)
            return;
        // Members get the new list but keep their current command; nextCmd starts a member at the
        // first entry when that handle resolves to nothing.
        for (_OBJECT* member : squadMembersOrSelf(object))
            member->hCmdList = list;
    }
    // Appending 7 and then 9 to an empty list: 7 becomes first and last with hPrev 0; 9 then gets
    // hPrev 7, 7 gets hNext 9, and hLast moves to 9 while hFirst stays 7.
    cmd->hNext = 0;
    cmd->hPrev = header->hLast;
    if (_GROUPCMD* last = groupCmdOf(header->hLast))
        last->hNext = handle;
    else
        header->hFirst = handle;
    header->hLast = handle;
}

_GROUPCMD* getCurrentCmd(_OBJECT* object)
{
    return groupCmdOf(getCurrentCmdHandle(object));
}

uint32_t getCurrentCmdHandle(_OBJECT* object)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    if (!header)
        return 0;
    if (squadBlockGetSize(object) <= 1)
        return object->hCurrentCmd;
    // With commands A (main), B, C (main), D and members at B and D, the furthest index is 3; D is
    // not main, so the walk back answers C.
    const std::vector<uint32_t> commands = listCommands(header);
    int32_t furthest = -1;
    for (const _OBJECT* member : squadMembersOrSelf(object)) {
        for (int32_t i = int32_t(commands.size()) - 1; i > furthest; --i) {
            if (commands[size_t(i)] == member->hCurrentCmd) {
                furthest = i;
                break;
            }
        }
    }
    for (int32_t i = furthest; i >= 0; --i) {
        if (groupCmdOf(commands[size_t(i)])->lFlags & kCmdMain)
            return commands[size_t(i)];
    }
    // Reached when no member stands on a listed command, or no main command lies at or before the
    // furthest one.
    return header->hFirst;
}

void nextCmd(_OBJECT* object)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    if (!header)
        return;
    const _GROUPCMD* current = currentCmdOf(object);
    if (!current) {
        object->hCurrentCmd = header->hFirst;  // not started yet: the first command
        return;
    }
    if (current->hNext) {
        object->hCurrentCmd = current->hNext;
        const _GROUPCMD* next = groupCmdOf(current->hNext);
        // Stepping onto a closing NOP already finishes the list, without waiting for another call.
        if (object->hCurrentCmd == header->hLast && next && next->sCode == GROUPCMD_NOP)
            object->lObjAttribs2 |= kAttr2ListFinished;
        return;
    }
    // A list ending in GO gets a NOP at GO's point and the object moves onto it. Further calls
    // find the NOP as current and only set the finished bit again, so NOPs do not pile up.
    if (current->sCode != GROUPCMD_NOP) {
        if (CGroupCmdUtils::addCmdWithParams(GROUPCMD_NOP, int16_t(current->lX), int16_t(current->lY), object)) {
            CGroupCmdUtils::setCmdFlags(kCmdMain);
            CGroupCmdUtils::finishCmd(object);
            object->hCurrentCmd = cmdListOf(object)->hLast;
        }
    }
    object->lObjAttribs2 |= kAttr2ListFinished;
}

void markCmdListChanged(_OBJECT* object)
{
    if (!cmdListOf(object))
        return;
    // Marks this object alone; squadmates sharing the list keep their own bits and state.
    object->lObjAttribs2 |= kAttr2ListChanged;
    object->sCmdState = 0;
}

void freeCmdList(_OBJECT* object, bool tellPeers)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    const _CMDLISTHEADER* header = cmdListOf(object);
    if (!header) {
        object->hCmdList = 0;
        object->hCurrentCmd = 0;
        return;
    }
    if (tellPeers)
        writeHostObjectMessage(*object, NetMsg<NETMSG_FREECMDLIST>{});
    for (uint32_t handle : listCommands(header)) {
        // Must precede the deletion: the refund check reads the command's object list, which
        // deleteGroupCmd frees.
        releaseCommand(object, *groupCmdOf(handle));
        deleteGroupCmd(handle);
    }
    // Copied because the loop may zero the object's own hCmdList, while the comparison and the
    // final remove still need the handle.
    const uint32_t list = object->hCmdList;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member->hCmdList == list) {
            member->hCmdList = 0;
            member->hCurrentCmd = 0;
        }
    }
    object->hCmdList = 0;
    object->hCurrentCmd = 0;
    world.cmdLists.remove(list);
}

_GROUPCMD* findCmdAtPoint(_OBJECT* object, int32_t x, int32_t y)
{
    // An x of -1 replaces both coordinates, whatever y was; with no source installed, or one that
    // answers false, nothing is found.
    if (x == -1 && !(g_mousePosition && g_mousePosition(x, y)))
        return nullptr;
    for (uint32_t handle : listCommands(cmdListOf(object))) {
        _GROUPCMD* cmd = groupCmdOf(handle);
        // The bounds are inclusive: a patrol point at (100, 200) matches (120, 180) but not (121,
        // 200).
        if (std::abs(cmd->lPatrolX - x) <= kPatrolPointTolerance && std::abs(cmd->lPatrolY - y) <= kPatrolPointTolerance)
            return cmd;
    }
    return nullptr;
}

void setMouseMapPositionSource(MouseMapPositionFn source)
{
    g_mousePosition = source;
}

_GROUPCMD* findPatrolStartCmd(_OBJECT* object)
{
    const std::vector<uint32_t> commands = listCommands(cmdListOf(object));
    const _GROUPCMD* jump = nullptr;
    // No early exit, so the last patrol jump in the list decides.
    for (uint32_t handle : commands) {
        if (const _GROUPCMD* cmd = groupCmdOf(handle); cmd->sCode == GROUPCMD_JMP_PATROLBEGIN)
            jump = cmd;
    }
    if (!jump)
        return nullptr;
    for (uint32_t handle : commands) {
        _GROUPCMD* cmd = groupCmdOf(handle);
        // Needs exact equality with the jump's destination, unlike the tolerance in
        // findCmdAtPoint; the first match wins.
        if (cmd->lPatrolX == jump->lDestX && cmd->lPatrolY == jump->lDestY)
            return cmd;
    }
    return nullptr;
}

bool isPatrolling(_OBJECT* object)
{
    // The bit alone is not enough: the list must also still hold a patrol jump.
    if (!object || !(object->lObjAttribs2 & kAttr2Patrolling))
        return false;
    for (uint32_t handle : listCommands(cmdListOf(object))) {
        if (groupCmdOf(handle)->sCode == GROUPCMD_JMP_PATROLBEGIN)
            return true;
    }
    return false;
}

const _OBJECTPTRS* squadMemberList(const _OBJECT* object)
{
    return squadListOf(object);
}

bool groupHasOtherMembers(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    // Compares the two ends of the list, so a single entry gives false and the answer does not
    // depend on which member is passed.
    return list && getFirstObjectPtr(list) != objectPtrItem(list->tail).object;
}

void freeCommandList(_OBJECT* object)
{
    // Also clears the list for squadmates sharing it, and tells peers by default.
    freeCmdList(object);
}

void clearExtensionFlag(_OBJECT* object)
{
    // Group members share this record, so the bit changes for all of them.
    if (_OBJEXT* ext = objExtOf(object))
        ext->lFlags &= ~kObjExtHasCol102Member;
}

void deleteSecondRefSet(_OBJECT* object)
{
    if (!object)
        return;
    CSlotStore<CObjectVector>& store = objectWorld().refSets;
    if (store.peek(object->hRefSets[1]))
        store.remove(object->hRefSets[1]);
    object->hRefSets[1] = 0;
}

}  // namespace zq
