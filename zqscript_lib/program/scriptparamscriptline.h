#pragma once
// CScriptParamScriptLine: an operand that is an embedded line calling a command or a script
// function (a call inside an expression). It runs its line at most once per execution of the
// line that holds it: the value is cached until the operand is reset.
// CScriptParamPFC: the same, as a function-call value for "pfunc" and thread creation.

#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"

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

private:
    // Runs the embedded line once and caches its result word.
    void run();

    static inline Runner s_runner = nullptr;
};

class CScriptParamPFC : public CScriptParamScriptLine {
public:
    const char* getTypeName() override { return "pfc"; }
};

}  // namespace zq
