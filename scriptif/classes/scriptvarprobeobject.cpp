// The script class "probeobject" and the probe, quick path and suicide-figure functions. Values a
// call cannot use (a type that is no row, a party outside 0..8, a point off the map, a speed,
// involatility or push that is no finite number) give null, 0 or (0, 0, 0) and fail the line with
// an error naming the value; nothing is made then.
#include "scriptif/classes/scriptvarprobeobject.h"

#include "behaviour/weapons/probeobjects.h"
#include "map/level/levelcalls.h"
#include "movement/pathfastcheck.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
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

constexpr int32_t kLastParty = 8;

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

bool isOnMap(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < g_mapPixelSize.width && y < g_mapPixelSize.height;
}

// The packed point of a pt2d value: x in the low half, y in the high half.
void unpackPoint(int32_t packed, int32_t& x, int32_t& y)
{
    x = int16_t(uint32_t(packed) & 0xFFFF);
    y = int16_t((uint32_t(packed) >> 16) & 0xFFFF);
}

bool fail(CScriptLine* call, const char* format, const char* name, double value)
{
    call->setError(format, name, value);
    return false;
}

// (sGroup, sParty, x, y, mode): the probe's handle, also designated by the variable; 0 when refused.
bool cmdCreate(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, sParty, x, y, mode)", {"value,value,value,value,value"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    call->setResult(0);
    const int32_t type = intArg(call, 0);
    const int32_t party = intArg(call, 1);
    const int32_t x = intArg(call, 2);
    const int32_t y = intArg(call, 3);
    if (!isTypeRow(type)) {
        call->setError("probeobject.create: type %d is no row of the item database...", type);
        return false;
    }
    if (party < 0 || party > kLastParty) {
        call->setError("probeobject.create: party %d is outside 0..8...", party);
        return false;
    }
    if (!isOnMap(x, y)) {
        call->setError("probeobject.create: point (%d, %d) is off the map...", x, y);
        return false;
    }
    _OBJECT* probe = do_probe_create(x, y, int16_t(type), int16_t(party), int16_t(intArg(call, 4)));
    if (self)
        self->assign(probe);
    call->setResult(objectToHandle(probe));
    return true;
}

// (sGroup, bFlying): the damage per second a unit of the type would receive at the probe.
bool cmdGetDmgReceiving(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, bFlying)", {"value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    call->setFloatResult(0.0f);
    const int32_t type = intArg(call, 0);
    if (!isTypeRow(type)) {
        call->setError("probeobject.getDmgReceiving: type %d is no row of the item database...", type);
        return false;
    }
    _OBJECT* probe = self ? self->live() : nullptr;
    call->setFloatResult(do_probe_getDamageReceived(isThreatProbe(probe) ? probe : nullptr, type, intArg(call, 1) != 0));
    return true;
}

// (object, iMode, fSpeed, targetobjects[], fInvolatility, fLastPushForwardDx, fLastPushForwardDy,
// bDebug): the value of an attack from the probe's place; the best target's type and key are the
// variable's members targetType and targetKey.
bool cmdCalcValue(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(object, iMode, fSpeed, targetobjects[], fInvolatility, fLastPushForwardDx, fLastPushForwardDy, bDebug)",
        {"value,value,value,*,value,value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarProbeObject>(receiver);
    call->setResult(0);
    if (self)
        self->targetType = self->targetKey = 0;
    const struct {
        const char* name;
        int32_t index;
    } floats[] = {{"fSpeed", 2}, {"fInvolatility", 4}, {"fLastPushForwardDx", 5}, {"fLastPushForwardDy", 6}};
    for (const auto& f : floats) {
        const float value = floatArg(call, f.index);
        if (!std::isfinite(value))
            return fail(call, "probeobject.calcValue: %s %f is no finite number...", f.name, double(value));
    }
    _OBJECT* probe = self ? self->live() : nullptr;
    _OBJECT* object = objectFromHandle(uint32_t(intArg(call, 0)));
    if (!object || !isThreatProbe(probe))
        return true;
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
    self->targetType = value.targetType;
    self->targetKey = value.targetKey;
    call->setResult(value.value);
    return true;
}

// (pt2DFrom, pt2DTo, sGroup): 1 when the type can get from one point to the other, else 0.
bool cmdPathFastCheck(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(pt2DFrom, pt2DTo, sGroup)", {"value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    unpackPoint(intArg(call, 0), x1, y1);
    unpackPoint(intArg(call, 1), x2, y2);
    const int32_t type = intArg(call, 2);
    if (!isTypeRow(type)) {
        call->setError("pathobject.path_fastCheck: type %d is no row of the item database...", type);
        return false;
    }
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        if (!isOnMap(x, y)) {
            call->setError("pathobject.path_fastCheck: point (%d, %d) is off the map...", x, y);
            return false;
        }
    }
    call->setResult(do_path_fastCheck(type, x1, y1, x2, y2));
    return true;
}

// (sGroup, sMode, sSquadSize): the suicide damage of a squad of that many of the type in the mode.
bool cmdGetSquadSuicideDps(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, sMode, sSquadSize)", {"value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setFloatResult(0.0f);
    const int32_t type = intArg(call, 0);
    if (!isTypeRow(type)) {
        call->setError("mode::getSquadSuicideDps: type %d is no row of the item database...", type);
        return false;
    }
    call->setFloatResult(do_type_getSquadSuicideDps(intArg(call, 1), type, intArg(call, 2)));
    return true;
}

}  // namespace

bool CScriptVarProbeObject::setMemberValue(int32_t member, int32_t value)
{
    if (member == M_TARGETTYPE)
        targetType = value;
    else if (member == M_TARGETKEY)
        targetKey = value;
    else
        return false;
    return true;
}

int32_t CScriptVarProbeObject::getMemberValue(int32_t member)
{
    if (member == M_TARGETTYPE)
        return targetType;
    if (member == M_TARGETKEY)
        return targetKey;
    return 0;
}

void CScriptVarProbeObject::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_PROBECOUNT] = {"targetType", "targetKey"};
    row->ensureMembers().fill(M_PROBECOUNT, nullptr, names);
}

ScriptCommandCallback CScriptVarProbeObject::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"probeobject.create", cmdCreate},
                                                  {"probeobject.getDmgReceiving", cmdGetDmgReceiving},
                                                  {"probeobject.calcValue", cmdCalcValue},
                                                  {"pathobject.path_fastCheck", cmdPathFastCheck},
                                                  {"mode::getSquadSuicideDps", cmdGetSquadSuicideDps}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
