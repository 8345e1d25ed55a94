// game::addObject: one object of a type for a party, on or off the map.
#include "scriptif/gamefunctions/gameobjectfunctions.h"

#include "behaviour/state/objectflags.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scriptstandin.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

namespace zq {

namespace {

constexpr int32_t kLastParty = 8;

int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// (sGroup, sParty, sX, sY, bActive[, sCnt[, bImmRecomputeFormation = true[,sScatterDxDy = 0]]]): the
// new object's handle, 0 when it could not be made or the party is not 0 to 8. Squads of several
// objects, the formation and scattering come with the full set of object functions: a count
// other than 1 fails the line until then.
bool cmdAddObject(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sGroup, sParty, sX, sY, bActive[, sCnt[, bImmRecomputeFormation = true[,sScatterDxDy = 0]])",
        {"value,value,value,value,value", "value,value,value,value,value,value",
         "value,value,value,value,value,value,*", "value,value,value,value,value,value,*,*"},
        script, call, op);
    if (state <= 0)
        return state == 0;
    if (call->getParamCount() >= 6 && argument(call, 5) != 1)
        return scriptCmdNotBuiltYet(receiver, script, call, op);
    const int32_t party = argument(call, 1);
    call->setResult(0);
    if (party < 0 || party > kLastParty)
        return true;
    _OBJECT* object = createMainObject(objectWorld(), static_cast<int16_t>(party), static_cast<int16_t>(argument(call, 0)),
                                       static_cast<int16_t>(argument(call, 2)), static_cast<int16_t>(argument(call, 3)));
    if (!object)
        return true;
    if (argument(call, 4) == 0)
        do_obj_setOnMap(object, false, true);
    call->setResult(objectToHandle(object));
    return true;
}

}  // namespace

ScriptCommandCallback GameObjectFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::addObject", cmdAddObject}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
