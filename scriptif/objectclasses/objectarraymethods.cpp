// The methods of the script class "array.object" that manage the array itself; the command-list
// and squad methods are in objectarraycmdlist.cpp and objectarraysquad.cpp.
#include "scriptif/objectclasses/scriptvarobjectarray.h"

#include "scriptif/objectclasses/objectarraysupport.h"

#include "behaviour/state/objectflags.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <initializer_list>
#include <vector>

namespace zq {

namespace {

// The squad of the object in squad order, or the object alone.
std::vector<_OBJECT*> squadOf(_OBJECT* object)
{
    // A null list means the object belongs to no squad, so the fallback below yields a vector of
    // one. Callers can then loop without a special case, but they still test the members for null.
    if (const _OBJECTPTRS* squad = squadListOf(object))
        return objectPtrsMembers(squad);
    return {object};
}

// The common run of a method: prologue, receiver; fn(array, call) acts and answers whether the
// line goes on.
template <typename Fn>
bool runOnArray(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                CScriptLine* call, int16_t op, Fn fn)
{
    // A negative state returns false and stops the line; zero returns true without running fn, so
    // the method has no effect; a positive state goes on to the receiver check.
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarObjectArray* array = CScriptVarObjectArray::of(receiver);
    // A receiver that is not an object array answers 0 and lets the line go on, so fn can rely on
    // a valid array.
    if (!array) {
        call->setResult(0);
        return true;
    }
    return fn(*array, call);
}

bool cmdDisambOpsIds(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("()\t\t\t// disambs double opsids, also cleans up from dead objects ", {""}, r, s, c, op,
                      [](CScriptVarObjectArray& array, CScriptLine*) {
                          // No result is set here; the array itself carries the outcome.
                          array.removeDeadAndRepeatedOpsIds();
                          return true;
                      });
}

bool cmdSort(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("()", {""}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine*) {
        array.sortBySortValue();
        return true;
    });
}

bool cmdGetGlobalObject(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("(sObjNr)", {"*"}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        const int32_t number = line->getParam(0)->getValue();
        // Element 0 must exist before it is written, so an empty array first gets one. If that
        // fails, the line stops without a result.
        if (array.size() == 0 && !array.addArrayElement())
            return false;
        // The range check keeps a bad script number away from the pool lookup: -1 or kMainPoolSize
        // gives null, and element 0 then receives handle 0, as it does for a deleted object.
        const _OBJECT* object = number >= 0 && number < kMainPoolSize ? objectWorld().mainObject(number) : nullptr;
        array.elementAt(0)->setValue(object && !object->bDeleted ? objectToHandle(object) : 0);
        // The 1 says that element 0 was written, not that an object was found; scripts must look
        // at the element for that.
        line->setResult(1);
        return true;
    });
}

bool cmdCreateFromCmdGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("()", {"object"}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        _OBJECT* object = objectFromHandle(uint32_t(line->getParam(0)->getValue()));
        // An unresolved handle passes an empty list on instead of leaving early. The result is 0
        // for success and 1 for a missing object, the reverse of getGlobalObject.
        array.fillWith(object ? squadOf(object) : std::vector<_OBJECT*>{});
        line->setResult(object ? 0 : 1);
        return true;
    });
}

bool cmdGetNoOfValidObjects(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("()", {""}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        int32_t valid = 0;
        for (int32_t i = 0; i < array.size(); ++i) {
            CScriptVarObject* element = array.objectElement(i);
            valid += element && element->live() ? 1 : 0;
        }
        line->setResult(valid);
        return true;
    });
}

bool cmdGroupTo(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("(olist[])", {"array.object&"}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        CScriptVarObjectArray* other = CScriptVarObjectArray::of(scriptParamVar(line->getParam(0)));
        _OBJECT* lead = array.leadObject();
        // A parameter that is no object array and one without a lead object both end as a null
        // owner, and so give result 1 with nothing regrouped.
        _OBJECT* owner = other ? other->leadObject() : nullptr;
        if (!lead || !owner) {
            line->setResult(1);
            return true;
        }
        appendToCmdGroup(lead, owner, true, true, true);
        line->setResult(0);
        return true;
    });
}

bool cmdSetActive(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("(bActive)", {"value"}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        const bool on = line->getParam(0)->getValue() != 0;
        for (int32_t i = 0; i < array.size(); ++i) {
            CScriptVarObject* element = array.objectElement(i);
            // Works element by element on the array and does not spread to squad mates;
            // cmdGroupSetActive is the variant that takes the lead's whole squad.
            if (_OBJECT* object = element ? element->live() : nullptr)
                do_obj_setOnMap(object, on, false);
        }
        line->setResult(0);
        return true;
    });
}

bool cmdUnlock(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnArray("()", {""}, r, s, c, op, [](CScriptVarObjectArray& array, CScriptLine* line) {
        _OBJECT* lead = array.leadObject();
        if (!lead) {
            line->setResult(0);
            return true;
        }
        // Clears the thread lock on the lead's whole squad, whether or not the mates are in the
        // array. Other array elements outside that squad keep their lock.
        for (_OBJECT* member : squadOf(lead)) {
            if (member)
                member->lLockedForThreadId = 0;
        }
        line->setResult(1);
        return true;
    });
}

}  // namespace

ScriptCommandCallback CScriptVarObjectArray::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {
        {"array.object.disambOpsIds", cmdDisambOpsIds},
        {"array.object.sort", cmdSort},
        {"array.object.getGlobalObject", cmdGetGlobalObject},
        {"array.object.createFromCmdGroup", cmdCreateFromCmdGroup},
        {"array.object.getNoOfValidObjects", cmdGetNoOfValidObjects},
        {"array.object.groupTo", cmdGroupTo},
        {"array.object.setActive", cmdSetActive},
        {"array.object.unlock", cmdUnlock}};
    // The first table that knows the name wins: this one, then the command-list methods, then the
    // squad methods. A name repeated in a later table would be hidden.
    if (const ScriptCommandCallback callback = findScriptFunction(methods, name))
        return callback;
    if (const ScriptCommandCallback callback = objectArrayCommandListMethod(name))
        return callback;
    return objectArraySquadMethod(name);
}

}  // namespace zq
