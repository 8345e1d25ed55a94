// Saving and loading the state of a script with 100 threads of 100 variables each (integers,
// floats, strings and references to the integers), as a save game does.

#include <benchmark/benchmark.h>

#include <string>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptvarref.h"

namespace {

using namespace zq;

// With 100 variables in each thread this makes 10,000, or 2,500 of each of the four kinds.
constexpr int kThreads = 100;
constexpr int kVarsPerThread = 100;

// Gives each thread the variables v0 to v99, their kind chosen by index modulo 4.
void fillThreads(CScript& script)
{
    const int32_t intClass = script.classes.find("int");
    const int32_t floatClass = script.classes.find("float");
    const int32_t stringClass = script.classes.find("string");
    for (int t = 0; t < kThreads; ++t) {
        CScriptThread* thread = script.threads.create(("worker" + std::to_string(t)).c_str());
        for (int v = 0; v < kVarsPerThread; ++v) {
            const std::string name = "v" + std::to_string(v);
            CScriptVar* var = nullptr;
            switch (v % 4) {
            case 0:
                var = script.classes.createVar(intClass, name.c_str());
                var->setValue(t * 1000 + v);
                break;
            case 1:
                var = script.classes.createVar(floatClass, name.c_str());
                var->setFloatValue(float(v) * 0.5f);
                break;
            case 2:
                var = script.classes.createVar(stringClass, name.c_str());
                break;
            default:
                // Points at the integer that opened the same group of four: v7 refers to v4. The
                // integer must already be in the thread, so the order of adding matters.
                var = new CScriptVarRef(thread->vars.varAt(v - 3), -1);
                break;
            }
            thread->vars.add(name.c_str(), var, true);
        }
    }
}

// Both scripts compile empty code, so the saved threads are those of fillThreads.
void BM_SaveAndLoadState(benchmark::State& state)
{
    CScript saved;
    saved.setDirectCode("");
    saved.compile();
    fillThreads(saved);
    CScript loaded;
    loaded.setDirectCode("");
    loaded.compile();
    _datastream stream(1 << 20);
    for (auto _ : state) {
        // Without clearing, each save would add to the previous one.
        stream.clear();
        saved.saveState(stream);
        // Loading has to read from the start, not from where saving stopped.
        stream.rewind();
        if (!loaded.loadState(stream))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded.threads.count());
    }
    // The size of one save, the last.
    state.counters["bytes"] = double(stream.getSize());
}
BENCHMARK(BM_SaveAndLoadState)->Unit(benchmark::kMillisecond);

}  // namespace
