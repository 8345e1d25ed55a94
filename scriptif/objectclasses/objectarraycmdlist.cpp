// The command-list methods of "array.object": each locks the lead object's squad for the running
// script thread, may write a "[CL]" log line and appends its builder's commands to the squad's list.
#include "scriptif/objectclasses/objectarraysupport.h"

#include "behaviour/orders/squadorders.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/commandlists.h"
#include "objects/processing/modeswitch.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/support/scripterror.h"

namespace zq {

namespace {

// The flag the script orders append with: behind the present commands.
constexpr uint32_t kListFlag = kOrderAppend;
// Set on the command that cmdAddLockForThread appends.
constexpr int32_t kLockForThreadFlag = 0x800;
// Fills the parameter slots a command leaves open. As an int32_t it is 32768, so it differs from
// every value an int16_t can hold.
constexpr int32_t kNotGiven = 0x8000;
// Bit 28 of the extension's lFlags; cmdClear takes it away once the squad has been stopped.
constexpr uint32_t kExtBlocksPlacement = 1u << 28;
// Bit 5 of a member's lObjAttribs2; cmdIsCompleted reads it as the sign that the member's list has
// been worked off.
constexpr uint32_t kAttr2ListDone = 1u << 5;
constexpr int16_t kColRepairable = 453;

// Gate for the build and continue orders. Only the lead object is tested, not the rest of its
// squad.
bool isBuilder(const _OBJECT* object)
{
    return isTypeNamed(object, {"GROUP_HU_BUILDBOT", "GROUP_AI_WORKER", "GROUP_CU_SLAVE"});
}

// The builder may repair the target: a live object of its party, other than itself, of a type that
// can be repaired.
bool canRepair(const _OBJECT* target, const _OBJECT* builder)
{
    // The null tests come first because the party and type are read through both pointers. The
    // type test applies to the target, so any lead of the same party passes, builder or not.
    return target && builder && target != builder && target->sParty == builder->sParty &&
           typeHas(target->sGroup, kColRepairable);
}

// A member whose operating-mode switch is running (bits 2 to 4 of lObjAttribs3).
bool squadSwitching(_OBJECT* lead)
{
    // One switching member is enough to answer true, and empty squad slots are skipped. cmdClear
    // uses this to leave such a squad alone.
    for (const _OBJECT* member : arraySquadOf(lead)) {
        if (member && (member->lObjAttribs3 & kAttr3SwitchStepBits))
            return true;
    }
    return false;
}

// The methods that lock, log without numbers and call one builder on the lead object: result 0
// when added, 1 without lead object.
template <void (*Build)(_OBJECT*, CScriptLine*)>
bool runSimple(const char* help, std::initializer_list<const char*> types, const char* logFormat, CScriptVar* r,
               CScript* s, CScriptLine* c, int16_t op)
{
    // The builder is a template argument, so each use gets its own function, while the log format
    // is captured by value. A null format means the method writes no log line.
    return runArrayMethod(help, types, r, s, c, op, [logFormat](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        // Logging comes before the lead test, so a call on an array without a lead object reaches
        // the log too.
        if (logFormat)
            commandListLog(lead, line, logFormat);
        if (!lead) {
            line->setResult(1);
            return true;
        }
        // The lock goes before the builder in this and the other methods, so the squad already
        // belongs to the calling script thread when the command is appended.
        lockSquadForThread(lead, script);
        Build(lead, line);
        line->setResult(0);
        return true;
    });
}

// This and the four functions below bring builders with differing parameters to the one signature
// runSimple expects. Those without script arguments ignore the line.
void buildFireTrigger(_OBJECT* lead, CScriptLine* line)
{
    CGroupCmdUtils::addFireTrigger(lead, argumentValue(line, 0));
}
void buildWaitForTrigger(_OBJECT* lead, CScriptLine* line)
{
    // The trigger comes first here and the lead object second, the reverse of addFireTrigger.
    CGroupCmdUtils::addWaitForTrigger(argumentValue(line, 0), lead);
}
void buildWaitForOthers(_OBJECT* lead, CScriptLine*)
{
    CGroupCmdUtils::addWaitForOthers(lead);
}
void buildUnitsUnload(_OBJECT* lead, CScriptLine*)
{
    CGroupCmdUtils::addUnitsUnload(lead);
}
void buildEndCommands(_OBJECT* lead, CScriptLine*)
{
    CGroupCmdUtils::addEndCommands(lead);
}

bool cmdAddFireTrigger(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Each string in the braces is one accepted argument list. A single "value" takes exactly one
    // argument, and the empty string used further down takes none.
    return runSimple<buildFireTrigger>("(sTrigger)", {"value"}, nullptr, r, s, c, op);
}

bool cmdAddWaitForTrigger(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSimple<buildWaitForTrigger>("(sTrigger)", {"value"}, nullptr, r, s, c, op);
}

bool cmdAddWaitForOthers(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The format holds the object id, script name and line, which commandListLog fills in itself;
    // methods with numbers of their own pass them in an extra list.
    return runSimple<buildWaitForOthers>("()", {""}, "[CL] oid:%d addWaitForOthers in %s, line %d\n", r, s, c, op);
}

bool cmdAddUnitsUnload(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSimple<buildUnitsUnload>("()", {""}, nullptr, r, s, c, op);
}

bool cmdAddEndCommands(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSimple<buildEndCommands>("()", {""}, "[CL] oid:%d addEndCommands in %s, line %d\n", r, s, c, op);
}

// Puts two commands on the list for one script call, so jump offsets counted by a script have to
// allow for both. Result 0 when added, 1 without lead object.
bool cmdAddWait(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(iTix)", {"value"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t ticks = argumentValue(line, 0);
        commandListLog(lead, line, "[CL] oid:%d wait (%d) in %s, line %d\n", {ticks});
        if (!lead) {
            line->setResult(1);
            return true;
        }
        lockSquadForThread(lead, script);
        // The order matters: the squad's members are gathered up by the first command before the
        // tick count of the second starts.
        CGroupCmdUtils::addWaitForOthers(lead);
        CGroupCmdUtils::addWait(lead, ticks);
        line->setResult(0);
        return true;
    });
}

