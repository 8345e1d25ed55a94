// The script class "saveable": registration with the script saveables and its method load.
#include "scriptif/classes/scriptvarsaveable.h"

#include "scriptif/engines/scriptsaveables.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"

namespace zq {

namespace {

// Ties a script variable's lifetime to its entry in the script saveables: the constructor
// registers it, the destructor unregisters it, and in between loadStored can copy a restored value
// into it. Scripts reach loadStored through the callback that scriptMethod finds by name, and get
// 1 when a value was taken, else 0.
bool cmdLoad(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* saveable = scriptReceiverAs<CScriptVarSaveable>(receiver);
    call->setResult(saveable && saveable->loadStored() ? 1 : 0);
    return true;
}

}  // namespace

CScriptVarSaveable::CScriptVarSaveable(const char* varName)
{
    scriptSaveables().registerVar(this, varName);
}

CScriptVarSaveable::~CScriptVarSaveable()
{
    scriptSaveables().unregisterVar(this);
}

bool CScriptVarSaveable::loadStored()
{
    const CScriptSaveables& registry = scriptSaveables();
    // Without a restored value the variable keeps the number it already holds, so a script can set
    // a default first and then call load.
    if (!registry.restoredFlag(this))
        return false;
    setValue(registry.value(this));
    return true;
}

CScriptVar* CScriptVarSaveable::factory(const char* varName, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarSaveable(varName);
}

ScriptCommandCallback CScriptVarSaveable::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"saveable.load", cmdLoad}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
