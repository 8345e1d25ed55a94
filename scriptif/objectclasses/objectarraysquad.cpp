// The squad methods of "array.object": queries and settings of the lead object's squad, operating
// modes, unit actions, micro AI, timed effects and splitting a squad.
#include "scriptif/objectclasses/objectarraysupport.h"

#include "behaviour/combat/regeneration.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/units/microai.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "objects/interface/objectcalls.h"
#include "objects/orders/cmdgroups.h"
#include "objects/processing/modeswitch.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// This bit belongs to lObjAttribs2 of an object, whereas the two kExt bits below belong to lFlags
// of its _OBJEXT. The words are separate, so the masks must not be mixed.
constexpr uint32_t kAttr2IgnoreInvulnerables = 1u << 0;
constexpr uint32_t kExtIgnorePushCircles = 1u << 6;
constexpr uint32_t kExtAttribStamp = 1u << 1;
// The kCol constants are column numbers for typeHas and typeLong, looked up with the sGroup of an
// object, so they describe its type and not the single unit.
constexpr int16_t kColCommander = 102;
constexpr int16_t kColWeaponMode0 = 3;
constexpr int16_t kColModeFlagsColumn = 154;
constexpr int16_t kColActsThroughCommander = 487;
constexpr int16_t kColUnitClass = 415;
// A settings entry and not a type column: settingsLong reads it at index 0 for the lower height
// limit and at index 1 for the upper one.
constexpr int16_t kSettingUnitClassHeights = 416;
constexpr int32_t kRequestActionStatus = 20;
constexpr int32_t kRequestActionDo = 21;
// Divides fHeight to get the shift in map y at which a raised unit is compared with a point: a
// height of 117.6 shifts it by 100.
constexpr float kDrawnHeightFactor = 1.176f;

bool switching(const _OBJECT* object)
{
    // One set bit of the mask is enough. Null counts as not switching, so the test can be used
    // without a check of its own.
    return object && (object->lObjAttribs3 & kAttr3SwitchStepBits) != 0;
}

bool anyMember(_OBJECT* lead, bool (*test)(const _OBJECT*))
{
    // Stops at the first member that passes and skips null entries, so test may dereference its
    // argument. Questions about the whole squad are asked in reverse: look for one member that
    // breaks the condition, then negate.
    for (const _OBJECT* member : arraySquadOf(lead)) {
        if (member && test(member))
            return true;
    }
    return false;
}

int32_t packPoint(int32_t x, int32_t y)
{
    // Puts y in the upper and x in the lower 16 bits: (300, 200) gives 200 * 65536 + 300 =
    // 13107500. The casts to uint16_t keep the sign bits of a negative x out of the y half: (-1,
    // 2) gives 0x0002FFFF. Larger coordinates lose their upper bits.
    return int32_t(uint32_t(uint16_t(y)) << 16 | uint16_t(x));
}

// A query of the lead object: fn(lead) answers; without lead object the line answers `none`.
template <typename Fn>
bool runQuery(const char* help, std::initializer_list<const char*> types, int32_t none, CScriptVar* r, CScript* s,
              CScriptLine* c, int16_t op, Fn fn)
{
    // fn is captured by reference, so the callback has to run before this call returns. The line
    // goes on in either case; a missing lead shows only in the result, where `none` may equal a
    // regular answer of fn.
    return runArrayMethod(help, types, r, s, c, op, [none, &fn](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        line->setResult(lead ? fn(lead, line) : none);
        return true;
    });
}

// A float query of the lead object's squad; 0.0 without lead object.
template <typename Fn>
bool runFloatQuery(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op, const char* help, Fn fn)
{
    return runArrayMethod(help, {""}, r, s, c, op, [&fn](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        // Both branches are float, so the script gets a float result even without a lead. A 0.0
        // therefore does not tell an empty array from a squad whose value is zero.
        line->setFloatResult(lead ? fn(lead) : 0.0f);
        return true;
    });
}

// A setting of the lead object's squad: result 0, without lead object 1.
template <typename Fn>
bool runSetting(const char* help, std::initializer_list<const char*> types, CScriptVar* r, CScript* s, CScriptLine* c,
                int16_t op, Fn fn)
{
    return runArrayMethod(help, types, r, s, c, op, [&fn](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        // The result is fixed before fn runs and reports just whether a lead exists. A setting
        // that finds no _OBJEXT to write to still answers 0.
        line->setResult(lead ? 0 : 1);
        if (lead)
            fn(lead, script, line);
        return true;
    });
}