// Also appends two commands, first the wait for the others and then the switch. Result 0 when
// added, 1 without lead object.
bool cmdAddSwitchAltMode(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("([sToMode])", {"", "*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const bool given = line->getParamCount() == 1;
        // -1 stands for "no mode named". A script that passes -1 itself builds the same command
        // and differs only in the log line.
        const int32_t mode = given ? argumentValue(line, 0) : -1;
        if (given)
            commandListLog(lead, line, "[CL] oid:%d addSwitchAltMode (%d) in %s, line %d\n", {mode});
        else
            commandListLog(lead, line, "[CL] oid:%d addSwitchAltMode in %s, line %d\n");
        if (!lead) {
            line->setResult(1);
            return true;
        }
        lockSquadForThread(lead, script);
        CGroupCmdUtils::addWaitForOthers(lead);
        CGroupCmdUtils::addSwitchAltMode(lead, mode);
        line->setResult(0);
        return true;
    });
}

// Takes the offset first and the state second, and the builder wants the lead object between them.
// Since both are plain integers, swapping them would compile without a word. Result 0 when added,
// 1 without lead object.
bool cmdAddJmpOnState(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sJumpOfs, sCmdState)", {"value,value"}, r, s, c, op,
                          [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
                              _OBJECT* lead = array.leadObject();
                              const int32_t offset = argumentValue(line, 0);
                              const int32_t state = argumentValue(line, 1);
                              commandListLog(lead, line, "[CL] oid:%d addJumpOnState (%d,%d) in %s, line %d\n",
                                             {offset, state});
                              if (!lead) {
                                  line->setResult(1);
                                  return true;
                              }
                              lockSquadForThread(lead, script);
                              CGroupCmdUtils::addJmpOnState(offset, lead, state);
                              line->setResult(0);
                              return true;
                          });
}

// The result runs the other way round from the methods above: 1 when the command was added, 0
// without lead object. Scripts test these values, so they can't be unified here alone.
bool cmdAddSetDme(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(iDmeProperty, iGroup)", {"value,value"}, r, s, c, op,
                          [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
                              _OBJECT* lead = array.leadObject();
                              const int32_t property = argumentValue(line, 0);
                              const int32_t group = argumentValue(line, 1);
                              commandListLog(lead, line, "[CL] oid:%d addSetDme (%d,%d) in %s, line %d\n", {property, group});
                              if (!lead) {
                                  line->setResult(0);
                                  return true;
                              }
                              lockSquadForThread(lead, script);
                              CGroupCmdUtils::addSetDme(property, lead, group);
                              line->setResult(1);
                              return true;
                          });
}

