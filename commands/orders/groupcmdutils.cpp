// Appending and completing group commands, the setters of the command appended last and the
// host's mirror of each completed command.
#include "commands/orders/groupcmdutils.h"

#include "objects/messages/groupmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <memory>
#include <string>

namespace zq {

// Builds group commands one at a time and links them into the list that an object or its squad
// shares. addCmd creates a command, appendCmd puts it at the tail and remembers its handle in the
// builder context, the setters fill whatever command currentCmd finds there, and finishCmd mirrors
// and completes it. The order is therefore add, set, finish: a value set after finishCmd is
// missing from the message. With no current command the setters do nothing. canQueueModeSwitch
// stands apart and only reads a list.
bool g_cmdRecording = true;

namespace {

// Type class an object must have for finishCmd to mirror and complete its command.
constexpr int32_t kCompletedClass = 3;
// Cleared in the object's extension whenever a command is completed.
constexpr uint32_t kExtCmdBits = 0x400 | 0x800;

// The builder context of the game: the command appended last and the world whose store holds it.
// Commands are built one at a time on the main thread; nothing re-enters while one is built.
struct BuilderContext {
    uint32_t handle = 0;
    // Kept with the handle because a handle only has meaning in the store it came from. After a
    // change of world, currentCmd returns null instead of looking the handle up in the wrong
    // store.
    const CObjectWorld* world = nullptr;
};

BuilderContext& builder()
{
    static BuilderContext context;
    return context;
}

bool pointSet(int32_t x, int32_t y)
{
    // A point is unset only when both coordinates are -1; (-1, 40) counts as set.
    return x != -1 || y != -1;
}

_CMDLISTHEADER* newListHeader(uint32_t& list)
{
    list = objectWorld().cmdLists.add(std::make_unique<_CMDLISTHEADER>());
    return objectWorld().cmdLists.get(list);
}

// The first command of a list: every squad member shares the header and gets entry 15.
void startList(_OBJECT* object, uint32_t list)
{
    // Without a squad the object alone takes the list, and no entry is added.
    if (!squadListOf(object)) {
        object->hCmdList = list;
        return;
    }
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        member->hCmdList = list;
        gpeAdd(member, kGpeKeepProcessing, kListStartEntryTime, 0, 0);  // the host mirrors it (191)
    }
}

void mirrorText(const _OBJECT& object, int16_t which, uint32_t text)
{
    // A slot without a text sends nothing; which is 1 or 2 and tells the two slots apart.
    if (const std::string* value = objectWorld().cmdTexts.get(text))
        writeHostObjectMessage(object, NetMsg<NETMSG_SETCMDSTRING256>{which, NetVarText{*value}});
}

// The host's copy of a completed command for the clients: only code, flags, the two creation
// parameters and the points travel.
void mirrorCmd(const _OBJECT& object, const _GROUPCMD& cmd)
{
    const auto code = uint16_t(cmd.sCode);
    const auto flags = int32_t(cmd.lFlags);
    const auto a = int16_t(cmd.lX);
    const auto b = int16_t(cmd.lY);
    const bool dest = pointSet(cmd.lDestX, cmd.lDestY);
    const bool patrol = pointSet(cmd.lPatrolX, cmd.lPatrolY);
    const auto dx = int16_t(cmd.lDestX);
    const auto dy = int16_t(cmd.lDestY);
    const auto px = int16_t(cmd.lPatrolX);
    const auto py = int16_t(cmd.lPatrolY);
    // Four message forms keep unset points out of the message: a command with a destination but no
    // patrol point goes out in the DEST form.
    if (dest && patrol)
        writeHostObjectMessage(object, NetMsg<NETMSG_ADDCOMMANDTOLIST_DESTPATROL>{code, flags, a, b, dx, dy, px, py});
    else if (dest)
        writeHostObjectMessage(object, NetMsg<NETMSG_ADDCOMMANDTOLIST_DEST>{code, flags, a, b, dx, dy});
    else if (patrol)
        writeHostObjectMessage(object, NetMsg<NETMSG_ADDCOMMANDTOLIST_PATROL>{code, flags, a, b, px, py});
    else
        writeHostObjectMessage(object, NetMsg<NETMSG_ADDCOMMANDTOLIST>{code, flags, a, b});
    mirrorText(object, 1, cmd.hTexts[0]);
    mirrorText(object, 2, cmd.hTexts[1]);
}

void setText(uint32_t& slot, const char* text)
{
    // Null leaves the slot as it is, while an empty text does replace the old one.
    if (!text)
        return;
    CObjectWorld& world = objectWorld();
    // The old text is removed first, or it would stay in the store with no slot referring to it.
    // The new one is cut to kCmdTextMax characters.
    world.cmdTexts.remove(slot);
    slot = world.cmdTexts.add(std::make_unique<std::string>(std::string(text).substr(0, size_t(kCmdTextMax))));
}

}  // namespace

