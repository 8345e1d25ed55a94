// Speed of the selection choices: SelectBestAlliedParty over a rectangle holding 500 objects of
// eight allied parties (µs per drag), and the cluster solver merging 100, 500 and 2,000 points to
// the end (ms per solve, with its share of the 16.7 ms frame).
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/silentmessages.h"
#include "behaviour/input/rectselection.h"
#include "commands/session/localparty.h"
#include "movement/clustersolver.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr double kFrameMs = 16.7;

// Four unit types selectable in numbers (column 105), at most 100 per rectangle.
void loadTypes()
{
    BenchTypes types;
    for (int16_t type = 1; type <= 4; ++type)
        types.set(type, {{98, cell(3)}, {105, cell(1)}, {445, cell(100)}});
    types.load(nullptr, -1, 600);
}

void BM_SelectBestAlliedParty500(benchmark::State& state)
{
    BenchObjectWorld fixture(8192, 8192, 11);
    CObjectWorld& world = fixture.world();
    loadTypes();
    setLocalParty(1);
    for (int32_t party = 2; party <= 8; ++party)
        g_partyRelations.set(1, party, 17);
    for (int32_t i = 0; i < 500; ++i) {
        _OBJECT* object = createMainObject(world, int16_t(1 + i % 8), int16_t(1 + i % 4),
                                           int16_t(1000 + 40 * (i % 25)), int16_t(1000 + 40 * (i / 25)));
        object->bSelectable = 1;
        object->sLockParty = -1;
    }
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(SelectBestAlliedParty(list, 900, 900, 2100, 1900));
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    g_partyRelations = CPartyRelations();
}
BENCHMARK(BM_SelectBestAlliedParty500)->Unit(benchmark::kMicrosecond);

// Points in small groups over a 4,000-unit square; limit 150 merges each group.
void BM_ClusterSolve(benchmark::State& state)
{
    const auto points = int32_t(state.range(0));
    CRandom random(3);
    std::vector<float> xy;
    for (int32_t i = 0; i < points; ++i) {
        const float cx = float(random.next() % 4000);
        const float cy = float(random.next() % 4000);
        xy.push_back(cx);
        xy.push_back(cy);
    }
    for (auto _ : state) {
        _clusterSolver solver;
        solver.initialise(xy.data(), points, 150.0f);
        solver.process(points);
        benchmark::DoNotOptimize(solver.clusterCount());
    }
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameMs / 1.0e3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClusterSolve)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
