// The effect spawner with 7,000 objects in the main pool: batches of effects made and removed again
// (dust puffs, smoke puffs, debug rectangles and configurable effects read from their parameter
// cell), and the call that the object limit refuses. Reported as ns per effect.

#include <benchmark/benchmark.h>

#include "behaviour/effects/effectspawner.h"
#include "bench/fixtures/benchclock.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/silentmessages.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kObjects = 7000;
constexpr int16_t kEffectRow = 2;
constexpr int16_t kParamRow = 3;
constexpr int16_t kParamColumn = 50;

// Row 1 a unit, row 2 an effect with a graphic, row 3 its parameter cell (two variants).
void loadTypes()
{
    std::vector<CIdbWriterCell> values;
    for (int32_t i = 0; i < 36; ++i)
        values.push_back(i % 18 == 13 ? longs({-10, -20}) : cell(i % 18 == 16 ? 700 : 1));
    BenchTypes()
        .set(1, 98, 3)
        .set(kEffectRow, 170, CIdbWriterCell::makeText("Gen_WhiteCircle_Smooth"))
        .set(kParamRow, kParamColumn, list(values))
        .load(nullptr, -1, 200);
}

CObjectWorld& benchWorld()
{
    static CObjectWorld* world = [] {
        static CRandom random(7);
        setRandom(&random);
        // The debug log line of each call goes nowhere.
        setLogOutputHook(&bench::quiet);
        loadTypes();
        auto* w = new CObjectWorld;
        setObjectWorld(w);
        w->createSectorGrids(8192, 8192);
        for (int32_t i = 0; i < kObjects; ++i)
            createMainObject(*w, int16_t(1 + i % 8), 1, int16_t((i * 37) % 8000), int16_t((i * 91) % 8000));
        return w;
    }();
    return *world;
}

// Makes a batch of effects with the pool at 7,000 objects (7,000 to 7,100 while the batch grows,
// below the effect limit), timed call by call as a whole, then deletes the batch again outside the
// timing. Reported as ns per effect (the spawner's own CPU time: neither the deletions nor the
// benchmark's pauses count) and as effects per second of the iteration's CPU time.
constexpr int32_t kBatch = 100;

void runEffect(benchmark::State& state, uint16_t code, int32_t param)
{
    CObjectWorld& world = benchWorld();
    setOtaoParamRow(kParamRow);
    std::vector<_OBJECT*> members;
    int64_t spentNs = 0;
    int64_t made = 0;
    for (auto _ : state) {
        const int64_t start = threadNs();
        for (int32_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(addOtao(1000, 1000, code, param));
        spentNs += threadNs() - start;
        state.PauseTiming();
        // New records join the used list at its end: what lies past the first 7,000 is the batch.
        made += world.mainUsed.lObjectCnt - kObjects;
        members = objectPtrsMembers(&world.mainUsed);
        for (size_t i = size_t(kObjects); i < members.size(); ++i)
            deleteObject(world, members[i]->sObjNr, &world.mainUsed, &world.mainFree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["pool"] = kObjects;
    state.counters["made_per_call"] = double(made) / double(std::max<int64_t>(state.iterations() * kBatch, 1));
    state.counters["ns_per_effect"] = double(spentNs) / double(std::max<int64_t>(state.iterations() * kBatch, 1));
}

void BM_AddOtaoDust(benchmark::State& state)
{
    runEffect(state, 0x8001, 1);
}
BENCHMARK(BM_AddOtaoDust)->Unit(benchmark::kNanosecond);

void BM_AddOtaoSmoke(benchmark::State& state)
{
    runEffect(state, 0x8007, 3);
}
BENCHMARK(BM_AddOtaoSmoke)->Unit(benchmark::kNanosecond);

void BM_AddOtaoDebugRect(benchmark::State& state)
{
    runEffect(state, 0x8002, 0x314);
}
BENCHMARK(BM_AddOtaoDebugRect)->Unit(benchmark::kNanosecond);

void BM_AddOtaoConfigurable(benchmark::State& state)
{
    runEffect(state, uint16_t(kEffectRow), (kParamColumn << 16) | 1);
}
BENCHMARK(BM_AddOtaoConfigurable)->Unit(benchmark::kNanosecond);

// Above the limit: the call is refused without touching the pool.
void BM_AddOtaoRefusedAboveLimit(benchmark::State& state)
{
    CObjectWorld& world = benchWorld();
    std::vector<_OBJECT*> extra;
    while (world.mainUsed.lObjectCnt <= kEffectPoolLimit)
        extra.push_back(createMainObject(world, 1, 1, 10, 10));
    for (auto _ : state)
        benchmark::DoNotOptimize(addOtao(1000, 1000, 0x8001, 1));
    for (_OBJECT* o : extra)
        if (o)
            deleteObject(world, o->sObjNr, &world.mainUsed, &world.mainFree);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddOtaoRefusedAboveLimit)->Unit(benchmark::kNanosecond);

}  // namespace