_GROUPCMD* CGroupCmdUtils::currentCmd()
{
    const BuilderContext& context = builder();
    return context.world == &objectWorld() ? groupCmdOf(context.handle) : nullptr;
}

void CGroupCmdUtils::appendCmd(_OBJECT* object, uint32_t handle)
{
    _GROUPCMD* cmd = groupCmdOf(handle);
    if (!object || !cmd)
        return;
    uint32_t list = object->hCmdList;
    _CMDLISTHEADER* header = cmdListOf(object);
    // The new header's handle is only in the local variable at this point; startList below writes
    // it into the object or the whole squad.
    if (!header)
        header = newListHeader(list);
    if (!header)
        return;
    // Clears links the command may still carry, so that it really ends the list.
    cmd->hNext = 0;
    cmd->hPrev = 0;
    // An empty list has no tail to link to: the command becomes both first and last, and startList
    // hands the list out. With a tail present, only the tail and the header's last handle change.
    if (_GROUPCMD* tail = groupCmdOf(header->hLast)) {
        cmd->hPrev = header->hLast;
        tail->hNext = handle;
        header->hLast = handle;
    } else {
        header->hFirst = header->hLast = handle;
        startList(object, list);
    }
    // From here on the setters act on this command; the early returns above leave the previous one
    // current.
    builder() = BuilderContext{handle, &objectWorld()};
}

_GROUPCMD* CGroupCmdUtils::finishCmd(_OBJECT* object)
{
    _GROUPCMD* cmd = currentCmd();
    // For objects of another class the command is returned neither mirrored nor completed.
    if (!object || !cmd || getTypeClass(object->sGroup) != kCompletedClass)
        return cmd;
    mirrorCmd(*object, *cmd);
    completeCmd(object, builder().handle);
    return cmd;
}

void CGroupCmdUtils::completeCmd(_OBJECT* object, uint32_t handle)
{
    const _GROUPCMD* cmd = groupCmdOf(handle);
    if (!object || !cmd)
        return;
    // A new command ends the finished state for every squad member, as they share the list.
    for (_OBJECT* member : squadMembersOrSelf(object))
        member->lObjAttribs2 &= ~kAttr2ListFinished;
    // hThird holds a single handle, so the latest marked command replaces an earlier one.
    if (cmd->lFlags & kCmdMark) {
        if (_CMDLISTHEADER* header = cmdListOf(object))
            header->hThird = handle;
    }
    if (_OBJEXT* ext = getObjExt(object))
        ext->lFlags &= ~kExtCmdBits;
}

_GROUPCMD* CGroupCmdUtils::addCmd(int32_t code, _OBJECT* object)
{
    return addCmdWithParams(code, -1, -1, object);
}

_GROUPCMD* CGroupCmdUtils::addCmdWithParams(int32_t code, int32_t paramA, int32_t paramB, _OBJECT* object)
{
    // A refused code or object gives null and leaves the current command unchanged, which is why
    // callers must check the result before using the setters.
    if (!object || code < 0 || code > 255)
        return nullptr;
    const uint32_t handle = newGroupCmd(int16_t(code), paramA, paramB);
    if (!handle)
        return nullptr;
    appendCmd(object, handle);
    return groupCmdOf(handle);
}

void CGroupCmdUtils::setCmdDest(int32_t x, int32_t y, int32_t extra)
{
    if (_GROUPCMD* cmd = currentCmd()) {
        cmd->lDestX = x;
        cmd->lDestY = y;
        cmd->lFormationSlot = extra;
    }
}

void CGroupCmdUtils::setCmdPatrolPoint(int32_t x, int32_t y)
{
    if (_GROUPCMD* cmd = currentCmd()) {
        cmd->lPatrolX = x;
        cmd->lPatrolY = y;
    }
}

void CGroupCmdUtils::setCmdTarget(const _OBJECT* target)
{
    _GROUPCMD* cmd = currentCmd();
    if (!cmd)
        return;
    // Reset first so that nothing of an earlier target remains; a null target therefore clears the
    // reference. sPad ends as -1 in both cases.
    cmd->ref = _REFOBJ{};
    if (target)
        setRefFromObject(cmd->ref, target);
    cmd->ref.sPad = -1;
}

