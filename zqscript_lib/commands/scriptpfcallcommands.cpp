// The "pfc" methods: calling the script function a value holds.

#include "zqscript_lib/values/scriptvarpfcall.h"

#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// Visitor passed to CScriptParam::visit; context is the address of a CScriptLine pointer owned by
// the caller. Each match overwrites that pointer, so with several calls in one operand tree the
// last one visited wins, and without a match it stays null.
void findCall(CScriptParam* param, void* context)
{
    auto* line = dynamic_cast<CScriptLine*>(param);
    if (line && (line->commandCode == SSC_CALLFUNCTION || line->commandCode == SSC_CALLFUNCTIONPROTOTYPE))
        *static_cast<CScriptLine**>(context) = line;
}

// The receiver's value is a line index, with 0 meaning that it holds no function. Having nothing
// to call is not an error: the command succeeds with result 0, and a script sees 1 only after the
// call went through.
bool cmdCall(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // A positive state means the command is to run now. Zero ends it here as a success, a negative
    // state as a failure.
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    CScriptThread* current = CScriptThread::current();
    if (!receiver || !current || receiver->getValue() == 0)
        return true;
    // The index is looked up in the script of the running thread, not in the script parameter.
    CScriptLine* holder = current->script->lines.getLine(receiver->getValue());
    CScriptLine* functionCall = nullptr;
    if (holder) {
        for (CScriptParam* param : holder->params)
            param->visit(findCall, &functionCall);
    }
    if (!functionCall)
        return true;
    if (!scriptCallFunction(functionCall, current, false)) {
        // The error is copied from the inner call to this line, since this is the line whose
        // command fails.
        call->setError("%s", functionCall->getError());
        return false;
    }
    call->setResult(1);
    return true;
}

}  // namespace

bool CScriptVarPFCall::registerCommands(CScriptCommandSet* commands)
{
    CScriptVarPFCall prototype;
    return scriptAddMethod("call", &prototype, commands, cmdCall, false);
}

}  // namespace zq