bool cmdGetOperatingMode(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, -1, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        // One switching member makes the mode of the squad undefined, so -1 covers this case as
        // well as the missing lead. Otherwise the lead's mode stands for the squad.
        return anyMember(lead, switching) ? -1 : int32_t(lead->sOperatingMode);
    });
}

bool cmdSetOperatingMode(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(sMode)", {"*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // Looks at the lead alone, where getOperatingMode asks the whole squad. A switching lead
        // gives -1 and the request is dropped, not queued.
        if (switching(lead))
            return -1;
        const int32_t mode = argumentValue(line, 0);
        // Asking for the current mode starts no switch but still answers 1. The results are thus 1
        // for accepted, -1 for switching and 0 for no lead.
        if (mode != lead->sOperatingMode)
            setOperatingMode(lead, mode);
        return 1;
    });
}

bool cmdGetWeaponGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // As in setOperatingMode, only the lead's switch state counts here, so a switching squad mate
    // does not turn the answer into -1.
    return runQuery("()", {""}, -1, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) { return switching(lead) ? -1 : int32_t(lead->sWeaponType); });
}

bool cmdGroupDetachSquad(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod(
        "(sUnitsToDetach[,sX,sY])\t\t\t// detaches these units from the squad and returns the first object of the new "
        "squad. sUnitsToDetach >= squadunits: the whole squad is detached as new one. commanders ARE not detached at "
        "all. CAUTION: opsids can change here.",
        {"*", "*,*,*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
            // Set first so that the early exits below, no lead or nobody to detach, report handle
            // 0 for "no new squad".
            line->setResult(0);
            _OBJECT* lead = array.leadObject();
            if (!lead)
                return true;
            // Selection runs on this local vector, so it can be sorted by distance without
            // touching the order of the squad itself.
            std::vector<_OBJECT*> candidates = arraySquadOf(lead);
            // The signatures allow one or three parameters. With a point, the units nearest to it
            // are detached first; without one, squad order decides.
            if (line->getParamCount() == 3) {
                const float x = float(argumentValue(line, 1));
                const float y = float(argumentValue(line, 2));
                const auto distance = [x, y](const _OBJECT* o) {
                    const float dx = objectMapX(*o) - x;
                    // The height shift is subtracted, so the distance is measured to where a
                    // raised unit appears and not to the ground below it. With map y 500 and
                    // fHeight 117.6, y counts as 400.
                    const float dy = objectMapY(*o) - o->fHeight / kDrawnHeightFactor - y;
                    // The squared distance gives the same order as the real one and saves the
                    // square root.
                    return dx * dx + dy * dy;
                };
                // The stable sort keeps units at equal distance in squad order, so the choice
                // among them is predictable.
                std::stable_sort(candidates.begin(), candidates.end(),
                                 [&distance](const _OBJECT* a, const _OBJECT* b) { return distance(a) < distance(b); });
            }
            // The count is narrowed to 16 bits. Zero or a negative number selects nobody, since
            // the limit test below already holds for the empty list, and the result stays 0.
            const int32_t wanted = int16_t(argumentValue(line, 0));
            std::vector<_OBJECT*> detached;
            for (_OBJECT* candidate : candidates) {
                if (int32_t(detached.size()) >= wanted)
                    break;
                // Commanders are passed over without using up the count. With three units wanted
                // and a commander in second place, the first, third and fourth candidates go. If
                // the count exceeds the units at hand, the loop simply runs out and takes what it
                // found.
                if (candidate && !typeHas(candidate->sGroup, kColCommander))
                    detached.push_back(candidate);
            }
            if (detached.empty())
                return true;
            {
                // The guard spans the releases as well as the appends and ends with this block,
                // before the handle is formed. Keep both loops inside it.
                const CJoinInProgress joining;
                // Every chosen unit leaves its old group before the first append, so the new group
                // is built around detached[0] once that unit is itself free.
                for (_OBJECT* member : detached)
                    releaseFromCmdGroup(member);
                // Starts at 1 because detached[0] is the unit the others join. A single detached
                // unit skips the loop and stands alone.
                for (size_t i = 1; i < detached.size(); ++i)
                    appendToCmdGroup(detached[i], detached[0], true, true, true);
            }
            // Formed after the regrouping, because opsids can change during it, as the help text
            // warns.
            line->setResult(objectToHandle(detached[0]));
            return true;
        });
}

