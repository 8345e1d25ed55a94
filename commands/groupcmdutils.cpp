// The group-command builders' first form: start, parameters, texts and finishing into the list.
#include "commands/groupcmdutils.h"

#include "objects/commandlists.h"
#include "objects/objectworld.h"

#include <memory>
#include <string>

namespace zq {

// Builds one group command at a time in a single shared pending slot. addCmdWithParams creates the
// command, setCmdParams and setCmdText fill in whatever is pending, and finishCmd appends it to
// the object's list and empties the slot. The calls must come in that order, and starting another
// command first discards the unfinished one.
bool g_cmdRecording = true;

namespace {

// The command started and not yet finished, the object it was started for and the world whose
// store holds it.
struct Pending {
    uint32_t handle = 0;
    const _OBJECT* object = nullptr;
    const CObjectWorld* world = nullptr;
};

Pending& pending()
{
    static Pending instance;
    return instance;
}

_GROUPCMD* pendingCmd()
{
    // A handle belongs to the store that issued it, so after a change of world the pending command
    // counts as absent.
    return pending().world == &objectWorld() ? groupCmdOf(pending().handle) : nullptr;
}

}  // namespace

_GROUPCMD* CGroupCmdUtils::addCmdWithParams(int32_t x, int32_t y, int32_t code, _OBJECT* object)
{
    if (!object || !isGroupCmdCode(code))
        return nullptr;
    Pending& started = pending();
    if (pendingCmd())
        deleteGroupCmd(started.handle);  // an unfinished command is dropped
    started = Pending{newGroupCmd(int16_t(code), int16_t(x), int16_t(y)), object, &objectWorld()};
    return pendingCmd();
}

void CGroupCmdUtils::setCmdParams(int32_t p1, int32_t p2, int32_t p3, int32_t p4)
{
    _GROUPCMD* cmd = pendingCmd();
    if (!cmd)
        return;
    const int16_t params[4] = {int16_t(p1), int16_t(p2), int16_t(p3), int16_t(p4)};
    // The first parameter has no valid bit. If only p2 is kCmdParamUnset, all four values are
    // stored but just the bits for the third and fourth are set.
    const uint32_t validBits[4] = {0, kCmdParam2Valid, kCmdParam3Valid, kCmdParam4Valid};
    cmd->lFlags |= kCmdParamsSet;
    for (int32_t i = 0; i < 4; ++i) {
        cmd->sParams[i] = params[i];
        if (params[i] != kCmdParamUnset)
            cmd->lFlags |= validBits[i];
    }
}

void CGroupCmdUtils::setCmdText(int32_t slot, std::string_view text)
{
    _GROUPCMD* cmd = pendingCmd();
    if (!cmd || slot < 0 || slot > 1)
        return;
    CObjectWorld& world = objectWorld();
    world.cmdTexts.remove(cmd->hTexts[slot]);
    cmd->hTexts[slot] = world.cmdTexts.add(std::make_unique<std::string>(text.substr(0, kCmdTextMax)));
}

_GROUPCMD* CGroupCmdUtils::finishCmd(_OBJECT* object)
{
    Pending& started = pending();
    // A mismatched object leaves the command pending, so the right one can still finish it.
    if (!object || !pendingCmd() || started.object != object)
        return nullptr;
    const uint32_t handle = started.handle;
    // Without this the next addCmdWithParams would delete a command already in the object's list.
    started = Pending{};
    appendCmdToList(object, handle);
    object->hCurrentCmd = handle;
    return groupCmdOf(handle);
}

bool CGroupCmdUtils::canQueueModeSwitch(const _OBJECT* object)
{
    return object != nullptr;
}

bool CGroupCmdUtils::upgradeUpgradeSlot(_OBJECT*, int32_t)
{
    return false;
}

}  // namespace zq