// Builds its command by hand instead of through a ready builder: addCmd appends it, then the flags
// and parameters are filled in. It does not call lockSquadForThread, as the thread to lock for is
// the script's argument and not the running one. Result 1 when added, 0 without lead object or
// when addCmd fails.
bool cmdAddLockForThread(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(iThreadId)", {"value"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t thread = argumentValue(line, 0);
        commandListLog(lead, line, "[CL] oid:%d addLockForThread (%d) in %s, line %d\n", {thread});
        if (!lead || !CGroupCmdUtils::addCmd(GROUPCMD_LOCKFORTHREAD, lead)) {
            line->setResult(0);
            return true;
        }
        // Neither setter names an object or a command, so both have to follow the successful
        // addCmd directly, with no other builder call in between.
        CGroupCmdUtils::setCmdFlags(kLockForThreadFlag);
        // Only the second parameter is used, for the thread id; the other three are marked as not
        // given.
        CGroupCmdUtils::setCmdParams(kNotGiven, thread, kNotGiven, kNotGiven);
        line->setResult(1);
        return true;
    });
}

// Leave-map codes of the third argument and the flag words they add.
uint32_t leaveMapFlags(int32_t code)
{
    // The results are numbered steps of 0x10 and not single bits: 64 gives 0x30, which is also
    // 0x10 and 0x20 together. Codes therefore can't be combined, and a sum such as 48 falls to the
    // default and gives 0.
    switch (code) {
    case 16: return 0x10;
    case 32: return 0x20;
    case 64: return 0x30;
    case 128: return 0x40;
    default: return 0;
    }
}

// Turns the optional arguments into one flag word and an angle, then picks the builder by whether
// any flag is set. For example (10, 20, 64, 90, 1) gives flags 0x30 | 0x100 = 0x130 and goes to
// addNewDestination, while (10, 20) gives 0 and goes to newDestination. Result 1 when added, 0
// without lead object.
bool cmdAddNewDestination(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod(
        "(int x, int y[, bLeaveMap = LM_NONE [, sForcedAngle = -1[, bScattered = 0[, bForceIgnoreUnits = 0]]]])",
        {"value,value", "value,value,value", "value,value,value,value", "value,value,value,value,value",
         "value,value,value,value,value,*"},
        r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
            // The signature list lets two to six arguments through, so x and y are present and
            // each later one is read only after its count test.
            const int32_t args = line->getParamCount();
            const int32_t x = argumentValue(line, 0);
            const int32_t y = argumentValue(line, 1);
            // A code leaveMapFlags doesn't know adds nothing, so it acts like an omitted argument.
            uint32_t flags = args >= 3 ? leaveMapFlags(argumentValue(line, 2)) : 0;
            if (args >= 5 && argumentValue(line, 4) != 0)
                flags |= 0x100;
            if (args >= 6 && argumentValue(line, 5) != 0)
                flags |= 0x400;
            // A given angle is negated and cut to 16 bits, so 90 becomes 65446 and 0 stays 0.
            // Without the fourth argument the angle is -1, a value the cut can't produce, as its
            // results run from 0 to 65535.
            const int32_t angle = args >= 4 ? int32_t(uint16_t(-argumentValue(line, 3))) : -1;
            _OBJECT* lead = array.leadObject();
            commandListLog(lead, line, "[CL] oid:%d addNewDestination (%d,%d) in %s, line %d\n", {x, y});
            if (!lead) {
                line->setResult(0);
                return true;
            }
            lockSquadForThread(lead, script);
            // The point (0, 0) counts as a script error and not as a place on the map; a single
            // zero coordinate is accepted. The squad is already locked when this is raised.
            if (x == 0 && y == 0) {
                scriptRaise("cmdListAddNewDestination: (x = 0, y = 0)");
                return false;
            }
            // Both builders append through kListFlag, but only addNewDestination takes the extra
            // flag word.
            if (flags == 0)
                CGroupCmdUtils::newDestination(lead, kListFlag, x, y, angle);
            else
                CGroupCmdUtils::addNewDestination(lead, kListFlag, x, y, int32_t(flags), angle);
            line->setResult(1);
            return true;
        });
}