bool cmdGroupSetParty(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sParty)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t party = argumentValue(line, 0);
        // The log call precedes the lead check, so commandListLog receives a null lead when the
        // array has none. The other logging methods here keep the same order.
        commandListLog(lead, line, "[CL] oid:%d setParty (%d) in %s, line %d\n", {party});
        line->setResult(lead ? 0 : 1);
        if (lead)
            do_squad_setParty(lead, party);
        return true;
    });
}

bool cmdGroupSetNullSupply(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSetting("()", {""}, r, s, c, op, [](_OBJECT* lead, CScript*, CScriptLine*) { do_squad_setNullSupply(lead); });
}

bool cmdGroupSetIgnoreInvulnerables(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(bIgnoreInvulnerables)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t on = argumentValue(line, 0);
        commandListLog(lead, line, "[CL] oid:%d setIgnoreInvulnerables (%d) in %s, line %d\n", {on});
        line->setResult(lead ? 0 : 1);
        if (!lead)
            return true;
        // The squad is locked for the calling script thread before its members change. The
        // array.object.unlock method resets that lock.
        lockSquadForThread(lead, script);
        for (_OBJECT* member : arraySquadOf(lead)) {
            // The bit lives in each member and not in a shared record, so the loop has to reach
            // the whole squad. Any non-zero argument sets it, and the other bits of the word stay
            // as they were.
            if (member)
                member->lObjAttribs2 = on ? member->lObjAttribs2 | kAttr2IgnoreInvulnerables
                                          : member->lObjAttribs2 & ~kAttr2IgnoreInvulnerables;
        }
        return true;
    });
}

bool cmdGroupSetAttribs(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSetting("(lAttribs)", {"*"}, r, s, c, op, [](_OBJECT* lead, CScript* script, CScriptLine* line) {
        lockSquadForThread(lead, script);
        const uint32_t attribs = uint32_t(argumentValue(line, 0));
        // The flags go into the lead's _OBJEXT alone, not into those of the squad mates. They are
        // added to what is set: lFlags 1 with argument 66 becomes 67.
        if (_OBJEXT* ext = getObjExt(lead)) {
            ext->lFlags |= attribs;
            // This bit is paired with a time, so setting it also records the current game time in
            // lTime. Setting it again moves the time forward; other bits leave lTime alone.
            if (attribs & kExtAttribStamp)
                ext->lTime = getGameTime();
        }
    });
}

bool cmdGroupClearAttribs(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSetting("(lAttribs)", {"*"}, r, s, c, op, [](_OBJECT* lead, CScript* script, CScriptLine* line) {
        lockSquadForThread(lead, script);
        const uint32_t attribs = uint32_t(argumentValue(line, 0));
        if (_OBJEXT* ext = getObjExt(lead)) {
            // Removes just the given bits: lFlags 67 with argument 2 leaves 65.
            ext->lFlags &= ~attribs;
            // Resets the time along with its bit, the counterpart of cmdGroupSetAttribs. Clearing
            // other bits keeps lTime.
            if (attribs & kExtAttribStamp)
                ext->lTime = 0;
        }
    });
}

bool cmdGroupSetPreferredTargetOpsId(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(iOpsId)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript*, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        commandListLog(lead, line, "[CL] oid:%d setPreferredTargetOpsId in %s, line %d\n");
        // Writes the number as given, without looking up whether an object carries it. The result
        // below is 0 even if no lead or no _OBJEXT was there, so a script cannot detect that case.
        if (_OBJEXT* ext = lead ? objExtOf(lead) : nullptr)
            ext->lWord124 = argumentValue(line, 0);
        line->setResult(0);
        return true;
    });
}

bool cmdGroupSetPreferredTargetGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sGroup)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t group = argumentValue(line, 0);
        commandListLog(lead, line, "[CL] oid:%d setPreferredTargetGroup (%d) in %s, line %d\n", {group});
        line->setResult(lead ? 0 : 1);
        if (!lead)
            return true;
        // The lock comes before the change of target and after the null check, since it needs a
        // lead to find the squad.
        lockSquadForThread(lead, script);
        do_obj_setPreferredTargetGroup(int16_t(group), lead, false);
        return true;
    });
}

