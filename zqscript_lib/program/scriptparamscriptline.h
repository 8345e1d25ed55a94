#pragma once
// CScriptParamScriptLine: an operand that is an embedded line calling a command or a script
// function (a call inside an expression). It runs its line at most once per execution of the
// line that holds it: the value is cached until the operand is reset.
// CScriptParamPFC: the same, as a function-call value for "pfunc" and thread creation.

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptParamScriptLine : public CScriptParamCached, public CScriptLine {
public:
    CScriptParamScriptLine() = default;

    int32_t getValue() override;
    float getFloatValue() override;
    bool isFloat() override { return isFloatResult(); }
    bool resolve(CScriptLabels* labels) override;
    const char* getTypeName() override { return "line"; }
    void visit(Visitor visitor, void* context) override;
    void reset() override;
    void collectReset(ResetList& list) override;

    // Runs an embedded line for its value and keeps its error for the line that holds it; the
    // runtime's line executor, installed by every engine when it is made.
    using Runner = void (*)(CScriptLine* line);
    static void setRunner(Runner runner) { s_runner = runner; }

    // True for a call of a script function (directly or through its prototype).
    bool isFunctionCall() const { return commandCode == SSC_CALLFUNCTION || commandCode == SSC_CALLFUNCTIONPROTOTYPE; }

    // A call of a value method (a command row marked CScriptCommandRow::RF_VALUE): the engine's
    // lookup gives its callback (null for any other line), and notes a failed call's error for the
    // line that holds it as the runner does. Both are installed by every engine when it is made.
    using MethodLookup = ScriptCommandCallback (*)(const CScriptLine* line);
    using ErrorNote = void (*)(const CScriptLine* line);
    static void setMethodHooks(MethodLookup lookup, ErrorNote note)
    {
        s_methodLookup = lookup;
        s_errorNote = note;
    }
    // An embedded line's or a value method's error waits for the line that holds it: the runtime
    // notes it (the note hook above) and takes it when that line ends; a loop program looks at it
    // after each of its lines that calls a method.
    static inline bool embeddedErrorPending = false;

    // The callback of the value method the line calls with a receiver that is a plain variable
    // (no access path), else null.
    ScriptCommandCallback valueMethod() const;
    // getValue and getFloatValue for such a call whose callback is known: the receiver's variable
    // (var, as the running stack holds it at the receiver's position) handed to the command
    // straight, with the effects the runner has: the result word cleared, a reference followed,
    // a failure noted, the result cached.
    int32_t methodValue(ScriptCommandCallback callback, CScriptVar* var)
    {
        if (!hasCached)
            callMethod(callback, var);
        return isFloatResult() ? scriptFloatToInt(cached.f) : cached.i;
    }
    float methodFloatValue(ScriptCommandCallback callback, CScriptVar* var)
    {
        if (!hasCached)
            callMethod(callback, var);
        return isFloatResult() ? cached.f : static_cast<float>(cached.i);
    }

private:
    // Runs the embedded line once and caches its result word.
    void run();
    void callMethod(ScriptCommandCallback callback, CScriptVar* var)
    {
        setResult(0);
        if (var && var->isReference())
            var = var->getReferencedVar();
        if (!callback(var, script, this, SCRIPT_OP_RUN) && s_errorNote)
            s_errorNote(this);
        // The result word cached as cv_setLong and cv_setFloat cache it.
        if (isFloatResult())
            cached.f = getFloatResult();
        else
            cached.i = getResult();
        hasCached = true;
    }

    static inline Runner s_runner = nullptr;
    static inline MethodLookup s_methodLookup = nullptr;
    static inline ErrorNote s_errorNote = nullptr;
};

class CScriptParamPFC : public CScriptParamScriptLine {
public:
    const char* getTypeName() override { return "pfc"; }
};

}  // namespace zq
