// The "timer" class: intervals passed on the game clock, and its methods.

#include "zqscript_lib/values/scriptvartimer.h"

#include "zqgen_lib/datastream.h"
#include "zqgen_lib/perfcounter.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"

namespace zq {

namespace {

// Clock arithmetic wraps like the clock itself: script-given offsets may be any 32-bit value.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

bool CScriptVarTimer::save(_datastream& stream)
{
    stream << startMs << intervalMs << hits << looped;
    return !stream.hasFailed();
}

bool CScriptVarTimer::load(_datastream& stream)
{
    stream >> startMs >> intervalMs >> hits >> looped;
    return !stream.hasFailed();
}

void CScriptVarTimer::init(int32_t interval, bool loop)
{
    intervalMs = interval;
    startMs = GetTimeMs();
    hits = 0;
    looped = loop ? 1 : 0;
}

void CScriptVarTimer::accumulate(int32_t now)
{
    const int32_t elapsed = wrapSub(now, startMs);
    if (intervalMs <= 0 || elapsed < 0)
        return;
    hits = wrapAdd(hits, elapsed / intervalMs);
    startMs = wrapSub(now, elapsed % intervalMs);
}

bool CScriptVarTimer::process(int32_t tix)
{
    startMs = wrapSub(startMs, tix);
    if (intervalMs <= 0)
        return false;
    const int32_t now = GetTimeMs();
    bool elapsed = false;
    if (wrapSub(now, startMs) >= intervalMs) {
        elapsed = true;
        if (!looped) {
            intervalMs = 0;
            hits = 1;
            return true;
        }
    }
    accumulate(now);
    return elapsed;
}

int32_t CScriptVarTimer::getHits()
{
    if (looped && intervalMs > 0)
        accumulate(GetTimeMs());
    return hits;
}

namespace {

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
    const int32_t tix = call->getParamCount() >= 1 ? call->getParam(0)->getValue() : 0;
    call->setResult(timer->process(tix) ? 1 : 0);
    return true;
}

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
    bool ok = scriptAddMethod("init", &prototype, commands, cmdInit, false);
    ok = scriptAddMethod("isRunning", &prototype, commands, cmdIsRunning, false) && ok;
    ok = scriptAddMethod("process", &prototype, commands, cmdProcess, false) && ok;
    return scriptAddMethod("getHits", &prototype, commands, cmdGetHits, false) && ok;
}

}  // namespace zq