bool cmdGroupSetPreferredTargetObject(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(object)", {"object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        commandListLog(lead, line, "[CL] oid:%d setPreferredTargetObject in %s, line %d\n");
        // Unlike setPreferredTargetGroup, this answers 0 without a lead too.
        line->setResult(0);
        if (!lead)
            return true;
        // A lead without an _OBJEXT stores no target, but its squad is locked for the thread all
        // the same.
        if (_OBJEXT* ext = getObjExt(lead))
            objExtSetPreferredTarget(ext, argumentObject(line, 0));
        lockSquadForThread(lead, script);
        return true;
    });
}

bool cmdGroupGetPreferredTargetObject(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t// returns the pref.target-object, (0 = no object)", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) {
                        const _OBJEXT* ext = objExtOf(lead);
                        // A missing _OBJEXT counts as having no target, so it shares the 0 that
                        // the help text gives for "no object".
                        return ext ? objectToHandle(objExtGetPreferredTarget(ext)) : 0;
                    });
}

bool cmdGroupGetPreferredTargetGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t// 0 = no preferred target group", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        const _OBJEXT* ext = objExtOf(lead);
        return ext ? int32_t(ext->sPreferredTargetType) : 0;
    });
}

bool cmdGroupSetGroundTarget(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sX,sY,sRadius)", {"*,*,*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        const int32_t x = argumentValue(line, 0);
        const int32_t y = argumentValue(line, 1);
        commandListLog(lead, line, "[CL] oid:%d setGroundTarget (%d,%d,%d) in %s, line %d\n", {x, y, argumentValue(line, 2)});
        line->setResult(lead ? 0 : 1);
        if (!lead)
            return true;
        lockSquadForThread(lead, script);
        // The coordinates are narrowed to 16 bits here, while the log line above shows them as the
        // script passed them.
        do_obj_setGroundTarget(64, lead, int16_t(x), int16_t(y), false);
        return true;
    });
}

bool cmdGroupSetActive(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runSetting("(bActive)", {"value"}, r, s, c, op, [](_OBJECT* lead, CScript*, CScriptLine* line) {
        const bool on = argumentValue(line, 0) != 0;
        for (_OBJECT* member : arraySquadOf(lead)) {
            // Deleted members are skipped explicitly, since the squad list yields raw object
            // pointers and not checked handles.
            if (member && !member->bDeleted)
                do_obj_setOnMap(member, on, false);
        }
    });
}

bool cmdGroupSetIgnorePushCircles(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(sIgnore)", {"*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // Changes one bit of the lead's _OBJEXT and keeps the rest. The answer is 0 with or
        // without a lead or an _OBJEXT.
        if (_OBJEXT* ext = objExtOf(lead))
            ext->lFlags = argumentValue(line, 0) ? ext->lFlags | kExtIgnorePushCircles : ext->lFlags & ~kExtIgnorePushCircles;
        return 0;
    });
}

bool cmdGroupIsSelected(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        const _OBJECT* first = getFirstSelectedObject();
        // Compares opsids and not pointers, and only with the first selected object. A squad that
        // is selected further down the selection, under another opsid, answers 0.
        return first && first->sOpsId == lead->sOpsId ? 1 : 0;
    });
}

bool cmdGroupIsFighting(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // One fighting member is enough; cmdGroupGetFightingFactor gives the share instead.
    return runQuery("()", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) { return anyMember(lead, do_obj_isFighting) ? 1 : 0; });
}

bool cmdGroupIsOnGround(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        // Asked in reverse: a single member with sHeight above 0 makes the answer 0. An array
        // without a lead also answers 0, so 0 does not prove that somebody is in the air.
        return anyMember(lead, [](const _OBJECT* o) { return o->sHeight > 0; }) ? 0 : 1;
    });
}

bool cmdGroupIsConverted(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The ratio of the lead decides for the squad, and it must be complete: 0.99 still answers 0.
    return runQuery("()\t\t\t\t// converted by cultists", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) { return do_obj_getExtRatioB(lead) >= 1.0f ? 1 : 0; });
}

bool cmdGroupGetRowLength(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t\t// returns the squad length in pixels when the squad would perfectly face to the right "
                    "(or the left)",
                    {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) { return do_squad_getRowLength(lead); });
}

