// The effect spawner with 7,000 objects in the main pool: one effect made and removed again per
// iteration (a dust puff, a smoke puff, a debug rectangle and a configurable effect read from its
// parameter cell), and the call that the object limit refuses. Reported as ns per effect.

#include <benchmark/benchmark.h>

#include "behaviour/effects/effectspawner.h"
#include "bench/silentmessages.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"

#include <vector>

namespace {

using namespace zq;

constexpr int32_t kObjects = 7000;
constexpr int16_t kEffectRow = 2;
constexpr int16_t kParamRow = 3;
constexpr int16_t kParamColumn = 50;

CIdbWriterCell cell(int32_t v)
{
    return CIdbWriterCell::makeLong(v);
}

// Row 1 a unit, row 2 an effect with a graphic, row 3 its parameter cell (two variants).
void loadTypes()
{
    CItemDbWriter writer;
    writer.propertyNames.assign(200, "");
    const int16_t empty = writer.addClass({});
    writer.addItem("NOTHING", empty, {});
    writer.addItem("UNIT", writer.addClass({98}), {cell(3)});
    writer.addItem("FX", writer.addClass({170}), {CIdbWriterCell::makeText("Gen_WhiteCircle_Smooth")});
    std::vector<CIdbWriterCell> values;
    for (int32_t i = 0; i < 36; ++i)
        values.push_back(i % 18 == 13 ? CIdbWriterCell::makeList({cell(-10), cell(-20)}) : cell(i % 18 == 16 ? 700 : 1));
    writer.addItem("PARAMS", writer.addClass({kParamColumn}), {CIdbWriterCell::makeList(values)});
    const std::vector<uint8_t> bytes = writer.build();
    g_itemDb.readBytes(bytes.data(), bytes.size());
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

// Makes the effect, then deletes the newest record again so that the pool stays at 7,000.
void runEffect(benchmark::State& state, uint16_t code, int32_t param)
{
    CObjectWorld& world = benchWorld();
    setOtaoParamRow(kParamRow);
    for (auto _ : state) {
        benchmark::DoNotOptimize(addOtao(1000, 1000, code, param));
        state.PauseTiming();
        _OBJECT* last = nullptr;
        forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
            last = o;
            return 0;
        });
        if (last && world.mainUsed.lObjectCnt > kObjects)
            deleteObject(world, last->sObjNr, &world.mainUsed, &world.mainFree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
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
