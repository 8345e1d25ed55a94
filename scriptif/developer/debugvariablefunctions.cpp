// The console and script functions dbgsetvar and dbggetvar over the developer-variable store, and
// dbgCslSetTestPoint, the end points of the line-of-fire test.
#include "scriptif/developer/debugvariablefunctions.h"

#include "behaviour/developer/devvariables.h"
#include "objects/queries/lineoffire.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

// (varnr, value): stores value into the variable; the result is not written.
bool cmdDbgSetVar(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(varnr,value)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    SetDevVariable(call->getParam(0)->getValue(), call->getParam(1)->getValue());
    return true;
}

// (varnr): the variable's value; a number outside the table leaves the result alone.
bool cmdDbgGetVar(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(varnr)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t number = call->getParam(0)->getValue();
    if (IsDevVariable(number))
        call->setResult(GetDevVariable(number));
    return true;
}

// (sPoint(0/1), x, y): sets a test point (another number changes neither) and traces between the
// two; the trace's answer is not used, the overlay shows it.
bool cmdDbgCslSetTestPoint(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPoint(0/1), x, y)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    setLineOfFireTestPoint(call->getParam(0)->getValue(), call->getParam(1)->getValue(),
                           call->getParam(2)->getValue());
    call->setResult(1);
    return true;
}

}  // namespace

int debugCommandPrologue(const char* help, std::initializer_list<const char*> typeLists, CScript* script,
                         CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(help, typeLists, script, call, op);
    return op == SCRIPT_OP_HELP ? -1 : state;
}

ScriptCommandCallback DebugVariableFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {
        {"dbgsetvar", cmdDbgSetVar}, {"dbggetvar", cmdDbgGetVar}, {"dbgCslSetTestPoint", cmdDbgCslSetTestPoint}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
