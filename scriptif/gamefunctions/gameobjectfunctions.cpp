// game::addObject: objects of a type for a party, on or off the map, as one squad.
#include "scriptif/gamefunctions/gameobjectfunctions.h"

#include "behaviour/squads/squads.h"
#include "behaviour/state/objectflags.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqgen_lib/random/random.h"
#include "zqscript_lib/scriptparam.h"

#include <utility>

namespace zq {

namespace {

constexpr int32_t kLastParty = 8;
// No more objects than the main pool holds are asked for at once.
constexpr int32_t kMostObjectsAtOnce = 8192;

int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Flag bits of the extension record that a formation computed later clears (2, 11, 30, 31) and sets (1).
constexpr uint32_t kFormationLaterClear = (1u << 2) | (1u << 11) | (1u << 30) | (1u << 31);
constexpr uint32_t kFormationLaterSet = 1u << 1;

// (sGroup, sParty, sX, sY, bActive[, sCnt[, bImmRecomputeFormation = true[,sScatterDxDy = 0]]]): sCnt
// objects of the type for the party around the map point, scattered by up to sScatterDxDy, one squad
// led by the first; its formation is laid out at once unless asked not to. The squad head, 0 when
// nothing could be made or the party is not 0 to 8.
bool cmdAddObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sGroup, sParty, sX, sY, bActive[, sCnt[, bImmRecomputeFormation = true[,sScatterDxDy = 0]])",
        {"value,value,value,value,value", "value,value,value,value,value,value",
         "value,value,value,value,value,value,*", "value,value,value,value,value,value,*,*"},
        script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t group = argument(call, 0);
    const int32_t party = argument(call, 1);
    const int32_t count = call->getParamCount() >= 6 ? argument(call, 5) : 1;
    const bool formationNow = call->getParamCount() < 7 || argument(call, 6) != 0;
    const int32_t scatter = call->getParamCount() >= 8 ? argument(call, 7) : 0;
    call->setResult(0);
    if (party < 0 || party > kLastParty || count < 0 || count > kMostObjectsAtOnce)
        return true;
    // A host tells its clients of the new objects and of their joining the squad.
    const bool recording = std::exchange(g_cmdRecording, true);
    const int32_t announcing = std::exchange(objectWorld().announce, 1);
    _OBJECT* head = nullptr;
    _OBJECT* last = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // The point as object creation takes it (the landed single-object form's placement).
        int32_t px = argument(call, 2);
        int32_t py = argument(call, 3);
        if (scatter != 0) {
            const int32_t r1 = zq::rand() % scatter;
            const int32_t r2 = zq::rand() % scatter;
            py += r1 - scatter / 2;
            px += r2 - scatter / 2;
        }
        _OBJECT* object = createMainObject(objectWorld(), static_cast<int16_t>(party), static_cast<int16_t>(group),
                                           static_cast<int16_t>(px), static_cast<int16_t>(py));
        if (!object)
            continue;
        if (!head)
            head = object;
        else
            appendToCmdGroup(object, head, true, true, true);
        if (argument(call, 4) == 0)
            do_obj_setOnMap(object, false, true);
        last = object;
    }
    if (last) {
        if (count > 1 && formationNow && do_squad_mainTypeHasCol31(last)) {
            do_squad_formationStep(last);
        } else if (!formationNow) {
            if (_OBJEXT* ext = getObjExt(last)) {
                ext->lFlags = (ext->lFlags & ~kFormationLaterClear) | kFormationLaterSet;
                ext->lTime = gameShell().gameTick();
            }
        }
        if (count > 1) {
            do_squad_spreadTimes(last);
            do_squad_assignLanes(last);
        }
    }
    g_cmdRecording = recording;
    objectWorld().announce = announcing;
    call->setResult(head ? objectToHandle(head) : 0);
    return true;
}

}  // namespace

ScriptCommandCallback GameObjectFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::addObject", cmdAddObject}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
