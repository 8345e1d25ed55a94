// The script class "probeobject": the probe's reference, members and saved form; create,
// getDmgReceiving, getDmgDealing and calcValue; and the suicide figure of squads.
#include "scriptif/classes/scriptvarprobeobject.h"

#include "behaviour/weapons/probeobjects.h"
#include "movement/pushcircles.h"
#include "objects/processing/objectprocessing.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptclasses.h"

#include <cmath>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kMobileUnitClass = 3;
constexpr float kProbeRadius = 32.0f;
constexpr int32_t kStaticBox = 256;

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

float floatArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getFloatValue();
}

bool isTypeRow(int32_t type)
{
    return type >= 0 && type <= INT16_MAX && g_itemDb.hasItem(int16_t(type));
}

// Whether a static object of the party stands where a probe of radius 32 at (x, y) would overlap it.
bool staticObjectAt(int32_t party, int32_t x, int32_t y, int32_t left, int32_t top)
{
    const int32_t box[4] = {left, top, left + kStaticBox, top + kStaticBox};
    std::vector<_PUSHCIRCLE> circles(static_cast<size_t>(CPushCircleFuncs::kStaticCapacity));
    const int32_t count = pushCircleFuncs().getStaticCircles(box, circles.data(), -1, party, false);
    for (int32_t i = 0; i < count; ++i) {
        const _PUSHCIRCLE& c = circles[size_t(i)];
        if (c.r + kProbeRadius - std::hypot(c.x - float(x), c.y - float(y)) > 0.0f)
            return true;
    }
    return false;
}

// (sGroup, sParty, x, y, mode): a new probe for the variable; none where a static object of the
// party stands, off the map or for a type that is no row of the item database.
bool cmdCreate(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,sParty, x,y, mode)", {"*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    if (!self) {
        call->setError("probeobject.create called without a probeobject...");
        return false;
    }
    scriptProbeFinish(self->probe);
    const int32_t type = intArg(call, 0);
    const int32_t party = intArg(call, 1);
    const int32_t x = intArg(call, 2);
    const int32_t y = intArg(call, 3);
    if (!isTypeRow(type))
        return true;
    if (type != 0 && typeLong(type, kColClass) != kMobileUnitClass)
        logError("probe object requested with non mobile-unit-group: %d, get rid of that. will cause problems. ", int(type));
    const int32_t left = x - getTypeCol9Value0(type);
    const int32_t top = y - getTypeCol9Value1(type);
    if (party < 0 || party > 8 || staticObjectAt(party, x, y, left, top))
        return true;
    _OBJECT* created = do_probe_create(left, top, int16_t(type), int16_t(party), int16_t(intArg(call, 4)));
    setRefFromObject(self->probe, created);
    return true;
}

// (sGroup, bFlying): the damage a unit of the type would deal to the probe where it stands.
bool cmdGetDmgReceiving(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,bFlying)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    const _OBJECT* probe = self ? self->live() : nullptr;
    const int32_t type = intArg(call, 0);
    call->setFloatResult(probe && isTypeRow(type) ? do_probe_getDamageReceived(probe, type, intArg(call, 1) != 0)
                                                  : 0.0f);
    return true;
}

// (): what the probe would deal; no figure is kept for it, so 0.
bool cmdGetDmgDealing(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setFloatResult(0.0f);
    return true;
}

// (object, iMode, fSpeed, targetobjects[], fInvolatility, fLastPushForwardDx, fLastPushForwardDy,
// bDebug): the value of an attack by the object from the probe's place; the best target's type and
// opsid become sBestGroup and sBestOpsId. Result 0.
bool cmdCalcValue(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(object, iMode, fSpeed, targetobjects[], fInvolatility, fLastPushForwardDx, fLastPushForwardDy, bDebug)",
        {"object&,*,*,array.object&,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    if (!self)
        return true;
    self->fValue = 0.0f;
    self->sBestGroup = 0;
    self->sBestOpsId = 0;
    _OBJECT* probe = self->live();
    _OBJECT* object = objectFromHandle(uint32_t(intArg(call, 0)));
    if (!probe || !object)
        return true;
    // A speed, involatility or push that is no finite number would make every value one.
    for (int32_t index : {2, 4, 5, 6}) {
        if (!std::isfinite(floatArg(call, index)))
            return true;
    }
    // The targets in array order.
    std::vector<_OBJECT*> targets;
    if (CScriptVarObjectArray* array = CScriptVarObjectArray::of(scriptParamVar(call->getParam(3)))) {
        for (int32_t i = 0;; ++i) {
            CScriptVarObject* element = array->objectElement(i);
            if (!element)
                break;
            targets.push_back(element->live());
        }
    }
    const ProbeValue value = do_probe_calcValue(object, probe, intArg(call, 1), floatArg(call, 2), targets,
                                                floatArg(call, 4), floatArg(call, 5), floatArg(call, 6),
                                                intArg(call, 7) != 0);
    self->fValue = float(value.value);
    self->sBestGroup = int16_t(value.targetType);
    self->sBestOpsId = value.targetKey;
    return true;
}

// (sGroup, sMode, sSquadSize): the suicide damage of a squad of that many of the type in the mode.
bool cmdGetSquadSuicideDps(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,sMode,sSquadSize)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Only four types have a figure; every other number, a row or not, answers 0.0.
    call->setFloatResult(do_type_getSquadSuicideDps(intArg(call, 1), intArg(call, 0), intArg(call, 2)));
    return true;
}

}  // namespace

