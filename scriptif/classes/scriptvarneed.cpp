// The script class "need": members, the two lists, their methods and the saved form.
#include "scriptif/classes/scriptvarneed.h"

#include "objects/world/objectworld.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptvararray.h"

namespace zq {

namespace {

// Two bytes of object number, two of padding and four of unique id. The count check in load()
// divides by this size, so it must change together with writeRef() and readRef().
constexpr int32_t kRefSize = 8;

void writeRef(_datastream& stream, const _REFOBJ& ref)
{
    stream << ref.sObjNr << uint16_t(0) << ref.lUniqueId;
}

_REFOBJ readRef(_datastream& stream)
{
    _REFOBJ ref;
    uint16_t padding = 0;
    stream >> ref.sObjNr >> padding >> ref.lUniqueId;
    return ref;
}

}  // namespace

// Once a handle was given out it has to be withdrawn here, or a later lookup would lead to a
// destroyed need.
CScriptVarNeed::~CScriptVarNeed()
{
    if (m_handle)
        scriptHandles().remove(m_handle);
}

// The handle is made on first use and then stays the same for the life of the need, even when
// setValue() replaces its contents.
int32_t CScriptVarNeed::getValue()
{
    if (!m_handle)
        m_handle = scriptHandles().add(kHandleKindNeed, this);
    return static_cast<int32_t>(m_handle);
}

// The value is the handle of another need. When the lookup finds none, a script error is raised
// and this need stays unchanged.
bool CScriptVarNeed::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVarNeed*>(scriptHandles().find(static_cast<uint32_t>(value), kHandleKindNeed));
    if (!other) {
        scriptRaise("tried to copy invalid %s from handle: 0x%08X", getTypeName(), static_cast<uint32_t>(value));
        return false;
    }
    if (other == this)
        return true;
    lType = other->lType;
    lThreadId = other->lThreadId;
    lPriority = other->lPriority;
    lStatus = other->lStatus;
    lPos1_x = other->lPos1_x;
    lPos1_y = other->lPos1_y;
    lRadius = other->lRadius;
    lParty = other->lParty;
    lNeedId = other->lNeedId;
    lOrderedUnits = other->lOrderedUnits;
    factoryRef = other->factoryRef;
    // Both lists are copied by value, so later changes to either need do not show in the other.
    // The handle is deliberately not copied, since it identifies the variable and not its
    // contents.
    retObjects = other->retObjects;
    units = other->units;
    return true;
}

bool CScriptVarNeed::setMemberValue(int32_t member, int32_t value)
{
    switch (member) {
    case M_TYPE: lType = value; return true;
    case M_THREADID: lThreadId = value; return true;
    case M_PRIORITY: lPriority = value; return true;
    case M_STATUS: lStatus = value; return true;
    case M_POS1_X: lPos1_x = value; return true;
    case M_POS1_Y: lPos1_y = value; return true;
    case M_RADIUS: lRadius = value; return true;
    // The script passes an object handle, but the need keeps a reference of number and unique id.
    // A value of 0, or a handle without a live object, passes null to setRefFromObject(), and the
    // assignment still succeeds.
    case M_FACTORY: {
        ObjectHandleRef ref;
        _OBJECT* object = nullptr;
        if (value != 0 && objectHandleToRef(static_cast<uint32_t>(value), ref))
            object = liveObject(ref.objNr, ref.uniqueId);
        setRefFromObject(factoryRef, object);
        return true;
    }
    case M_PARTY: lParty = value; return true;
    case M_NEEDID: lNeedId = value; return true;
    case M_ORDEREDUNITS: lOrderedUnits = value; return true;
    default: return true;
    }
}

int32_t CScriptVarNeed::getMemberValue(int32_t member)
{
    switch (member) {
    case M_TYPE: return lType;
    case M_THREADID: return lThreadId;
    case M_PRIORITY: return lPriority;
    case M_STATUS: return lStatus;
    case M_POS1_X: return lPos1_x;
    case M_POS1_Y: return lPos1_y;
    case M_RADIUS: return lRadius;
    // The reference is resolved anew at each read, so a factory that has since gone, or is marked
    // deleted, reads as 0 while factoryRef itself stays as it was.
    case M_FACTORY: {
        _OBJECT* object = getRefObjectLive(factoryRef);
        return object && !object->bDeleted ? objectToHandle(object) : 0;
    }
    case M_PARTY: return lParty;
    case M_NEEDID: return lNeedId;
    case M_ORDEREDUNITS: return lOrderedUnits;
    default: return 0;
    }
}

// The order here is the format: ten numbers, the factory reference, then each list behind its
// count. An empty need takes 40 + 8 + 4 + 4 = 56 bytes. Any change has to be made in load() as
// well.
bool CScriptVarNeed::save(_datastream& stream)
{
    stream << lType << lThreadId << lPriority << lStatus << lPos1_x << lPos1_y << lRadius << lParty << lNeedId
           << lOrderedUnits;
    writeRef(stream, factoryRef);
    stream << static_cast<int32_t>(retObjects.size());
    for (const _REFOBJ& ref : retObjects)
        writeRef(stream, ref);
    stream << static_cast<int32_t>(units.size());
    for (const int32_t unit : units)
        stream << unit;
    return !stream.hasFailed();
}

