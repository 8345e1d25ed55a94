// mode::isNormalWeaponMode: whether a type counts as carrying a normal weapon in an operating mode.
#include "scriptif/gamefunctions/modefunctions.h"

#include "behaviour/units/typeabilities.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

namespace zq {

namespace {

int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// (sGroup, sMode): 1 or 0. A type that is no row of the item database answers 0 and fails the
// line with a text naming it.
bool cmdIsNormalWeaponMode(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,sMode)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // A type the game does not know is no normal weapon mode: 0.
    call->setResult(do_type_isNormalWeaponMode(argument(call, 0), argument(call, 1)) ? 1 : 0);
    return true;
}

}  // namespace

ScriptCommandCallback ModeFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"mode::isNormalWeaponMode", cmdIsNormalWeaponMode}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