_OBJECT* scriptProbeLive(const _REFOBJ& probe)
{
    return probe.sObjNr < 0 ? nullptr : getRefObjectValid(probe);
}

void scriptProbeFinish(_REFOBJ& probe)
{
    if (_OBJECT* object = scriptProbeLive(probe))
        object->bDeleted = 1;  // finished: the store's sweep removes it
    probe = _REFOBJ{};
}

void scriptProbeSave(_datastream& stream, const _REFOBJ& probe)
{
    stream << probe.sObjNr << int16_t(0) << probe.lUniqueId;
}

bool scriptProbeLoad(_datastream& stream, _REFOBJ& probe)
{
    int16_t number = -1;
    int16_t padding = 0;
    int32_t unique = -1;
    stream >> number >> padding >> unique;
    if (stream.hasFailed())
        return false;
    probe.sObjNr = number;
    probe.lUniqueId = unique;
    return true;
}

CScriptVarProbeObject::~CScriptVarProbeObject()
{
    scriptProbeFinish(probe);
}

int32_t CScriptVarProbeObject::getValue()
{
    const _OBJECT* object = live();
    return object ? objectToHandle(object) : 0;
}

bool CScriptVarProbeObject::setValue(int32_t value)
{
    setRefFromObject(probe, value != 0 ? objectFromHandle(uint32_t(value)) : nullptr);
    return true;
}

bool CScriptVarProbeObject::setMemberValue(int32_t member, int32_t value)
{
    _OBJECT* object = live();
    if (!object || (member != M_X && member != M_Y))
        return false;
    (member == M_X ? object->fSubX : object->fSubY) = float(value);
    refileObject(objectWorld(), object);
    if (isThreatProbe(object))
        sectorsUpdateObject(object, objectWorld().pbsectors);
    return true;
}

int32_t CScriptVarProbeObject::getMemberValue(int32_t member)
{
    const _OBJECT* object = live();
    if (!object)
        return 0;
    switch (member) {
    case M_X: return int32_t(object->fSubX);
    case M_Y: return int32_t(object->fSubY);
    case M_FVALUE: return scriptFloatToInt(fValue);
    case M_BESTOPSID: return sBestOpsId;
    case M_BESTGROUP: return sBestGroup;
    default: return 0;
    }
}

bool CScriptVarProbeObject::setMemberFloatValue(int32_t member, float value)
{
    return setMemberValue(member, scriptFloatToInt(value));
}

float CScriptVarProbeObject::getMemberFloatValue(int32_t member)
{
    if (member == M_FVALUE)
        return live() ? fValue : 0.0f;
    return float(getMemberValue(member));
}

bool CScriptVarProbeObject::save(_datastream& stream)
{
    scriptProbeSave(stream, probe);
    stream << fValue << sBestOpsId << sBestGroup;
    return !stream.hasFailed();
}

bool CScriptVarProbeObject::load(_datastream& stream)
{
    _REFOBJ read;
    float value = 0.0f;
    int32_t opsid = 0;
    int16_t group = 0;
    if (!scriptProbeLoad(stream, read))
        return false;
    stream >> value >> opsid >> group;
    if (stream.hasFailed())
        return false;
    probe = read;
    fValue = value;
    sBestOpsId = opsid;
    sBestGroup = group;
    return true;
}

void CScriptVarProbeObject::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"x", "y", "fValue", "sBestOpsId", "sBestGroup"};
    static const uint8_t kinds[M_COUNT] = {0, 0, 1, 0, 0};
    row->ensureMembers().fill(M_COUNT, kinds, names);
}

ScriptCommandCallback CScriptVarProbeObject::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"probeobject.create", cmdCreate},
                                                  {"probeobject.getDmgReceiving", cmdGetDmgReceiving},
                                                  {"probeobject.getDmgDealing", cmdGetDmgDealing},
                                                  {"probeobject.calcValue", cmdCalcValue},
                                                  {"mode::getSquadSuicideDps", cmdGetSquadSuicideDps}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
