// The script class "pathobject": the probe's reference and saved form; path_request, path_getState,
// path_getLength, path_getPos and path_fastCheck.
#include "scriptif/classes/scriptvarpathobject.h"

#include "behaviour/state/objectflags.h"
#include "commands/orders/movementplanning.h"
#include "map/level/levelcalls.h"
#include "movement/pathfastcheck.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/classes/scriptvarprobeobject.h"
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

#include <cstdint>

namespace zq {

namespace {

// Lets a script ask for a route and read it back through a hidden probe that the variable refers
// to. path_request marks the former probe as finished, creates a new one and gives it a move
// order; path_getState, path_getLength and path_getPos then look at that probe through live(), so
// a script requests first, polls the state and reads the path last. path_fastCheck stands apart
// and uses neither the receiver nor a probe. Each command starts with scriptCommandPrologue, and
// its body runs for a positive state.
constexpr int32_t kMobileUnitClass = 3;
constexpr int32_t kProbeMoveTime = -20000;
constexpr int32_t kProbeMoveValue = 1;
constexpr uint32_t kProbeMoveFlags = 2304;

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// The range is tested before the cast, because 65537 cut to 16 bits would become 1 and pass for
// row 1.
bool isTypeRow(int32_t type)
{
    return type >= 0 && type <= INT16_MAX && g_itemDb.hasItem(int16_t(type));
}

// The far edges are exclusive: with a width of 1024, x = 1023 is on the map and x = 1024 is off
// it.
bool isOnMap(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < g_mapPixelSize.width && y < g_mapPixelSize.height;
}

// Reverses packPoint2D. The casts to int16_t bring the sign back, so 0xFFFE0005 gives x = 5 and y
// = -2.
void unpackPoint(int32_t packed, int32_t& x, int32_t& y)
{
    x = int16_t(uint32_t(packed) & 0xFFFF);
    y = int16_t(uint32_t(packed) >> 16);
}

CScriptVarPathObject* selfOf(CScriptVar* receiver)
{
    return scriptReceiverAs<CScriptVarPathObject>(receiver);
}

// (sGroup, x1, y1, x2, y2): a hidden probe of the type at the first point, ordered to the second.
bool cmdPathRequest(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, x1,y1,x2,y2)", {"*,*,*,*,*"}, script, call, op);
    // A state of 0 ends the call as a success and a negative one as a failure, in both cases
    // before the receiver or an argument is touched.
    if (state <= 0)
        return state == 0;
    CScriptVarPathObject* self = selfOf(receiver);
    if (!self) {
        call->setError("pathobject.path_request called without a pathobject...");
        return false;
    }
    // The old probe goes before the new arguments are checked, so a request that is turned down
    // below leaves no probe, and path_getState answers -1 instead of reporting the previous route.
    scriptProbeFinish(self->probe);
    const int32_t type = intArg(call, 0);
    const int32_t x1 = intArg(call, 1), y1 = intArg(call, 2), x2 = intArg(call, 3), y2 = intArg(call, 4);
    // A zero type or coordinate counts as not given: the line succeeds, but no probe is made.
    if (type == 0 || x1 == 0 || y1 == 0 || x2 == 0 || y2 == 0 || !isTypeRow(type))
        return true;
    // Another class is only logged; the request still goes ahead.
    if (typeLong(type, kColClass) != kMobileUnitClass)
        logError("path request for non mobile-unit-group: %d, get rid of that. will cause problems. ", int(type));
    // The type's two column 9 values shift the start point to the probe's corner: with values of
    // 16 and 16, a start of (500, 300) creates it at (484, 284). The target below is passed on
    // unshifted.
    _OBJECT* probe =
        createRouteProbe(0, int16_t(type), x1 - getTypeCol9Value0(type), y1 - getTypeCol9Value1(type));
    if (!probe)
        return true;
    do_obj_setOnMap(probe, false, false);
    do_obj_moveTo(*probe, kProbeMoveTime, x2, y2, kProbeMoveValue, kProbeMoveFlags, nullptr, nullptr);
    probe->lObjAttribs4 |= kAttr4KeepPath;
    // From here the variable answers for the probe: the next path_request or the destructor marks
    // it deleted if it is still live.
    setRefFromObject(self->probe, probe);
    return true;
}

bool cmdPathGetLength(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarPathObject* self = selfOf(receiver);
    const _OBJECT* probe = self ? self->live() : nullptr;
    // A missing probe also reads as length 0, so the number alone does not tell why there is no
    // path.
    call->setResult(probe ? do_obj_getPathLength(*probe) : 0);
    return true;
}

// (sAtLength): the point of the path at that distance along it, packed; 0 without a probe.
bool cmdPathGetPos(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sAtLength)\t\t\t// returns a pt2d", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarPathObject* self = selfOf(receiver);
    const _OBJECT* probe = self ? self->live() : nullptr;
    if (!probe) {
        call->setResult(0);
        return true;
    }
    const PathPoint point = do_obj_getPathPoint(probe, float(intArg(call, 0)));
    // Both coordinates are cut to 16 bits and joined as a pt2d value: (300, 200) becomes 200 *
    // 65536 + 300 = 13107500.
    call->setResult(packPoint2D(int16_t(point.x), int16_t(point.y)));
    return true;
}

