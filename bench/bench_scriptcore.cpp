// The value paths every script line goes through: reading and writing a variable operand on the
// current thread's stack, opening and closing a block with a local, and copying a text by handle.

#include <benchmark/benchmark.h>

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptparamvar.h"
#include "zqscript_lib/scriptvarblock.h"
#include "zqscript_lib/scriptvarct.h"
#include "zqscript_lib/scriptvarstring.h"

namespace {

using namespace zq;

// Builds a one-thread script environment for the variable and block benchmarks. The names g and i
// are declared twice: in a scope the operands compile against, and on the thread whose values they
// then use at run time. Each benchmark makes its own instance, which installs its thread as the
// current one, so two must not be alive at once.
struct Fixture {
    Fixture()
    {
        const int32_t intClass = script.classes.find("int");
        scope.add("g", new CScriptVarCT(script.classes.getClass(intClass), intClass, false), false);
        scope.add("i", new CScriptVarCT(script.classes.getClass(intClass), intClass, false), false);
        script.compileVars = &scope;
        global.compile("g", &scope, &script);
        local.compile("i", &scope, &script);
        // The scope is needed only while the two operands compile.
        script.compileVars = nullptr;
        thread = script.threads.create("bench");
        thread->vars.add("g", script.classes.createVar(intClass, "g"), false);
        thread->vars.add("i", script.classes.createVar(intClass, "i"), false);
        CScriptThread::setCurrent(thread);
    }
    // Runs before the members are destroyed, so the current-thread pointer is cleared while script
    // still exists.
    ~Fixture() { CScriptThread::setCurrent(nullptr); }

    CScript script;
    CScriptVars scope;
    CScriptParamVar global;
    CScriptParamVar local;
    CScriptThread* thread = nullptr;
};

void BM_VariableIncrement(benchmark::State& state)
{
    Fixture f;
    // The loop never writes g, so i advances by g + 1 each pass: with g at 0, by 1.
    for (auto _ : state)
        f.local.setValue(f.local.getValue() + f.global.getValue() + 1);
    benchmark::DoNotOptimize(f.local.getValue());
}
BENCHMARK(BM_VariableIncrement);

void BM_BlockWithLocal(benchmark::State& state)
{
    Fixture f;
    const int32_t intClass = f.script.classes.find("int");
    for (auto _ : state) {
        f.thread->vars.add("___blockbegin", new CScriptVarBlock(), true);
        f.thread->vars.add("k", f.script.classes.createVar(intClass, "k"), false);
        // Popping every pass keeps the variable stack from growing with the iteration count.
        benchmark::DoNotOptimize(f.thread->vars.popBlock());
    }
}
BENCHMARK(BM_BlockWithLocal);

void BM_TextCopyByHandle(benchmark::State& state)
{
    CScriptVarString from;
    CScriptVarString to;
    from.setText("a text of some thirty characters");
    // The text is set once beforehand, so only the value copy is timed.
    for (auto _ : state)
        to.setValue(from.getValue());
    benchmark::DoNotOptimize(to.getText());
}
BENCHMARK(BM_TextCopyByHandle);

}  // namespace