// The lists are emptied at the start and filled only at the end, so after a failure both are
// empty. The numbers and the factory are read straight into the members and may already hold the
// new values by then.
bool CScriptVarNeed::load(_datastream& stream)
{
    retObjects.clear();
    units.clear();
    // This covers the ten numbers, the factory reference and the first count, 52 bytes in all, so
    // none of those reads needs a check of its own.
    constexpr int32_t kFixed = 10 * 4 + kRefSize + 4;
    if (stream.getRemaining() < kFixed) {
        dbgLog("[script] need: short saved form\n");
        stream.skip(stream.getRemaining());
        return false;
    }
    stream >> lType >> lThreadId >> lPriority >> lStatus >> lPos1_x >> lPos1_y >> lRadius >> lParty >> lNeedId >>
        lOrderedUnits;
    factoryRef = readRef(stream);
    // Each count is bounded by the bytes that remain: a damaged count never makes a long list.
    int32_t count = 0;
    stream >> count;
    // The 4 bytes held back are for the unit count that follows the objects. With 28 bytes left,
    // at most (28 - 4) / 8 = 3 objects are accepted. The check has to precede the vector, whose
    // size comes from the count.
    if (count < 0 || count > (stream.getRemaining() - 4) / kRefSize) {
        dbgLog("[script] need: %d returned objects do not fit the saved form\n", int(count));
        stream.skip(stream.getRemaining());
        return false;
    }
    std::vector<_REFOBJ> objects(static_cast<size_t>(count));
    for (_REFOBJ& ref : objects)
        ref = readRef(stream);
    stream >> count;
    // Nothing follows the units here, so all the remaining bytes may be theirs: 12 bytes allow up
    // to 3.
    if (count < 0 || count > stream.getRemaining() / 4) {
        dbgLog("[script] need: %d units do not fit the saved form\n", int(count));
        stream.skip(stream.getRemaining());
        return false;
    }
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& unit : values)
        stream >> unit;
    if (stream.hasFailed())
        return false;
    // The lists are taken over only after the failure check, so a partly read list never reaches
    // the need.
    retObjects = std::move(objects);
    units = std::move(values);
    return true;
}

void CScriptVarNeed::membersInit(CScriptClassRow* row)
{
    // Names are matched to members by position, so they must keep the order of the M_ constants
    // that setMemberValue() and getMemberValue() switch on.
    static const char* const names[M_COUNT] = {"lType",   "lThreadId", "lPriority", "lStatus", "lPos1_x",      "lPos1_y",
                                               "lRadius", "oFactory",  "lParty",    "lNeedId", "lOrderedUnits"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

namespace {

// Runs fn(need, argument array) with the result 0; fails the line without a need receiver.
template <typename Fn>
bool runOnNeed(const char* help, const char* type, CScriptVar* receiver, CScript* script, CScriptLine* call,
               int16_t op, Fn fn)
{
    // The four list methods share this path and differ only in help text, signature and fn. A
    // state of 0 returns success without calling fn; a negative one fails the line.
    const int state = scriptCommandPrologue(help, {type}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarNeed>(receiver);
    if (!self) {
        call->setError("need method called without a need...");
        return false;
    }
    // The cast gives null when the argument is not an array variable. fn is then not called, and
    // the line still succeeds with the result 0.
    auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(call->getParam(0)));
    if (array)
        fn(*self, *array);
    call->setResult(0);
    return true;
}

// The values are copied out of the array, so later changes to it do not reach the need. An empty
// array empties the unit list.
bool cmdSetUnits(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnNeed("(iArrUnits)", "array.int&", r, s, c, op, [](CScriptVarNeed& need, CScriptVarArray& array) {
        need.units.clear();
        for (int32_t i = 0; i < array.size(); ++i)
            need.units.push_back(array.elementAt(i)->getValue());
    });
}

// The script's array is cleared first, so its former elements are replaced and not added to. An
// element that could not be added is passed over.
bool cmdGetUnits(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnNeed("(iArrUnits)", "array.int&", r, s, c, op, [](CScriptVarNeed& need, CScriptVarArray& array) {
        array.clear();
        for (const int32_t unit : need.units) {
            if (CScriptVar* element = array.addArrayElement())
                element->setValue(unit);
        }
    });
}

bool cmdSetRetObjects(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnNeed("(oArrUnits)", "array.object&", r, s, c, op, [](CScriptVarNeed& need, CScriptVarArray& array) {
        need.retObjects.clear();
        for (int32_t i = 0; i < array.size(); ++i) {
            _REFOBJ ref;
            // An element that is not an object variable still adds a default reference, so the
            // list keeps the array's length and positions: three elements always give three
            // references.
            if (const CScriptVarObject* element = scriptObjectVar(array.elementAt(i))) {
                ref.sObjNr = element->objectNumber();
                ref.lUniqueId = element->uniqueId();
            }
            need.retObjects.push_back(ref);
        }
    });
}

// References are turned back into objects only now, so the result reflects which objects are alive
// at the time of the call. Each reference gets its own element, which keeps the positions given to
// need.setRetObjects.
bool cmdGetRetObjects(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnNeed("(oArrUnits)", "array.object&", r, s, c, op, [](CScriptVarNeed& need, CScriptVarArray& array) {
        array.clear();
        for (const _REFOBJ& ref : need.retObjects) {
            if (CScriptVar* element = array.addArrayElement())
                element->setValue(objectToHandle(getRefObjectLive(ref)));
        }
    });
}

}  // namespace

// The table is keyed by the full name with its class prefix. A new method needs an entry here as
// well as its callback, or scripts cannot reach it.
ScriptCommandCallback CScriptVarNeed::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"need.setUnits", cmdSetUnits},
                                                  {"need.getUnits", cmdGetUnits},
                                                  {"need.setRetObjects", cmdSetRetObjects},
                                                  {"need.getRetObjects", cmdGetRetObjects}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
