// opsid::, trigger::, game::getShapeObjectNear and weapon2targets::canAttack. The placed-object
// table is only read here; an opsid that no record has answers -1 (0 for parents and parties).
#include "scriptif/gamefunctions/opsidfunctions.h"

#include "map/missions/triggers.h"
#include "objects/placed/opstable.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <cstdint>

namespace zq {

namespace {

// Shape objects of party 0 are found within this many pixels of the point asked for.
constexpr int32_t kShapeSearchRadius = 20;
// Keeps the low fifteen bits of a stored direction and strips the top one, so 0x805A reads as
// 0x5A, which is 90.
constexpr uint16_t kDirectionMask = 0x7FFF;

// Uses the parameter without a check, so it may run only after scriptCommandPrologue has returned
// a positive state for a pattern that contains this index.
int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// The record of the opsid argument; null when the table has none.
const _OPSRECORD* recordOf(CScriptLine* call)
{
    // A negative index means that no record carries the opsid. Otherwise the pointer leads into
    // the table itself, not to a copy, and callers read it at once rather than keep it.
    const int32_t index = findOpsIdIndex(argument(call, 0));
    return index >= 0 ? &opsTable().at(index) : nullptr;
}

// A one-argument reader of the record of an opsid; `absent` when there is none.
template <typename Fn>
bool readRecord(CScript* script, CScriptLine* call, int16_t op, const char* help, int32_t absent, Fn&& read)
{
    // A positive state lets the call go on. A state of 0 ends it with true and a negative one ends
    // it with false, in both cases before any argument is read.
    const int state = scriptCommandPrologue(help, {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const _OPSRECORD* record = recordOf(call);
    // The reader runs only when a record exists, so the lambdas passed in can take a reference and
    // need no null test of their own.
    call->setResult(record ? read(*record) : absent);
    return true;
}

bool cmdCanAttack(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWeaponGroup, sTargetGroup)", {"*,*"}, script, call, op);
    return state <= 0 ? state == 0 : true;
}

bool cmdGetAt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sIndex)\t\t\t// get opsid at index", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The argument is a position in the table, not an opsid. With three records the positions 0 to
    // 2 answer an opsid, while -1 and 3 answer -1.
    const int32_t index = argument(call, 0);
    const COpsTable& table = opsTable();
    call->setResult(index >= 0 && index < table.count() ? table.at(index).opsId : -1);
    return true;
}

bool cmdGetCount(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()\t\t\t// returns no. of opsid entries", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The count is the exclusive upper bound for opsid::getAt, so a script walks the table from 0
    // to this number minus one.
    call->setResult(opsTable().count());
    return true;
}

bool cmdGetPosX(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The answer is the stored x plus the first column 9 value of the record's type, not the raw
    // coordinate: x = 100 with a column value of 16 gives 116. cmdGetPosY does the same with y and
    // the second value.
    return readRecord(script, call, op, "(opsid)", -1,
                      [](const _OPSRECORD& r) { return r.x + getTypeCol9Value0(r.group); });
}

bool cmdGetPosY(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", -1,
                      [](const _OPSRECORD& r) { return r.y + getTypeCol9Value1(r.group); });
}

bool cmdGetValue(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", -1, [](const _OPSRECORD& r) { return int32_t(r.value); });
}

// The stored direction of a record of group 72 (navigation points) or of any other group; -1 for
// the other kind and for a record without direction.
int32_t direction(const _OPSRECORD& r, bool navigationPoint)
{
    // The first test compares two booleans, so it rejects a navigation point when another group is
    // wanted and the reverse. A record of group 72 therefore answers -1 to opsid::getDirection
    // even if it has a direction.
    if ((r.group == kGroupNavigationPoint) != navigationPoint || !(r.direction & kOpsHasDirection))
        return -1;
    return r.direction & kDirectionMask;
}

bool cmdGetDirection(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", -1, [](const _OPSRECORD& r) { return direction(r, false); });
}

// The counterpart of cmdGetDirection: for one record at most one of the two functions answers
// something other than -1.
bool cmdGetNPAngle(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", -1, [](const _OPSRECORD& r) { return direction(r, true); });
}

// Serves both opsid::getParentOpsId and opsid::getParent, so a change here shows under both script
// names.
bool cmdGetParent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", 0, [](const _OPSRECORD& r) { return int32_t(r.parentOpsId); });
}