// The script's order is group, party, x, y, radius, flag, while the builder wants position and
// radius first and then group and party. That is why the argument indexes below run 2, 3, 4, 0, 1,
// 5.
bool cmdAddNewTargets(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sGroup, sParty, destX, destY, radius, bRepressOnly)", {"*,*,*,*,*,*"}, r, s, c, op,
                          [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
                              // Set before the lead test, so a script gets 1 with or without a
                              // lead object and can't tell the two cases apart.
                              line->setResult(1);
                              _OBJECT* lead = array.leadObject();
                              if (!lead)
                                  return true;
                              lockSquadForThread(lead, script);
                              // A named local, so it lives until the lambda returns and spans the
                              // call below; as an unnamed temporary it would end at its own
                              // semicolon.
                              const ScopedModifierKeys modifiers(kOrderAppend);
                              // Group and party are cut to 16 bits on the way, so -1 arrives as
                              // 65535.
                              CGroupCmdUtils::addNewTargets(lead, argumentValue(line, 2), argumentValue(line, 3),
                                                            argumentValue(line, 4), uint16_t(argumentValue(line, 0)),
                                                            uint16_t(argumentValue(line, 1)), argumentValue(line, 5) != 0,
                                                            kListFlag);
                              return true;
                          });
}

// Separates two kinds of failure: a missing object gives result 0 and lets the script run on,
// while a wrong type raises a script error and returns false. Both types are checked before the
// lock, so a rejected call leaves the squad's lock as it was. Result 1 when added.
bool cmdAddEnterHub(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(oHub)", {"object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        _OBJECT* hub = argumentObject(line, 0);
        commandListLog(lead, line, "[CL] oid:%d addEnterHub in %s, line %d\n");
        if (!lead || !hub) {
            line->setResult(0);
            return true;
        }
        // Tests only the lead object's type; the other members of its squad are not looked at.
        if (!isTypeNamed(lead, {"GROUP_CU_SLAVE", "GROUP_CU_SLAVEMASTER"})) {
            scriptRaise("cmdListAddEnterHub: wrong objects sent to hub (group=%s)", typeGroupName(lead->sGroup));
            return false;
        }
        if (!isTypeNamed(hub, {"GROUP_CU_HUB"})) {
            scriptRaise("cmdListAddEnterHub: object is no hub (group=%s), oid: %d, objnr: %d, uid:%d sGroup:%d",
                        typeGroupName(hub->sGroup), int(hub->sOpsId), int(hub->sObjNr), int(hub->lUniqueId),
                        int(hub->sGroup));
            return false;
        }
        lockSquadForThread(lead, script);
        CGroupCmdUtils::addEnterHub(lead, hub, kListFlag);
        line->setResult(1);
        return true;
    });
}

// Unlike cmdAddEnterHub it checks no types, so any existing object is handed on to the builder as
// the transporter. Result 1 when added, 0 when either object is missing.
bool cmdAddEnterTransporter(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(oTransporter)", {"object&"}, r, s, c, op,
                          [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
                              _OBJECT* lead = array.leadObject();
                              _OBJECT* transporter = argumentObject(line, 0);
                              commandListLog(lead, line, "[CL] oid:%d addEnterTransporter in %s, line %d\n");
                              if (!lead || !transporter) {
                                  line->setResult(0);
                                  return true;
                              }
                              lockSquadForThread(lead, script);
                              CGroupCmdUtils::addEnterTransporter(lead, transporter, kListFlag);
                              line->setResult(1);
                              return true;
                          });
}

// Harvest and delivery: result 0 when added, 1 otherwise.
template <void (*Build)(_OBJECT*, _OBJECT*, int32_t)>
bool runExtractorOrder(const char* help, const char* logFormat, CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Both objects are needed, and a missing one is reported the same way as a missing lead. The
    // log line is written in either case.
    return runArrayMethod(help, {"object"}, r, s, c, op, [logFormat](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        _OBJECT* other = argumentObject(line, 0);
        commandListLog(lead, line, logFormat);
        if (!lead || !other) {
            line->setResult(1);
            return true;
        }
        lockSquadForThread(lead, script);
        // The cast is there because these builders take their flags as int32_t, whereas kListFlag
        // is unsigned.
        Build(lead, other, int32_t(kListFlag));
        line->setResult(0);
        return true;
    });
}

