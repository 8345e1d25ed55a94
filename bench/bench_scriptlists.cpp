// The scripts' object lists at full size: olss.create over 8,192 live objects, olss.disambOpsids
// on 8,192 entries and array.object.disambOpsIds on 1,000 and 8,192 elements. Each figure is one
// call; the counter "slice_pct" sets it against a 16-ms slice of the script engine (a frame's).

#include <benchmark/benchmark.h>

#include "bench/fixtures/benchtypes.h"
#include "map/level/levelcalls.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "scriptif/objectclasses/scriptvarolss.h"
#include "scriptif/support/objecthandles.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace zq;

constexpr double kSliceUs = 16000.0;
std::vector<_OBJECT*> g_objects;

// One unit type in row 1 and as many objects of it as the main pool holds, spread over the map;
// every fourth pair shares an opsid.
void makeObjects()
{
    if (!g_objects.empty())
        return;
    bench::BenchTypes().set(1, {{1, bench::cell(100)}, {98, bench::cell(3)}}).load(nullptr, -1, 100);
    CObjectWorld& world = objectWorld();
    world.setUpPools();
    world.initialState = 2;
    world.createSectorGrids(8192, 8192);
    g_mapPixelSize = {8192, 8192};  // the whole-map search of olss.create covers it
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        _OBJECT* object = createMainObject(world, int16_t(1 + i % 8), 1, int16_t(32 + (i % 128) * 60),
                                           int16_t(32 + (i / 128) * 120));
        if (!object)
            break;
        object->sOpsId = 1000 + (i % 4 == 3 ? i - 1 : i);
        g_objects.push_back(object);
    }
}

void reportSlice(benchmark::State& state)
{
    // Seconds per call divided by one percent of the slice.
    state.counters["slice_pct"] = benchmark::Counter(kSliceUs * 1e-6 / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}

// Runs a method's callback on the receiver with value arguments.
bool callMethod(CScriptIG& script, const char* name, CScriptVar* receiver, std::initializer_list<int32_t> args)
{
    const ScriptCommandCallback callback = script.commands.getCallback(script.commands.find(name));
    if (!callback)
        return false;
    CScriptLine line;
    for (int32_t arg : args)
        line.addParam(new CScriptParamValue(arg));
    return callback(receiver, &script, &line, SCRIPT_OP_RUN);
}

void BM_OlssCreateAllParties(benchmark::State& state)
{
    makeObjects();
    CScriptIG script;
    CScriptVarOLSS list;
    for (auto _ : state)
        callMethod(script, "olss.create", &list, {int32_t(CScriptVarOLSS::kAllParties)});
    state.counters["entries"] = double(list.size());
    reportSlice(state);
}
BENCHMARK(BM_OlssCreateAllParties)->Unit(benchmark::kMicrosecond);

void BM_OlssDisambOpsids(benchmark::State& state)
{
    makeObjects();
    CScriptIG script;
    CScriptVarOLSS full;
    for (const _OBJECT* object : g_objects)
        full.add(object);
    CScriptVarOLSS list;
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        list.append(full);
        state.ResumeTiming();
        callMethod(script, "olss.disambOpsids", &list, {});
    }
    state.counters["entries"] = double(full.size());
    reportSlice(state);
}
BENCHMARK(BM_OlssDisambOpsids)->Unit(benchmark::kMicrosecond);

void BM_ObjectArrayDisambOpsIds(benchmark::State& state)
{
    makeObjects();
    CScriptIG script;
    const int32_t arrayClass = script.classes.find("array.object");
    const size_t n = std::min(size_t(state.range(0)), g_objects.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto array = std::make_unique<CScriptVarObjectArray>(&script.classes, arrayClass);
        for (size_t i = 0; i < n; ++i)
            array->addArrayElement()->setValue(objectToHandle(g_objects[i]));
        state.ResumeTiming();
        callMethod(script, "array.object.disambOpsIds", array.get(), {});
        state.PauseTiming();
        array.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = double(n);
    reportSlice(state);
}
BENCHMARK(BM_ObjectArrayDisambOpsIds)->Arg(1000)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace
