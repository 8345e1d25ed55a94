// The debug and math script functions: stopping in the debugger, the debug object, the pool
// check, debug shapes on the map, turning the selection toward the mouse, random numbers,
// minimum and maximum, square roots, table sine and cosine, vector angles and lengths, the square
// spiral and the transfer curves.
#include "scriptif/developer/debugdrawfunctions.h"

#include "behaviour/effects/effectspawner.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/units/objectupdate.h"
#include "commands/developershell.h"
#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/chatline.h"
#include "movement/movement.h"
#include "movement/routeserver.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectptrs.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/transfunc.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zq {

namespace {

// The debug shapes' effect codes and the colour bases of the filled and the framed rectangle.
constexpr uint16_t kFxRect = 0x8002;
constexpr uint16_t kFxFrame = 0x8004;
constexpr uint16_t kFxLine = 0x8006;
constexpr uint16_t kFxCircle = 0x800D;
constexpr uint32_t kRectColorBase = 192000;
constexpr uint32_t kFrameColorBase = 64000;
constexpr uint32_t kEndPointRange = 16384;
// The object picking of debugSetObject: only objects the local party sees.
constexpr int32_t kVisiblePick = 1;
// The chat line's sender for texts of this machine.
constexpr int16_t kLocalChat = -1;

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

float floatArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getFloatValue();
}

void setFloatResult(CScriptLine* call, float value)
{
    call->setFloatResult(value);
}

int16_t mapCoord(int32_t value)
{
    return int16_t(value);
}

// The mouse's map point: the view's origin plus the mouse's screen point.
void mouseMapPoint(int32_t& x, int32_t& y)
{
    const IGameShell& shell = gameShell();
    const GameView view = shell.view();
    x = view.left + shell.mouseScreenX();
    y = view.top + shell.mouseScreenY();
}

bool cmdDebug(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScript* caller = call->script ? call->script : script;
    caller->runState = CScript::RS_PAUSED;
    if (CScriptDebugger* debugger = caller->debugger) {
        debugger->stopFlag = 1;
        if (caller->runningThread)
            debugger->selectedThreadId = int32_t(caller->runningThread->threadId);
    }
    IDeveloperShell& shell = developerShell();
    if (!shell.debuggerView())
        shell.setDebuggerView(true);
    shell.setConsoleView(true);
    call->setResult(1);
    return true;
}

// Whether every record of the pool is in exactly one of its free and used lists, and both lists
// keep their own invariants.
// Every record on exactly one of the used list and the free lists (the main pool has two: the
// world's and the effects').
bool poolIsSound(_OBJECTPTRS& freeList, _OBJECTPTRS& usedList, _OBJECT* (CObjectWorld::*record)(int32_t),
                 int32_t count, _OBJECTPTRS* moreFree = nullptr)
{
    CObjectWorld& world = objectWorld();
    if (checkObjPtrs(&freeList) != 0 || checkObjPtrs(&usedList) != 0 || (moreFree && checkObjPtrs(moreFree) != 0))
        return false;
    for (int32_t number = 0; number < count; ++number) {
        const _OBJECT* object = (world.*record)(number);
        if (!object)
            continue;
        const int32_t on = int32_t(isInObjectPtrs(&freeList, object)) + int32_t(isInObjectPtrs(&usedList, object)) +
                           int32_t(moreFree && isInObjectPtrs(moreFree, object));
        if (on != 1)
            return false;
    }
    return true;
}

bool cmdDebugCheck(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CObjectWorld& world = objectWorld();
    const bool sound = poolIsSound(world.mainFree, world.mainUsed, &CObjectWorld::mainObject, kMainPoolSize,
                                   &effectFreeRecords(world)) &&
                       poolIsSound(world.pool2Free, world.pool2Used, &CObjectWorld::pool2Object, kPool2Size) &&
                       poolIsSound(world.markerFree, world.markerUsed, &CObjectWorld::markerObject, kMarkerPoolSize);
    if (!sound) {
        call->setError("debugCheck() failed...");
        return false;
    }
    call->setResult(1);
    return true;
}

bool cmdDebugSetObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0;
    int32_t y = 0;
    mouseMapPoint(x, y);
    const _OBJECT* object = pickObjectAt(x, y, kVisiblePick);
    const int16_t number = object ? object->sObjNr : int16_t(-1);
    debugSetObject(number);
    setMovementDebugObject(number);
    routeServer().setDebugObject(number);
    if (object) {
        char text[64];
        std::snprintf(text, sizeof text, "debug object set to: %d...", int(object->sHostObjNr));
        chatPrint(kLocalChat, text);
    } else {
        chatPrint(kLocalChat, "debug object reset...");
    }
    call->setResult(1);
    return true;
}

// The rectangle and the frame: parameter radius + 256 x (colour + base), packed unsigned.
template <uint16_t Code, uint32_t ColorBase>
bool cmdDbgAddBox(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(x,y,radius,colorno)", {"*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const uint32_t param = uint32_t(intArg(call, 2)) + 256u * (uint32_t(intArg(call, 3)) + ColorBase);
    addOtao(mapCoord(intArg(call, 0)), mapCoord(intArg(call, 1)), Code, int32_t(param));
    call->setResult(1);
    return true;
}

// The text (newlines as ';') waits in the spawner's text table until its effect ends.
bool cmdDbgAddStringObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(x,y,string)", {"*,*,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* given = scriptParamText(call->getParam(2));
    std::string text = given ? given : "";
    for (char& c : text) {
        if (c == '\n')
            c = ';';
    }
    addOtaoText(mapCoord(intArg(call, 0)), mapCoord(intArg(call, 1)), text.c_str());
    call->setResult(1);
    return true;
}

// The line: parameter 16 x (x2 x 16384 + y2 mod 16384) + colour mod 16, packed unsigned; nothing
// for a negative end point.
bool cmdDbgAddLineObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(x1,y1,x2,y2,colorno)", {"*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t x2 = intArg(call, 2);
    const int32_t y2 = intArg(call, 3);
    if (x2 < 0 || y2 < 0)
        return true;
    const uint32_t param =
        16u * (uint32_t(x2) * kEndPointRange + uint32_t(y2) % kEndPointRange) + uint32_t(intArg(call, 4)) % 16u;
    addOtao(mapCoord(intArg(call, 0)), mapCoord(intArg(call, 1)), kFxLine, int32_t(param));
    call->setResult(1);
    return true;
}

// The circle: parameter 16 x (r x 16384 + colour mod 16384) + filled mod 16, packed unsigned.
bool cmdDbgAddCircleObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(x,y,r,colorno[,bFilled=true])", {"*,*,*,*", "*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const uint32_t filled = call->getParamCount() > 4 ? uint32_t(intArg(call, 4)) : 1u;
    const uint32_t param =
        16u * (uint32_t(intArg(call, 2)) * kEndPointRange + uint32_t(intArg(call, 3)) % kEndPointRange) + filled % 16u;
    addOtao(mapCoord(intArg(call, 0)), mapCoord(intArg(call, 1)), kFxCircle, int32_t(param));
    call->setResult(1);
    return true;
}

// Every selected object faces the mouse: drive and aim direction, one of 32.
bool cmdDbgSetDirections(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0;
    int32_t y = 0;
    mouseMapPoint(x, y);
    for (_OBJECT* object : cui_collectSelected()) {
        const float dx = float(x) - objectMapX(*object);
        const float dy = float(y) - objectMapY(*object);
        do_obj_setAllDirections(object, CDirection32::vectorToDir32(dx, dy), true);
    }
    return true;
}

bool cmdRand(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(zq::rand());
    return true;
}

// min and max accept every call; the first value starts, a later one replaces it when smaller
// (min) or not smaller (max).
template <bool Smallest>
bool cmdMinMax(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(...)\t\t\t// returns float", {}, script, call, op);
    if (state <= 0)
        return state == 0;
    float result = 0.0f;
    for (int32_t i = 0; i < call->getParamCount(); ++i) {
        const float value = floatArg(call, i);
        if (i == 0 || (Smallest ? value < result : !(value < result)))
            result = value;
    }
    setFloatResult(call, result);
    return true;
}

bool cmdSqrt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fVal)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    setFloatResult(call, std::sqrt(floatArg(call, 0)));
    return true;
}

// The spiral offset as a pt2d value with dx in the high and dy in the low 16 bits; 0 (the
// origin) for an index the spiral has no offset for.
bool cmdCircularXY(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iIndex)\t\t// returns the pt2d", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t* offset = getSpiralOffsets(intArg(call, 0));
    const uint32_t packed = offset ? (uint32_t(uint16_t(offset[0])) << 16) | uint16_t(offset[1]) : 0u;
    call->setResult(int32_t(packed));
    return true;
}

template <const float* Table>
bool cmdTableAngle(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sAngle)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t degrees = ((intArg(call, 0) % 360) + 360) % 360;
    setFloatResult(call, Table[degrees]);
    return true;
}

// The vector's angle in the tables' degrees: (angle - 90 + 360) mod 360, where the angle is 0 for
// +y and 90 for +x; 269 for the zero vector (angle -1).
bool cmdAngle(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fDx,fDy)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const float angle = CDirection32::vectorToAngle(floatArg(call, 0), floatArg(call, 1));
    setFloatResult(call, std::fmod(angle - 90.0f + 360.0f, 360.0f));
    return true;
}

bool cmdDistance(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fDx,fDy)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const float dx = floatArg(call, 0);
    const float dy = floatArg(call, 1);
    setFloatResult(call, std::sqrt(dx * dx + dy * dy));
    return true;
}

bool cmdTransFunc(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fVal1,fVal2,fFactor,sTransFunc)\t\t// factor going from 0-1",
                                            {"*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    setFloatResult(call,
                   CTransFunc::calc(int16_t(intArg(call, 3)), floatArg(call, 0), floatArg(call, 1), floatArg(call, 2)));
    return true;
}

}  // namespace

ScriptCommandCallback DebugDrawFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {
        {"debug", cmdDebug},
        {"debugCheck", cmdDebugCheck},
        {"debugSetObject", cmdDebugSetObject},
        {"dbgAddRectObject", cmdDbgAddBox<kFxRect, kRectColorBase>},
        {"dbgAddFrameObject", cmdDbgAddBox<kFxFrame, kFrameColorBase>},
        {"dbgAddStringObject", cmdDbgAddStringObject},
        {"dbgAddLineObject", cmdDbgAddLineObject},
        {"dbgAddCircleObject", cmdDbgAddCircleObject},
        {"dbgSetDirections", cmdDbgSetDirections},
        {"min", cmdMinMax<true>},
        {"max", cmdMinMax<false>},
        {"rand", cmdRand},
        {"sqrt", cmdSqrt},
        {"circularXY", cmdCircularXY},
        {"math::sqrt", cmdSqrt},
        {"math::sin", cmdTableAngle<dirX360>},
        {"math::cos", cmdTableAngle<dirY360>},
        {"math::angle", cmdAngle},
        {"math::distance", cmdDistance},
        {"transfunc::get", cmdTransFunc}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