bool cmdAddHarvest(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runExtractorOrder<CGroupCmdUtils::addHarvest>("(oResource)", "[CL] oid:%d addHarvest in %s, line %d\n", r, s, c, op);
}

bool cmdAddExtractorToStation(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runExtractorOrder<CGroupCmdUtils::addExtractorToStation>(
        "(oExtractorStation)", "[CL] oid:%d addExtractorToStation in %s, line %d\n", r, s, c, op);
}

// Returns the handle of the building site instead of a plain success code, so the script can go on
// working with it. The result is 0 without a lead object or when the lead is no builder.
bool cmdAddBuildBuilding(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(x,y,sBuildingGroup[,bDontSubtractResources])", {"*,*,*", "*,*,*,*"}, r, s, c, op,
                          [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
                              _OBJECT* lead = array.leadObject();
                              commandListLog(lead, line, "[CL] oid:%d addBuildBuilding in %s, line %d\n");
                              line->setResult(0);
                              if (!lead)
                                  return true;
                              // The lock comes before the builder test, so a squad whose lead is
                              // refused is locked for the thread all the same.
                              lockSquadForThread(lead, script);
                              if (!isBuilder(lead))
                                  return true;
                              // Only a fourth argument of exactly 1 counts; 2 or any other value
                              // is treated like an omitted one.
                              const bool free = line->getParamCount() == 4 && argumentValue(line, 3) == 1;
                              // The builder takes the building's group first and the position
                              // after it, so the script's arguments are read in the order 2, 0, 1.
                              const _OBJECT* site = CGroupCmdUtils::addBuildBuilding(
                                  lead, kListFlag, argumentValue(line, 2), argumentValue(line, 0), argumentValue(line, 1), free);
                              line->setResult(objectToHandle(site));
                              return true;
                          });
}

bool cmdAddContinueBuilding(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(oBuilding)", {"object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        commandListLog(lead, line, "[CL] oid:%d addContinueBuilding in %s, line %d\n");
        // Result 0 is set up front and stands for each early return below; only the end of the
        // method changes it to 1.
        line->setResult(0);
        if (!lead)
            return true;
        lockSquadForThread(lead, script);
        _OBJECT* building = argumentObject(line, 0);
        // A lead of the wrong type and a missing building both end quietly with result 0, after
        // the squad has been locked.
        if (!isBuilder(lead) || !building)
            return true;
        CGroupCmdUtils::addContinueBuilding(building, kListFlag, lead);
        line->setResult(1);
        return true;
    });
}

// Follows the same path as cmdAddContinueBuilding, but asks canRepair instead of isBuilder.
// canRepair also covers the missing unit, so no separate null test is needed. Result 1 when added,
// otherwise 0.
bool cmdAddRepairUnit(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(oUnit)", {"object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        commandListLog(lead, line, "[CL] oid:%d addRepairUnit in %s, line %d\n");
        line->setResult(0);
        if (!lead)
            return true;
        lockSquadForThread(lead, script);
        _OBJECT* unit = argumentObject(line, 0);
        if (!canRepair(unit, lead))
            return true;
        CGroupCmdUtils::addRepairUnit(unit, kListFlag, lead);
        line->setResult(1);
        return true;
    });
}

// The argument is a whole object array, of which only the lead object is used. Result 0 when
// added, 1 when either array has no lead object.
bool cmdAddGroupTo(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(objects)", {"array.object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        _OBJECT* other = argumentLead(line, 0);
        commandListLog(lead, line, "[CL] oid:%d addGroupTo in %s, line %d\n");
        if (!lead || !other) {
            line->setResult(1);
            return true;
        }
        lockSquadForThread(lead, script);
        CGroupCmdUtils::addGroupTo(lead, other);
        line->setResult(0);
        return true;
    });
}

