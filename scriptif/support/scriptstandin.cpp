// Stand-ins for registered script names the game has no callback or class for.
#include "scriptif/support/scriptstandin.h"

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptline.h"

namespace zq {

bool scriptCmdNotBuiltYet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_CHECK:
    case SCRIPT_OP_HELP:
        return true;
    case SCRIPT_OP_RUN: {
        // The command code is looked up in the line's own script where it has one, since that is
        // the table it belongs to.
        CScript* owner = call && call->script ? call->script : script;
        const char* name = owner && call ? owner->commands.getName(call->commandCode) : nullptr;
        if (call)
            call->setError(kNotBuiltYetText, name ? name : "?");
        return false;
    }
    default:
        return false;
    }
}

CScriptVar* CScriptVarStandIn::factory(const char*, CScriptClasses*, CScriptClassRow* row, int32_t)
{
    // The variable keeps this pointer without copying the text, so the row must outlive it with
    // its name unchanged.
    return new CScriptVarStandIn(row ? row->name.c_str() : "");
}

}  // namespace zq
