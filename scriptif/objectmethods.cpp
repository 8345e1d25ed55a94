// The methods of the script class "object". Each refreshes the receiver's reference, tests that it
// designates a live object and acts; methods over game functions that are not part of this build
// yet are registered as stand-ins in their places.
#include "scriptif/scriptvarobject.h"

#include "behaviour/damage.h"
#include "behaviour/events.h"
#include "behaviour/mirroredsetters.h"
#include "behaviour/objectflags.h"
#include "behaviour/objectkill.h"
#include "behaviour/objectpredicates.h"
#include "behaviour/squadleader.h"
#include "objects/buildlist.h"
#include "scriptif/scriptfunctiontable.h"
#include "scriptif/scriptvarprice.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <initializer_list>

namespace zq {

namespace {

// Set apart from kAttr2Vulnerable: setVulnerable leaves this bit alone, while kill clears it.
constexpr uint32_t kAttr2GuardedInvulnerable = 1u << 3;
constexpr uint32_t kAttr2Vulnerable = 1u << 19;
// Reversed sense: the bit is set while the object is not built, so isBuilt tests for its absence.
constexpr uint32_t kAttr3Unbuilt = 1u << 22;
constexpr uint32_t kAttr4Burning = 1u << 26;
constexpr uint32_t kAttr4Jammed = 1u << 28;
// Bounds the index into partyVisibility, so scripts may ask for parties 0 to 8.
constexpr int32_t kPartyCountScript = 9;
constexpr int32_t kCollectionCount = 3;

// Entries of reference collection 0 to 2; 0 for other numbers. The collections hold nothing yet.
int32_t referenceCollectionCount(const _OBJECT&, int32_t collection)
{
    if (collection < 0 || collection >= kCollectionCount)
        return 0;
    return 0;
}

// Does not check that the argument was given. Methods with optional arguments must test
// getParamCount first, as lock and col_getCount do.
int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// What a method does when the receiver is not live.
enum class NotLive {
    Zero,          // result 0, the line goes on
    OneAndFail,    // result 1, the line fails
    One,           // result 1, the line goes on
    LeaveResult    // nothing is written, the line goes on
};

// The common run of a method: prologue, receiver, liveness; fn(object, call) acts on a live object
// and answers whether the line goes on.
template <typename Fn>
bool runOnObject(const char* help, std::initializer_list<const char*> types, NotLive notLive, CScriptVar* receiver,
                 CScript* script, CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    // Zero ends the call with true and a negative state with false; in both cases neither the
    // receiver nor the result is touched here.
    if (state <= 0)
        return state == 0;
    CScriptVarObject* self = scriptObjectVar(receiver);
    // A receiver that is no object variable takes the same path as one whose object is gone, so fn
    // can rely on a valid object.
    _OBJECT* object = self ? self->live() : nullptr;
    // From here fn alone is responsible for the result; nothing is written on its behalf.
    if (object)
        return fn(*object, call);
    switch (notLive) {
    case NotLive::Zero:
        call->setResult(0);
        return true;
    case NotLive::OneAndFail:
        call->setResult(1);
        return false;
    case NotLive::One:
        call->setResult(1);
        return true;
    case NotLive::LeaveResult:
        return true;
    }
    return true;
}

// A query without arguments: the predicate's answer as 1 or 0; 0 when not live.
template <typename Predicate>
bool runQuery(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op, Predicate predicate)
{
    // Capturing the predicate by reference is fine because runOnObject calls the lambda before it
    // returns and does not keep it.
    return runOnObject("()", {""}, NotLive::Zero, receiver, script, call, op, [&](_OBJECT& object, CScriptLine* line) {
        line->setResult(predicate(object) ? 1 : 0);
        return true;
    });
}

// Changes only the one attribute bit. The result is 0 on success and 1 when the object is not
// live, the reverse of the queries, where 1 means yes.
bool cmdSetVulnerable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(bVulnerable)", {"*"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        if (argument(line, 0) != 0)
            object.lObjAttribs2 |= kAttr2Vulnerable;
        else
            object.lObjAttribs2 &= ~kAttr2Vulnerable;
        line->setResult(0);
        return true;
    });
}