// Appends no command and takes no lock: the width is written into the lead object's extension at
// once, so it doesn't wait for commands already on the list. Result 0 with a lead object, 1
// without.
bool cmdAddSetFormation(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sFormationWidth [,bool bOnlyAddWhenWidthChanged = false])", {"value", "value,value"}, r, s, c,
                          op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
                              _OBJECT* lead = array.leadObject();
                              const int32_t width = argumentValue(line, 0);
                              commandListLog(lead, line, "[CL] oid:%d addSetFormation (%d) in %s, line %d\n", {width});
                              if (!lead) {
                                  line->setResult(1);
                                  return true;
                              }
                              // Width 1 is a script error and stops here, before anything is
                              // written; other values are stored as they come, cut to 16 bits.
                              if (width == 1) {
                                  scriptRaise("tried to set formationwidth 1...");
                                  return false;
                              }
                              // A lead object without an extension has nowhere to keep the width;
                              // the result is 0 even then.
                              if (_OBJEXT* ext = getObjExt(lead))
                                  ext->sFormationWidth = int16_t(width);
                              line->setResult(0);
                              return true;
                          });
}

// Only looks and changes nothing: no log line, no lock. The answer covers the whole squad, so one
// member that is still busy makes it 0.
bool cmdIsCompleted(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("()", {""}, r, s, c, op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        bool completed = true;
        for (const _OBJECT* member : arraySquadOf(lead)) {
            // A member without a command list doesn't hold the answer back, and neither does an
            // empty slot. With three members, of which one has no list, one is done and one is
            // not, the result is 0.
            if (member && cmdListOf(member) && !(member->lObjAttribs2 & kAttr2ListDone))
                completed = false;
        }
        line->setResult(completed ? 1 : 0);
        return true;
    });
}

// Stops the squad and lifts the lead's placement block. The result is 1 in every case, also when
// there is no lead object or the squad is left alone because it is switching, so a script can't
// read from it whether anything was cleared.
bool cmdClear(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("()", {""}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        commandListLog(lead, line, "[CL] oid:%d clear in %s, line %d\n");
        line->setResult(1);
        if (!lead)
            return true;
        lockSquadForThread(lead, script);
        // Stopping in the middle of a mode switch is refused for the whole squad, even if just one
        // member is switching. The lock taken above remains.
        if (squadSwitching(lead))
            return true;
        do_obj_stopSquad(lead);
        // Done after the stop and for the lead object only; the other members' extensions are not
        // touched here.
        if (_OBJEXT* ext = objExtOf(lead))
            ext->lFlags &= ~kExtBlocksPlacement;
        return true;
    });
}

}  // namespace

ScriptCommandCallback objectArrayCommandListMethod(const char* name)
{
    // A method can be reached from scripts only through its entry here. The names carry the full
    // "array.object." prefix, so callers have to pass it as well. The table is static and thus set
    // up once and not on each lookup.
    static const ScriptFunctionEntry methods[] = {
        {"array.object.cmdListAddRepairUnit", cmdAddRepairUnit},
        {"array.object.cmdListAddLockForThread", cmdAddLockForThread},
        {"array.object.cmdListAddNewDestination", cmdAddNewDestination},
        {"array.object.cmdListAddNewTargets", cmdAddNewTargets},
        {"array.object.cmdListAddEnterHub", cmdAddEnterHub},
        {"array.object.cmdListAddEnterTransporter", cmdAddEnterTransporter},
        {"array.object.cmdListIsCompleted", cmdIsCompleted},
        {"array.object.cmdListClear", cmdClear},
        {"array.object.cmdListAddFireTrigger", cmdAddFireTrigger},
        {"array.object.cmdListAddWaitForTrigger", cmdAddWaitForTrigger},
        {"array.object.cmdListAddWaitForOthers", cmdAddWaitForOthers},
        {"array.object.cmdListAddSwitchAltMode", cmdAddSwitchAltMode},
        {"array.object.cmdListAddWait", cmdAddWait},
        {"array.object.cmdListAddGroupTo", cmdAddGroupTo},
        {"array.object.cmdListAddSetFormation", cmdAddSetFormation},
        {"array.object.cmdListAddUnitsUnload", cmdAddUnitsUnload},
        {"array.object.cmdListAddEndCommands", cmdAddEndCommands},
        {"array.object.cmdListAddJmpOnState", cmdAddJmpOnState},
        {"array.object.cmdListAddHarvest", cmdAddHarvest},
        {"array.object.cmdListAddExtractorToStation", cmdAddExtractorToStation},
        {"array.object.cmdListAddBuildBuilding", cmdAddBuildBuilding},
        {"array.object.cmdListAddContinueBuilding", cmdAddContinueBuilding},
        {"array.object.cmdListAddSetDme", cmdAddSetDme}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
