// The "timer" methods.

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvartimer.h"

namespace zq {

namespace {

// Null when there is no receiver or the referenced variable is no timer. The commands below then
// return false, so a wrong receiver is a failure and not a result of 0.
CScriptVarTimer* timerOf(CScriptVar* receiver)
{
    return receiver ? dynamic_cast<CScriptVarTimer*>(receiver->getReferencedVar()) : nullptr;
}

bool cmdInit(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iMs[,bLooped=true])", {"*", "*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarTimer* timer = timerOf(receiver);
    if (!timer)
        return false;
    // Looping is the default: init(500) loops, init(500,0) does not, and any non-zero second
    // operand does.
    const bool loop = call->getParamCount() < 2 || call->getParam(1)->getValue() != 0;
    timer->init(call->getParam(0)->getValue(), loop);
    call->setResult(0);
    return true;
}

bool cmdIsRunning(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarTimer* timer = timerOf(receiver);
    if (!timer)
        return false;
    // Judged by the interval alone: a timer counts as running while its interval is above 0.
    // Asking does not process the timer.
    call->setResult(timer->intervalMs > 0 ? 1 : 0);
    return true;
}

bool cmdProcess(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([lTix = 0])\t\t", {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarTimer* timer = timerOf(receiver);
    if (!timer)
        return false;
    // A call without an operand is the same as process(0).
    const int32_t tix = call->getParamCount() >= 1 ? call->getParam(0)->getValue() : 0;
    call->setResult(timer->process(tix) ? 1 : 0);
    return true;
}

// Passes on the number from the timer unchanged, whereas process reduces its answer to 1 or 0.
bool cmdGetHits(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()\t\t\t// also does automatically a process. ", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarTimer* timer = timerOf(receiver);
    if (!timer)
        return false;
    call->setResult(timer->getHits());
    return true;
}

}  // namespace

bool CScriptVarTimer::registerCommands(CScriptCommandSet* commands)
{
    CScriptVarTimer prototype;
    // This result starts the chain; in the lines after it the call stands before && ok, so all
    // four methods are tried and one failure still makes the whole registration return false.
    bool ok = scriptAddMethod("init", &prototype, commands, cmdInit, false);
    ok = scriptAddMethod("isRunning", &prototype, commands, cmdIsRunning, false) && ok;
    ok = scriptAddMethod("process", &prototype, commands, cmdProcess, false) && ok;
    return scriptAddMethod("getHits", &prototype, commands, cmdGetHits, false) && ok;
}

}  // namespace zq