// -1 without a probe; 0 while the route server still has steps queued for it; then 1 when it holds
// a path, else -1.
bool cmdPathGetState(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()\t\t\t// 0 - in progress, 1 - path found, -1 - can't find path", {""},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarPathObject* self = selfOf(receiver);
    const _OBJECT* probe = self ? self->live() : nullptr;
    if (!probe) {
        call->setResult(-1);
        return true;
    }
    // The queue is asked before the path, since a path that is still being worked out would
    // otherwise be reported as not found.
    if (routeServer().pendingCount(self->probe.sObjNr) != 0) {
        call->setResult(0);
        return true;
    }
    // The point at distance 0 serves as the test for a path: its x equals kNoPathPoint when there
    // is none.
    call->setResult(do_obj_getPathPoint(probe, 0.0f).x != kNoPathPoint ? 1 : -1);
    return true;
}

// (pt2DFrom, pt2DTo, sGroup): 1 when the type can get from one point to the other, else 0.
bool cmdPathFastCheck(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(pt2DFrom,pt2DTo,sGroup)\t\t\t// 0 ... no way there..., 1 path there...", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set ahead of the checks, so that the error exits below leave 0 as the result.
    call->setResult(0);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    unpackPoint(intArg(call, 0), x1, y1);
    unpackPoint(intArg(call, 1), x2, y2);
    const int32_t type = intArg(call, 2);
    // Unlike path_request, which ends quietly on a bad type, this fails the script line.
    if (!isTypeRow(type)) {
        call->setError("pathobject.path_fastCheck: type %d is no row of the item database...", type);
        return false;
    }
    // Coordinates above 32767 cannot pass through a packed point: 40000 unpacks as -25536 and is
    // refused here as off the map.
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        if (!isOnMap(x, y)) {
            call->setError("pathobject.path_fastCheck: point (%d, %d) is off the map...", x, y);
            return false;
        }
    }
    call->setResult(do_path_fastCheck(type, x1, y1, x2, y2));
    return true;
}

}  // namespace

CScriptVarPathObject::~CScriptVarPathObject()
{
    scriptProbeFinish(probe);
}

// Resolved anew on each call, because the object can be gone by the next one; null then, and for a
// negative object number.
_OBJECT* CScriptVarPathObject::live() const
{
    return scriptProbeLive(probe);
}

int32_t CScriptVarPathObject::getValue()
{
    const _OBJECT* object = live();
    return object ? objectToHandle(object) : 0;
}

bool CScriptVarPathObject::setValue(int32_t value)
{
    setRefFromObject(probe, value != 0 ? objectFromHandle(uint32_t(value)) : nullptr);
    return true;
}

// Only the reference is written, not the route or the request that led to it.
bool CScriptVarPathObject::save(_datastream& stream)
{
    scriptProbeSave(stream, probe);
    return !stream.hasFailed();
}

// scriptProbeLoad assigns after the whole read has succeeded, so a failed stream leaves the
// reference as it was. Whether the loaded one still names an object is settled later, in live().
bool CScriptVarPathObject::load(_datastream& stream)
{
    return scriptProbeLoad(stream, probe);
}

ScriptCommandCallback CScriptVarPathObject::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"pathobject.path_getLength", cmdPathGetLength},
                                                  {"pathobject.path_getPos", cmdPathGetPos},
                                                  {"pathobject.path_request", cmdPathRequest},
                                                  {"pathobject.path_fastCheck", cmdPathFastCheck},
                                                  {"pathobject.path_getState", cmdPathGetState}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