// Runs whether or not the object is live.
bool cmdSetAlwaysPointToLeader(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bPointToLeader)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The setting belongs to the script variable and not to the object, which is why this method
    // bypasses runOnObject and its liveness test. The result is 1 even when the receiver is no
    // object variable.
    if (CScriptVarObject* self = scriptObjectVar(receiver))
        self->pointToLeader(argument(call, 0) != 0);
    call->setResult(1);
    return true;
}

// Any nonzero argument freezes and 0 releases; as with setVulnerable, result 0 means that it was
// done.
bool cmdFreeze(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(bFreeze)", {"value"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        do_obj_setFlag88Bit25(&object, argument(line, 0) != 0);
        line->setResult(0);
        return true;
    });
}

// Calls do_obj_kill directly, without the energy and attribute changes that kill makes. On a live
// object the callback writes no result, and it does not touch the object after the call.
bool cmdDelete(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine*) {
        do_obj_kill(&object, 1);
        return true;
    });
}

bool cmdKill(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // Both bits are put in the state of a vulnerable object before the energy drops, so that
        // do_obj_checkDestroyed already sees an object without protection and with energy 0. Keep
        // the check last: it has to read all three changes.
        object.lObjAttribs2 = (object.lObjAttribs2 & ~kAttr2GuardedInvulnerable) | kAttr2Vulnerable;
        object.sEnergy = 0;
        do_obj_checkDestroyed(&object);
        line->setResult(0);
        return true;
    });
}

bool cmdLock(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("([lLockedForThreadId = 0])", {"value", ""}, NotLive::OneAndFail, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // Called without an argument, the method stores 0, the default named in
                           // the help text. The count test also keeps argument from reading a
                           // parameter that is not there.
                           object.lLockedForThreadId = line->getParamCount() == 1 ? argument(line, 0) : 0;
                           line->setResult(0);
                           return true;
                       });
}

// Resource networks hold no amounts in this build: the price receives four zeros.
bool cmdGetAvailableResources(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(price&)", {"price&"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT&, CScriptLine* line) {
        // An argument that is not a price variable is left alone, and the result is still 0.
        if (auto* price = dynamic_cast<CScriptVarPrice*>(scriptParamVar(line->getParam(0))))
            price->price = _PRICE();
        line->setResult(0);
        return true;
    });
}

// The result is 1 for a live object and for one that is gone, so a script cannot tell the two
// apart by it.
bool cmdSetCurrentWeapon(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sCurrentWeapon)\t\t// use with care, changing to alt-mode causes the weapon group to reset again...",
                       {"*"}, NotLive::One, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
                           // The argument is narrowed to 16 bits: 65537 arrives as weapon 1.
                           do_obj_setCurrentWeapon(&object, static_cast<int16_t>(argument(line, 0)));
                           line->setResult(1);
                           return true;
                       });
}

// Serves two script names, isFirstSquadObject and isFormationLeader, so a change here alters both.
bool cmdIsSquadLeader(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_squad_isLeaderFree(&object); });
}

// An object counts as moving while its path has at least one entry; its actual speed or position
// is not looked at.
bool cmdIsMoving(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return object.sPathCount >= 1; });
}

bool cmdIsJammed(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs4 & kAttr4Jammed) != 0; });
}

bool cmdIsOperatable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_obj_isSelectable(&object); });
}

bool cmdIsBuilt(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs3 & kAttr3Unbuilt) == 0; });
}

bool cmdIsConnected(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_obj_isPartyMatch(&object); });
}

bool cmdIsBurning(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs4 & kAttr4Burning) != 0; });
}

bool cmdIsVisible(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sForParty)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t party = argument(line, 0);
        // The party comes from the script and is range-checked before it indexes the array: -1 and
        // 9 give 0. The stored value is passed on as it is, not reduced to 1 or 0 as runQuery
        // does.
        line->setResult(party >= 0 && party < kPartyCountScript ? object.partyVisibility[party] : 0);
        return true;
    });
}

