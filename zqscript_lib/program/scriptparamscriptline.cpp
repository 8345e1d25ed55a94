// Embedded lines: a command or function call used as an operand.

#include "zqscript_lib/program/scriptparamscriptline.h"

#include <typeinfo>

#include "zqscript_lib/program/scriptparamvar.h"

namespace zq {

// The runner executes the line, which leaves its result word in the line itself; the result type
// then decides whether that word is cached as a float or an int. With no runner installed the word
// is cached as it stands.
void CScriptParamScriptLine::run()
{
    if (s_runner)
        s_runner(this);
    if (isFloatResult())
        cv_setFloat(getFloatResult());
    else
        cv_setLong(getResult());
}

ScriptCommandCallback CScriptParamScriptLine::valueMethod() const
{
    // The test is on the exact operand type, so a class derived from CScriptParamVar gets null
    // too, and the caller has to take the general way through run().
    if (!s_methodLookup || !(flags & LF_COMPILED) || !isCommandCall() || !receiver || !script ||
        typeid(*receiver) != typeid(CScriptParamVar) || receiver->hasAccessPath())
        return nullptr;
    return s_methodLookup(this);
}

int32_t CScriptParamScriptLine::getValue()
{
    if (!hasCached)
        run();
    return isFloatResult() ? scriptFloatToInt(cached.f) : cached.i;
}

float CScriptParamScriptLine::getFloatValue()
{
    if (!hasCached)
        run();
    return isFloatResult() ? cached.f : static_cast<float>(cached.i);
}

bool CScriptParamScriptLine::resolve(CScriptLabels* labels)
{
    return CScriptLine::resolve(labels);
}

void CScriptParamScriptLine::visit(Visitor visitor, void* context)
{
    visitor(this, context);
    if (receiver)
        receiver->visit(visitor, context);
    for (CScriptParam* param : params)
        param->visit(visitor, context);
}

void CScriptParamScriptLine::collectReset(ResetList& list)
{
    // The addresses of the flags are gathered so that a holder can clear them without walking the
    // operands. The walk has to reach the same operands as reset().
    list.flags.push_back(&hasCached);
    for (CScriptParam* param : params)
        param->collectReset(list);
    if (receiver)
        receiver->collectReset(list);
}

void CScriptParamScriptLine::reset()
{
    hasCached = false;
    for (CScriptParam* param : params)
        param->reset();
    if (receiver)
        receiver->reset();
}

}  // namespace zq
