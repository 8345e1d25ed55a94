// The script class "object" in a script loop over 1,000 objects: reading o.sEnergy and calling
// o.isMoving(), against a plain integer variable read in the same loop (the runtime's floor).
// Each figure is per loop pass; the member read and the method call cost the difference to the floor.

#include <benchmark/benchmark.h>

#include "bench/fixtures/benchtypes.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/objecthandles.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <vector>

namespace {

using namespace zq;

constexpr int32_t kObjects = 1000;
std::vector<int32_t> g_handles;

// One unit type (energy 100) in row 1, and 1,000 objects of it.
void makeObjects()
{
    if (!g_handles.empty())
        return;
    bench::BenchTypes().set(1, {{1, bench::cell(100)}, {98, bench::cell(3)}}).load(nullptr, -1, 100);
    CObjectWorld& world = objectWorld();
    world.setUpPools();
    world.createSectorGrids(4096, 4096);
    for (int32_t i = 0; i < kObjects; ++i)
        g_handles.push_back(objectToHandle(createMainObject(world, 1, 1, int16_t(100 + i), 300)));
}

// unit(n): the handle of object n.
bool cmdUnit(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(n)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(g_handles[size_t(call->getParam(0)->getValue()) % g_handles.size()]);
    return true;
}

void runLoop(benchmark::State& state, const char* body)
{
    makeObjects();
    CScriptIG script;
    script.commands.add("unit", cmdUnit, false);
    std::string text = "object o; int k, s, plain; plain = 3; s = 0;\n"
                       "for (k = 0, k < 1000, k++) { o = unit(k); ";
    text += body;
    text += " }\n";
    script.addCodePart("<direct>", text.c_str());
    if (!script.compile()) {
        state.SkipWithError(script.getError());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.run(nullptr));
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainIntegerRead(benchmark::State& state)
{
    runLoop(state, "s = s + plain;");
}
BENCHMARK(BM_PlainIntegerRead);

void BM_MemberRead(benchmark::State& state)
{
    runLoop(state, "s = s + o.sEnergy;");
}
BENCHMARK(BM_MemberRead);

void BM_MethodCall(benchmark::State& state)
{
    runLoop(state, "s = s + o.isMoving();");
}
BENCHMARK(BM_MethodCall);

}  // namespace