bool cmdGroupGetLastDestination(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t// returns a pt2d", {""}, -1, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        // Without an _OBJEXT no rest position is asked for, and the answer is the same -1 as for a
        // missing lead.
        if (!objExtOf(lead))
            return -1;
        const SquadPoint point = do_squad_getRestPos(lead);
        return packPoint(point.x, point.y);
    });
}

bool cmdGroupGetCenter(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t// returns a pt2d", {""}, -1, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        const SquadPoint point = do_squad_getCenter(lead, true);
        // Packed as in cmdGroupGetLastDestination, so scripts can unpack both results the same
        // way. No _OBJEXT is required here.
        return packPoint(point.x, point.y);
    });
}

bool cmdGroupGetSize(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("([bCountCommanders=false])\t\t\t// -1 = group is in undefined state between uc_flying and "
                    "uc_vehicle/uc_trooper",
                    {"", "*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
                        // A lone object counts as 1 before commanders are considered, so even a
                        // single commander gives 1 and not 0.
                        if (arraySquadOf(lead).size() <= 1)
                            return 1;
                        // The argument must be exactly 1 to count commanders. Left out, or with
                        // another value such as 2, the count without them is returned.
                        if (line->getParamCount() == 1 && argumentValue(line, 0) == 1)
                            return do_squad_getSize(lead);
                        return do_squad_getSizeWithoutSpecial(lead);
                    });
}

bool cmdGroupGetWeapon(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(sOperatingMode)\t\t\t\t// 0 on no weapon", {"*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // The weapon comes from the type of the lead, with one column for each of the modes 0 and
        // 1. Another mode answers 0, which scripts read as "no weapon".
        switch (argumentValue(line, 0)) {
        case 0: return typeLong(lead->sGroup, kColWeaponMode0);
        case 1: return typeLong(lead->sGroup, kColModeWeapon);
        default: return 0;
        }
    });
}

bool cmdGroupIsSwitching(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) { return anyMember(lead, switching) ? 1 : 0; });
}

bool cmdGroupIsMoveable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        // Types without this flag can move in either mode, so they answer 1 even during a switch.
        // For the others, no member may be switching and the lead must not be in mode 1.
        if (!(typeLong(lead->sGroup, kColModeFlagsColumn) & kModeFlagLock31))
            return 1;
        return !anyMember(lead, switching) && lead->sOperatingMode != 1 ? 1 : 0;
    });
}

bool cmdGroupIsMoving(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t// returns true if ANY unit in the squad is moving", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) {
                        // A member counts as moving while its sPathCount is above 0.
                        return anyMember(lead, [](const _OBJECT* o) { return o->sPathCount > 0; }) ? 1 : 0;
                    });
}

bool cmdGroupIsAllActive(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t// returns true, if ALL units of that squad are active now...", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) {
                        // Looks for one inactive member and negates the answer. A missing lead
                        // gives 0, as if the squad were not fully active.
                        return anyMember(lead, [](const _OBJECT* o) { return (o->lObjAttribs3 & kAttr3Inactive) != 0; }) ? 0 : 1;
                    });
}

bool cmdGroupIsUnderAttack(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) { return do_obj_isUnderAttack(lead) ? 1 : 0; });
}

bool cmdGroupGetUnitClass(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()\t\t\t// -1 = group is in undefined state between uc_flying and uc_vehicle/uc_trooper", {""}, -1, r,
                    s, c, op, [](_OBJECT* lead, CScriptLine*) {
                        // The upper limit has to be tested first, or high units would fall into
                        // the undefined range below. With limits of 10 and 50, for example, height
                        // 50 gives 2, height 30 gives -1, and height 10 takes the class from the
                        // type table.
                        if (lead->sHeight >= settingsLong(kSettingUnitClassHeights, 1))
                            return 2;
                        if (lead->sHeight > settingsLong(kSettingUnitClassHeights, 0))
                            return -1;
                        return typeLong(lead->sGroup, kColUnitClass);
                    });
}

bool cmdGroupIsNearEnemy(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) { return do_obj_isNearEnemy(lead) ? 1 : 0; });
}

bool cmdGroupIsNearPlayer(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The local party is looked up at each call and not stored, so the answer follows a change of
    // party.
    return runQuery("()", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) { return do_obj_isNearParty(lead, getLocalSlotParty()) ? 1 : 0; });
}