// Result 1 says only that the object was live and the event was passed on; do_event_fire gives no
// answer that is used here.
bool cmdCastEvent(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sEventProperty)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        do_event_fire(&object, argument(line, 0), false);
        line->setResult(1);
        return true;
    });
}

// The collection is the argument only when exactly one is given. The reference collections hold
// nothing in this build, so every collection counts 0.
bool cmdColGetCount(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sColNr = 0)", {"", "*", "*,*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // With two arguments both are ignored and collection 0 is asked for.
        const int32_t collection = line->getParamCount() == 1 ? argument(line, 0) : 0;
        line->setResult(referenceCollectionCount(object, collection));
        return true;
    });
}

// Adds the type sTimes times to the build list, stopping at the first add that fails; the result
// is 1 when the last add succeeded, 0 when one failed, not written for sTimes below 1.
bool cmdFactoryBuildUnit(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sGroup, sTimes, lNeedId, sPurpose)", {"value,value,value,value"}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           const int32_t times = argument(line, 1);
                           // Leaves before the result is written, so a script that passes 0 or a
                           // negative count finds no answer from this method.
                           if (times < 1)
                               return true;
                           // The type and the purpose are narrowed to 16 bits, while the need id
                           // keeps its full width.
                           const auto type = static_cast<int16_t>(argument(line, 0));
                           const int32_t need = argument(line, 2);
                           const auto purpose = static_cast<int16_t>(argument(line, 3));
                           int32_t result = 1;
                           // Units added before a failure stay in the build list. With sTimes 3
                           // and a second add that fails, one unit is queued, the third is not
                           // tried and the result is 0.
                           for (int32_t i = 0; i < times && result == 1; ++i)
                               result = addUnit2BuildList(type, &object, need, purpose) ? 1 : 0;
                           line->setResult(result);
                           return true;
                       });
}

// Looks for a build list entry whose tag equals the need id, the value that factoryBuildUnit hands
// to addUnit2BuildList. An object without a build list gives 0.
bool cmdFactoryBuildsNeed(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(lNeedId)", {"value"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t need = argument(line, 0);
        bool found = false;
        if (const _BUILDLIST* list = buildListOf(&object)) {
            // The first entry with count 0 ends the search, so entries in use must stand together
            // at the front of the list. The index is tested before the count is read, which keeps
            // a full list from being read past its end.
            for (int32_t i = 0; i < kBuildListEntries && list->sCounts[i] != 0 && !found; ++i)
                found = list->lTags[i] == need;
        }
        line->setResult(found ? 1 : 0);
        return true;
    });
}

}  // namespace

// Maps full script names to callbacks. A new method needs its callback above and a row here; the
// name must carry the "object." prefix.
ScriptCommandCallback CScriptVarObject::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {
        {"object.setVulnerable", cmdSetVulnerable},
        {"object.setAlwaysPointToLeader", cmdSetAlwaysPointToLeader},
        {"object.freeze", cmdFreeze},
        {"object.delete", cmdDelete},
        {"object.kill", cmdKill},
        {"object.lock", cmdLock},
        {"object.getAvailableResources", cmdGetAvailableResources},
        {"object.setCurrentWeapon", cmdSetCurrentWeapon},
        {"object.isFirstSquadObject", cmdIsSquadLeader},
        {"object.isFormationLeader", cmdIsSquadLeader},
        {"object.isMoving", cmdIsMoving},
        {"object.isJammed", cmdIsJammed},
        {"object.isOperatable", cmdIsOperatable},
        {"object.isBuilt", cmdIsBuilt},
        {"object.isConnected", cmdIsConnected},
        {"object.isVisible", cmdIsVisible},
        {"object.isBurning", cmdIsBurning},
        {"object.castEvent", cmdCastEvent},
        {"object.col_getCount", cmdColGetCount},
        {"object.factoryBuildUnit", cmdFactoryBuildUnit},
        {"object.factoryBuildsNeed", cmdFactoryBuildsNeed}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