void CGroupCmdUtils::setCmdObjects(_OBJECTPTRS* list)
{
    if (_GROUPCMD* cmd = currentCmd())
        cmd->hObjects = objectPtrsHandle(list);
}

void CGroupCmdUtils::addCmdObject(_OBJECT* object)
{
    _GROUPCMD* cmd = currentCmd();
    if (!cmd)
        return;
    _OBJECTPTRS* list = objectPtrsFromHandle(cmd->hObjects);
    // The list is created on the first call, even when object is null.
    if (!list) {
        list = createObjectPtrs(false, 0);
        cmd->hObjects = objectPtrsHandle(list);
    }
    if (object)
        addToObjectPtrs(object, list);
}

// Bits add up over several calls; taking one away needs clearCmdFlags.
void CGroupCmdUtils::setCmdFlags(uint32_t bits)
{
    if (_GROUPCMD* cmd = currentCmd())
        cmd->lFlags |= bits;
}

void CGroupCmdUtils::clearCmdFlags(uint32_t bits)
{
    if (_GROUPCMD* cmd = currentCmd())
        cmd->lFlags &= ~bits;
}

void CGroupCmdUtils::setCmdParamPair(int32_t value)
{
    if (_GROUPCMD* cmd = currentCmd()) {
        // The low half goes to slot 0 and the high half to slot 1: 0x00050003 gives 3 and 5. The
        // command's flags are left alone.
        cmd->sParams[0] = int16_t(value & 0xFFFF);
        cmd->sParams[1] = int16_t(uint32_t(value) >> 16);
    }
}

void CGroupCmdUtils::setCmdParams(int32_t p1, int32_t p0, int32_t p2, int32_t p3)
{
    _GROUPCMD* cmd = currentCmd();
    if (!cmd)
        return;
    // The signature has p1 before p0, so the values are put into slot order here and cut to 16
    // bits. addSetFormation with a = 3 and b = 7 ends as 7 in slot 0 and 3 in slot 1.
    const int16_t given[4] = {int16_t(p0), int16_t(p1), int16_t(p2), int16_t(p3)};
    const uint32_t bits[4] = {0, kCmdParam2Valid, kCmdParam3Valid, kCmdParam4Valid};
    cmd->lFlags |= kCmdParamsSet;
    for (int32_t i = 0; i < 4; ++i) {
        cmd->sParams[i] = given[i];
        // Slot 0 adds no bit of its own. Bits are only ever added here, so a second call with
        // unset values does not withdraw those of the first.
        if (given[i] != kCmdParamUnset)
            cmd->lFlags |= bits[i];
    }
}

void CGroupCmdUtils::setCmdSearchParams(int32_t distance, int32_t opsId)
{
    _GROUPCMD* cmd = currentCmd();
    if (!cmd)
        return;
    // Only distance and opsId vary; the other three slots get fixed values, so all the valid bits
    // can be set at once.
    cmd->lFlags |= kCmdParamsSet | kCmdParam2Valid | kCmdParam3Valid | kCmdParam4Valid;
    cmd->sParams[0] = 2;
    cmd->sParams[1] = int16_t(distance);
    cmd->sParams[2] = 8;
    cmd->sParams[3] = 2;
    cmd->sOpsId = opsId;
}

void CGroupCmdUtils::setCmdTexts(const char* text1, const char* text2)
{
    if (_GROUPCMD* cmd = currentCmd()) {
        setText(cmd->hTexts[0], text1);
        setText(cmd->hTexts[1], text2);
    }
}

bool CGroupCmdUtils::canQueueModeSwitch(const _OBJECT* object)
{
    if (!object || object->bDeleted || object->bDestroyed)
        return false;
    // Orders that still hold a switch to come take no second one: a repeated key would otherwise
    // queue a switch back. (A squad switching now may queue one: the queue waits for it.)
    const _CMDLISTHEADER* header = cmdListOf(object);
    const _GROUPCMD* current = currentCmdOf(object);
    // With no current command the whole list still lies ahead, so any switch in it counts.
    bool reached = current == nullptr;
    for (const _GROUPCMD* cmd = header ? groupCmdOf(header->hFirst) : nullptr; cmd; cmd = groupCmdOf(cmd->hNext)) {
        // Commands ahead of the current one in the list are already behind the object: with
        // SWITCHALTMODE followed by a current GO, the switch is ignored and the result is true.
        reached = reached || cmd == current;
        if (reached && cmd->sCode == GROUPCMD_SWITCHALTMODE)
            return false;
    }
    return true;
}

}  // namespace zq
