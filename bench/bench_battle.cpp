// Speed of what AI scripts run inside a frame: the battle-outcome estimate between n and n squads
// run to its end (µs per battle) and filterRecords method 1 over 1,000 records on a full object
// pool (µs per call); both with their share of the 16.7 ms frame.
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/budget.h"
#include "bench/fixtures/silentmessages.h"
#include "movement/simbattle.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/gamefunctions/mapfunctions.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr double kFrameMs = 16.7;
constexpr int16_t kUnit = 1;    // maximum energy 100, armour row 3
constexpr int16_t kGun = 2;     // 10 damage a second
constexpr int16_t kArmour = 3;  // full damage

void loadTypes()
{
    BenchTypes()
        .set(kUnit, {{1, cell(100)}, {144, cell(kArmour)}})
        .set(2, {{98, cell(2)}, {128, longs({10, 1000, 1})}})
        .set(kArmour, 145, real(1.0f))
        .load(nullptr, -1, 200);
}

void frameShare(benchmark::State& state)
{
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameMs / 1.0e3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// n squads a side of 2 to 6 units and 200 to 600 energy, fought to their end.
void BM_SimBattle(benchmark::State& state)
{
    loadTypes();
    const auto n = int32_t(state.range(0));
    CRandom random(5);
    struct Squad {
        int16_t units;
        float strength;
    };
    std::vector<Squad> squads;
    for (int32_t i = 0; i < 2 * n; ++i) {
        const auto units = int16_t(2 + random.next() % 5);
        squads.push_back({units, float(units) * 100.0f});
    }
    int64_t steps = 0;
    float lossA = 0.0f;
    float lossB = 0.0f;
    for (auto _ : state) {
        _simBattle battle;
        for (int32_t i = 0; i < 2 * n; ++i) {
            auto* squad = new _sbsquad();
            squad->side = uint8_t(i % 2);
            squad->type = kUnit;
            squad->unitCount = squads[size_t(i)].units;
            squad->strength = squads[size_t(i)].strength;
            squad->weaponA = kGun;
            battle.addChild(squad);
        }
        battle.start();
        steps += simBattleRun(battle) / kSimBattleStepMs;
        lossA = battle.getResult(1);
        lossB = battle.getResult(2);
        benchmark::DoNotOptimize(lossA);
    }
    // The outcome: a change that only makes the estimate faster leaves it as it was.
    char label[64];
    std::snprintf(label, sizeof label, "losses %.6f %.6f", double(lossA), double(lossB));
    state.SetLabel(label);
    state.counters["steps"] = benchmark::Counter(double(steps) / double(std::max<int64_t>(1, state.iterations())));
    frameShare(state);
    // An estimate within a frame's script time: at most 2 ms.
    bench::reportBudget(state, 2.0);
    g_itemDb.clear();
}
BENCHMARK(BM_SimBattle)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// 1,000 records (opsid, x, y) of objects of a full main pool, each standing at its record's point.
void BM_FilterRecordsMethod1(benchmark::State& state)
{
    BenchObjectWorld fixture(8192, 8192, 7);
    CObjectWorld& world = fixture.world();
    loadTypes();
    std::vector<_OBJECT*> objects;
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        _OBJECT* object = createMainObject(world, int16_t(1 + i % 8), kUnit, int16_t(64 + 80 * (i % 96)),
                                           int16_t(64 + 80 * (i / 96)));
        if (!object)
            break;
        objects.push_back(object);
    }
    {
        CScriptIG script;
        CScriptVar* var = script.classes.createVar(script.classes.find("array.int"), "");
        auto* array = dynamic_cast<CScriptVarArray*>(var);
        for (int32_t i = 0; array && i < 1000; ++i) {
            const _OBJECT* object = objects[size_t(i) * objects.size() / 1000];
            for (int32_t value : {object->sOpsId, int32_t(objectMapX(*object)), int32_t(objectMapY(*object))})
                array->addArrayElement()->setValue(value);
        }
        for (auto _ : state) {
            if (array)
                filterRecords(*array, 1, 3, 0, 1, 2, 0, 0, 0);
            benchmark::DoNotOptimize(array ? array->size() : 0);
        }
        state.counters["objects"] = double(objects.size());
        state.counters["records_left"] = array ? double(array->size() / 3) : 0.0;
        frameShare(state);
        if (var)
            var->release();
    }
}
BENCHMARK(BM_FilterRecordsMethod1)->Unit(benchmark::kMicrosecond);

}  // namespace