bool cmdGroupEnableMicroAi(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(lDefensiveDelay, long lOffensiveDelay)", {"*,*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // The script's order is kept: defensive delay first, then offensive. The 0 returned is the
        // same as without a lead, so it says nothing about success.
        do_obj_enableMicroAi(lead, argumentValue(line, 0), argumentValue(line, 1));
        return 0;
    });
}

bool cmdGroupDisableMicroAi(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) {
        do_obj_disableMicroAi(lead);
        return 0;
    });
}

bool cmdGroupGetMicroAiMode(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The double cast takes the low 16 bits as a signed number, so 0xFFFF reaches the script as -1
    // and not as 65535.
    return runQuery("()", {""}, 0, r, s, c, op,
                    [](_OBJECT* lead, CScriptLine*) { return int32_t(int16_t(do_obj_getMicroAiMode(lead))); });
}

bool cmdGroupHasCommander(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("()", {""}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine*) { return do_obj_isCol102OrFlag(lead) ? 1 : 0; });
}

bool cmdGroupGetMaxEnergy(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The cast makes the lambda return float, which runFloatQuery needs for both branches of its
    // conditional.
    return runFloatQuery(r, s, c, op, "()", [](_OBJECT* lead) { return float(do_squad_getMaxEnergy(lead)); });
}

bool cmdGroupGetEnergy(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runFloatQuery(r, s, c, op, "()", [](_OBJECT* lead) { return float(do_squad_getEnergy(lead)); });
}

bool cmdGroupGetFightingFactor(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runFloatQuery(r, s, c, op, "()\t\t// 0.0 - 1.0 (percent of units that are fighting)",
                         [](_OBJECT* lead) { return do_squad_getFightingFactor(lead); });
}

bool cmdGroupGetDesolationFactor(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runFloatQuery(r, s, c, op, "()", [](_OBJECT* lead) { return do_squad_getDesolation(lead); });
}

bool cmdGroupGpeAdd(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(sGpe,lTix,lParam)", {"*,*,*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // The effect number is cut to 8 bits, so 257 would act as 1. cmdGroupGpeRemove cuts it the
        // same way, so one argument names the same effect in both calls.
        do_squad_gpeAdd(lead, uint8_t(argumentValue(line, 0)), argumentValue(line, 1), argumentValue(line, 2));
        return 0;
    });
}

bool cmdGroupGpeRemove(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(sGpe)", {"*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        do_squad_gpeRemove(lead, uint8_t(argumentValue(line, 0)));
        return 0;
    });
}

bool cmdUnitActionGetStatus(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sActionNr)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        line->setResult(0);
        if (!lead)
            return true;
        // Even this status query locks the squad for the calling thread, just as unitActionDo
        // does.
        lockSquadForThread(lead, script);
        line->setResult(do_obj_request(lead, nullptr, kRequestActionStatus, argumentValue(line, 0)).asInteger());
        return true;
    });
}

bool cmdUnitActionDo(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runArrayMethod("(sActionNr)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScript* script, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        line->setResult(0);
        if (!lead)
            return true;
        lockSquadForThread(lead, script);
        _OBJECT* actor = lead;
        // For types with this column the squad member found by findSquadMemberWithCol102 acts in
        // place of the lead. The status query above still asks the lead itself.
        if (typeHas(lead->sGroup, kColActsThroughCommander))
            actor = findSquadMemberWithCol102(lead);
        // If no such member is found, no request is sent and the result stays at the 0 set above.
        if (actor)
            line->setResult(do_obj_request(actor, nullptr, kRequestActionDo, argumentValue(line, 0)).asInteger());
        return true;
    });
}

bool cmdLockInput(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery("(bLock)", {"*"}, 0, r, s, c, op, [](_OBJECT* lead, CScriptLine* line) {
        // A non-zero argument locks and 0 unlocks. The answer is 1 once the call was made, and 0
        // only without a lead.
        do_obj_setLocked(lead, argumentValue(line, 0) != 0);
        return 1;
    });
}

}  // namespace