bool cmdGetGroup(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", -1, [](const _OPSRECORD& r) { return int32_t(r.group); });
}

bool cmdGetParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readRecord(script, call, op, "(opsId)", 0, [](const _OPSRECORD& r) { return int32_t(r.party); });
}

// (opsid, iOpsIds[]): the array holds the opsids of the records whose parent the opsid is, in
// table order; the result is their number.
bool cmdGetChildren(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(opsid, iOpsIds[])\t\t// returns the no. of found children", {"*,array.int"}, script, call,
                              op);
    if (state <= 0)
        return state == 0;
    // The pattern asks for an integer array, but the cast is still tested: without an array object
    // the call answers 0 and touches nothing.
    auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(call->getParam(1)));
    if (!array) {
        call->setResult(0);
        return true;
    }
    // Emptied before the search, so entries of an earlier call cannot remain and a parent without
    // children leaves an empty array.
    array->clear();
    // The opsid needs no record of its own, since just the parent fields are compared. Passing 0
    // lists the records whose parent field is 0.
    const int32_t parent = argument(call, 0);
    const COpsTable& table = opsTable();
    for (int32_t i = 0; i < table.count(); ++i) {
        if (table.at(i).parentOpsId != parent)
            continue;
        // A null element is skipped, and the result below is taken from the array's size, so it
        // counts what was really added.
        if (CScriptVar* element = array->addArrayElement())
            element->setValue(table.at(i).opsId);
    }
    call->setResult(array->size());
    return true;
}

bool cmdTriggerCreate(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(kTriggerCreateHelp, {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(gameTriggers().create());
    return true;
}

bool cmdTriggerIsFired(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(kTriggerIsFiredHelp, {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The trigger is picked by the integer the script passes; that number goes to the trigger
    // store unchecked, as it does in cmdTriggerFire.
    call->setResult(gameTriggers().isFired(argument(call, 0)));
    return true;
}

bool cmdTriggerFire(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(kTriggerFireHelp, {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(gameTriggers().fire(argument(call, 0)));
    return true;
}

// (sX,sY): the first shape object (group 74) of party 0 within 20 pixels of the point; none when
// there is none.
bool cmdGetShapeObjectNear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sX,sY)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set before the search so that the early return below, when no pointer list is free, already
    // answers 0.
    call->setResult(0);
    _OBJECTPTRS* found = GetNextFreeObjectPtrs();
    if (!found)
        return true;
    // The borrowed list is locked and emptied before it is filled. From here on there is no early
    // return, so the clearing and releasing below are reached on each path.
    LockAndClearObjectPtrs(found);
    collectPartyObjectsInRadius(found, argument(call, 0), argument(call, 1), kShapeSearchRadius, 0);
    _OBJECT* shape = nullptr;
    // The test of shape keeps the first match against later ones. First means list order, not
    // distance: a shape 15 pixels away wins over one at 5 if it comes earlier.
    forEachObjectPtr(found, [&shape](_OBJECT* object) {
        if (!shape && object->sGroup == kGroupShape && !object->bDeleted)
            shape = object;
        return 0;
    });
    clearObjectPtrs(found);
    // Only the list is given back. shape points at the object itself, so it can still be turned
    // into a handle afterwards.
    releaseObjectPtrs(found);
    call->setResult(shape ? objectToHandle(shape) : 0);
    return true;
}

// Ties script names to callbacks. A new function needs an entry here to be found, and one callback
// may stand under several names.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"weapon2targets::canAttack", cmdCanAttack},
    {"opsid::getAt", cmdGetAt},
    {"opsid::getCount", cmdGetCount},
    {"opsid::getPosX", cmdGetPosX},
    {"opsid::getPosY", cmdGetPosY},
    {"opsid::getValue", cmdGetValue},
    {"opsid::getDirection", cmdGetDirection},
    {"opsid::getNPAngle", cmdGetNPAngle},
    {"opsid::getParentOpsId", cmdGetParent},
    {"opsid::getParent", cmdGetParent},
    {"opsid::getChildren", cmdGetChildren},
    {"opsid::getGroup", cmdGetGroup},
    {"opsid::getParty", cmdGetParty},
    {"trigger::create", cmdTriggerCreate},
    {"trigger::isFired", cmdTriggerIsFired},
    {"trigger::fire", cmdTriggerFire},
    {"game::getShapeObjectNear", cmdGetShapeObjectNear},
};

}  // namespace

ScriptCommandCallback OpsIdFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
