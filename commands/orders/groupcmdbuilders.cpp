// The simple group-command builders: each appends one or a few commands, fills them and completes
// them in order.
#include "commands/orders/groupcmdutils.h"

#include "map/missions/triggers.h"

namespace zq {

namespace {

// Builds short runs of group commands for an object's list. The add methods choose a command code,
// a flag word and up to four parameters and hand them to one of two append helpers, which add the
// command, fill it and complete it before the next one starts. The setters work on whatever
// command was appended last, so the calls inside append must keep their order.
constexpr int32_t kUnset = kCmdParamUnset;

// Appends a command with flags and, when p0 is given, the parameters p1, p0, p2, p3; completes it.
void append(_OBJECT* object, int32_t code, uint32_t flags)
{
    // When nothing was appended, the setters below would still change the previously appended
    // command, so the helper leaves at once.
    if (!CGroupCmdUtils::addCmd(code, object))
        return;
    CGroupCmdUtils::setCmdFlags(flags);
    CGroupCmdUtils::finishCmd(object);
}

void append(_OBJECT* object, int32_t code, uint32_t flags, int32_t p0, int32_t p1 = kUnset, int32_t p2 = kUnset,
            int32_t p3 = kUnset)
{
    if (!CGroupCmdUtils::addCmd(code, object))
        return;
    CGroupCmdUtils::setCmdFlags(flags);
    // p1 stands before p0 in this call; p0 still ends up in parameter slot 0.
    CGroupCmdUtils::setCmdParams(p1, p0, p2, p3);
    CGroupCmdUtils::finishCmd(object);
}

}  // namespace

void CGroupCmdUtils::addFireTrigger(_OBJECT* object, int32_t trigger)
{
    append(object, GROUPCMD_FIRETRIGGER, 0x6, trigger);
}

void CGroupCmdUtils::addWaitForTrigger(int32_t trigger, _OBJECT* object)
{
    // append refuses a null object by itself; this check keeps the trigger's value from being
    // raised with no command waiting for it.
    if (!object)
        return;
    append(object, GROUPCMD_WAITFORTRIGGER, 0x106, trigger);
    gameTriggers().addValue(trigger, 1);
}

void CGroupCmdUtils::addWait(_OBJECT* object, int32_t ticks)
{
    append(object, GROUPCMD_WAIT, 0x106, ticks);
}

void CGroupCmdUtils::addIdle(_OBJECT* object)
{
    append(object, GROUPCMD_IDLE, 0x102);
}

void CGroupCmdUtils::addGroupTo(_OBJECT* object, const _OBJECT* other)
{
    if (!object || !other)
        return;
    // The mode commands have to stand in the list before GROUPTO so that they are reached first.
    addEnsureMoveableMode(object);
    append(object, GROUPCMD_GROUPTO, 0x106, int16_t(other->sOpsId & 0xFFFF));
}

void CGroupCmdUtils::addJmpOnState(int32_t a, _OBJECT* object, int32_t b)
{
    append(object, GROUPCMD_JMP_ONSTATE_MAINCMD, 0x6, b, a);
}

void CGroupCmdUtils::addEndCommands(_OBJECT* object)
{
    append(object, GROUPCMD_ENDCOMMANDS, 0x102);
}

void CGroupCmdUtils::addWaitForOthers(_OBJECT* object)
{
    // endWaitForDistance can later turn this command into STOPUNITANDEXIT, while
    // hasOpenDestination looks for the WAITFOROTHERS behind it at the tail.
    append(object, GROUPCMD_WAITFORDISTANCE, 0x104, 0);
    append(object, GROUPCMD_WAITFOROTHERS, 0x542);
}

void CGroupCmdUtils::addSetFormation(_OBJECT* object, int32_t a, int32_t b)
{
    append(object, GROUPCMD_WAITFOROTHERS, 0x542);
    append(object, GROUPCMD_SETFORMATION, 0x304, b, a);
}

void CGroupCmdUtils::addSwitchAltMode(_OBJECT* object, int32_t mode)
{
    append(object, GROUPCMD_SWITCHALTMODE, 0x106, mode);
}

// The five commands belong together in this order, with the jump right behind the test and the
// switch between the jump and CONTINUE. canQueueModeSwitch counts this switch too while it lies
// ahead.
void CGroupCmdUtils::addEnsureMoveableMode(_OBJECT* object)
{
    append(object, GROUPCMD_WAITFORNOMODESWITCHING, 0x100);
    append(object, GROUPCMD_ISINMOVEABLEOPMODE, 0);
    append(object, GROUPCMD_JMP_ONSTATE, 0xc, 2, 1);
    append(object, GROUPCMD_SWITCHALTMODE, 0x100);
    append(object, GROUPCMD_CONTINUE, 0);
}

void CGroupCmdUtils::addSetGroundTarget(_OBJECT* object, int32_t a, int32_t b, int32_t c)
{
    // c fills slot 0, a slot 1 and b slot 2; slot 3 stays unset.
    append(object, GROUPCMD_SETGROUNDTARGET, 0x806, c, a, b);
}

void CGroupCmdUtils::addSetDme(int32_t a, _OBJECT* object, int32_t b)
{
    append(object, GROUPCMD_SETDME, 0x106, b, a);
}

void CGroupCmdUtils::addDodgeBuildings(_OBJECT* object)
{
    append(object, GROUPCMD_ISLASTMOVEMENTMAINCOMMAND, 0x2);
    append(object, GROUPCMD_JMP_ONSTATE_LABEL, 0xc, 1, 0);
    append(object, GROUPCMD_WAITFOROTHERS, 0x100);
    append(object, GROUPCMD_DODGEBUILDINGS, 0x800);
    append(object, GROUPCMD_CONTINUE, 0x2000);
}

}  // namespace zq