ScriptCommandCallback objectArraySquadMethod(const char* name)
{
    // A handler can be reached from scripts only through its entry here, so a new method needs
    // both. The names are the full script names, and some keep the cmdGroup prefix while others,
    // such as lockInput, do not.
    static const ScriptFunctionEntry methods[] = {
        {"array.object.getOperatingMode", cmdGetOperatingMode},
        {"array.object.setOperatingMode", cmdSetOperatingMode},
        {"array.object.getWeaponGroup", cmdGetWeaponGroup},
        {"array.object.cmdGroupGetFightingFactor", cmdGroupGetFightingFactor},
        {"array.object.cmdGroupDetachSquad", cmdGroupDetachSquad},
        {"array.object.cmdGroupSetParty", cmdGroupSetParty},
        {"array.object.cmdGroupSetNullSupply", cmdGroupSetNullSupply},
        {"array.object.cmdGroupSetIgnoreInvulnerables", cmdGroupSetIgnoreInvulnerables},
        {"array.object.cmdGroupSetAttribs", cmdGroupSetAttribs},
        {"array.object.cmdGroupClearAttribs", cmdGroupClearAttribs},
        {"array.object.cmdGroupSetPreferredTargetOpsId", cmdGroupSetPreferredTargetOpsId},
        {"array.object.cmdGroupSetPreferredTargetGroup", cmdGroupSetPreferredTargetGroup},
        {"array.object.cmdGroupSetGroundTarget", cmdGroupSetGroundTarget},
        {"array.object.cmdGroupSetActive", cmdGroupSetActive},
        {"array.object.cmdGroupSetIgnorePushCircles", cmdGroupSetIgnorePushCircles},
        {"array.object.cmdGroupIsSelected", cmdGroupIsSelected},
        {"array.object.cmdGroupIsFighting", cmdGroupIsFighting},
        {"array.object.cmdGroupIsOnGround", cmdGroupIsOnGround},
        {"array.object.cmdGroupIsConverted", cmdGroupIsConverted},
        {"array.object.cmdGroupGetRowLength", cmdGroupGetRowLength},
        {"array.object.cmdGroupGetLastDestination", cmdGroupGetLastDestination},
        {"array.object.cmdGroupGetCenter", cmdGroupGetCenter},
        {"array.object.cmdGroupGetSize", cmdGroupGetSize},
        {"array.object.cmdGroupGetPreferredTargetGroup", cmdGroupGetPreferredTargetGroup},
        {"array.object.cmdGroupSetPreferredTargetObject", cmdGroupSetPreferredTargetObject},
        {"array.object.cmdGroupGetPreferredTargetObject", cmdGroupGetPreferredTargetObject},
        {"array.object.cmdGroupGetWeapon", cmdGroupGetWeapon},
        {"array.object.cmdGroupIsSwitching", cmdGroupIsSwitching},
        {"array.object.cmdGroupIsMoveable", cmdGroupIsMoveable},
        {"array.object.cmdGroupIsMoving", cmdGroupIsMoving},
        {"array.object.cmdGroupIsAllActive", cmdGroupIsAllActive},
        {"array.object.cmdGroupIsUnderAttack", cmdGroupIsUnderAttack},
        {"array.object.cmdGroupGetUnitClass", cmdGroupGetUnitClass},
        {"array.object.cmdGroupIsNearEnemy", cmdGroupIsNearEnemy},
        {"array.object.cmdGroupIsNearPlayer", cmdGroupIsNearPlayer},
        {"array.object.cmdGroupEnableMicroAi", cmdGroupEnableMicroAi},
        {"array.object.cmdGroupDisableMicroAi", cmdGroupDisableMicroAi},
        {"array.object.cmdGroupGetMicroAiMode", cmdGroupGetMicroAiMode},
        {"array.object.cmdGroupHasCommander", cmdGroupHasCommander},
        {"array.object.cmdGroupGetMaxEnergy", cmdGroupGetMaxEnergy},
        {"array.object.cmdGroupGetEnergy", cmdGroupGetEnergy},
        {"array.object.cmdGroupGetDesolationFactor", cmdGroupGetDesolationFactor},
        {"array.object.cmdGroupGpeAdd", cmdGroupGpeAdd},
        {"array.object.cmdGroupGpeRemove", cmdGroupGpeRemove},
        {"array.object.unitActionGetStatus", cmdUnitActionGetStatus},
        {"array.object.unitActionDo", cmdUnitActionDo},
        {"array.object.lockInput", cmdLockInput}};
    // This is the last table that scriptMethod consults, so the outcome for a name unknown to the
    // earlier ones is decided here.
    return findScriptFunction(methods, name);
}

}  // namespace zq
