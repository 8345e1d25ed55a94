// The object store under a full pool: creating and sweeping 8192 objects, the draw-list depth
// sort, and keeping 8192 moving objects filed in the sector grids. Compare per-object figures
// with the 4 ms tick budget of 8192 live objects.

#include <benchmark/benchmark.h>

#include "bench/fixtures/benchtypes.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace {

using namespace zq;

// One unit type (class 3) in row 1.
void loadTypes()
{
    // Several benchmarks reach this through benchWorld, and the type row must not be loaded twice.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    bench::BenchTypes()
        .set(1, {{2, bench::cell(60)}, {9, bench::longs({0, -4})}, {29, bench::cell(1)}, {98, bench::cell(3)}})
        .load(nullptr, -1, 100);
}

// Made on first use, registered globally and kept until the process ends. All the benchmarks share
// it, so each has to leave it empty, by sweeping or by deleteAllObjects, or the next fill starts
// with a pool already in use.
CObjectWorld& benchWorld()
{
    static CObjectWorld* world = [] {
        loadTypes();
        auto* w = new CObjectWorld;
        setObjectWorld(w);
        w->createSectorGrids(8192, 8192);
        return w;
    }();
    return *world;
}

// Asks for as many objects as the pool holds, dealt over parties 1 to 8. The multipliers scatter
// them below 8000, inside the 8192 grids: i = 300 lands at (3100, 3300).
void fill(CObjectWorld& world)
{
    for (int i = 0; i < kMainPoolSize; ++i)
        createMainObject(world, int16_t(1 + i % 8), 1, int16_t((i * 37) % 8000), int16_t((i * 91) % 8000));
}

void BM_CreateAndSweep8192(benchmark::State& state)
{
    CObjectWorld& world = benchWorld();
    for (auto _ : state) {
        fill(world);
        // The walk only marks the objects; unlinking is left to the sweep, so the list does not
        // change under the walk. The sweep hands them to mainFree, from which the next iteration
        // fills again.
        forEachObjectPtr(&world.mainUsed, [](_OBJECT* object) {
            object->bDeleted = 1;
            return 0;
        });
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
    }
    state.SetItemsProcessed(state.iterations() * kMainPoolSize);
}
BENCHMARK(BM_CreateAndSweep8192)->Unit(benchmark::kMillisecond);

void BM_SortDrawListByDepth(benchmark::State& state)
{
    CObjectWorld& world = benchWorld();
    fill(world);
    const bool reversed = state.range(0) != 0;
    for (auto _ : state) {
        // The sort leaves the list in order, so the depths are dealt anew, untimed, along the
        // current list. Reversed, they fall 8192, 8191 and so on; otherwise they rise from 0.
        state.PauseTiming();
        int i = 0;
        forEachObjectPtr(&world.drawList, [&i, reversed](_OBJECT* object) {
            object->fSubY = float(reversed ? kMainPoolSize - i : i);
            ++i;
            return 0;
        });
        state.ResumeTiming();
        sortDrawListByDepth(&world.drawList);
    }
    state.SetItemsProcessed(state.iterations() * kMainPoolSize);
    world.deleteAllObjects();
}
BENCHMARK(BM_SortDrawListByDepth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SectorsUpdate8192Moving(benchmark::State& state)
{
    CObjectWorld& world = benchWorld();
    fill(world);
    float step = 0.0f;
    for (auto _ : state) {
        step += 7.0f;
        forEachObjectPtr(&world.mainUsed, [&world, step](_OBJECT* object) {
            // Every iteration shifts each object by 7 units, wrapping at 8000: object 100 goes
            // from 3707 to 3714. The position must change before sectorsUpdateObject, which files
            // the object by it in its own party's grid.
            object->fSubX = float(int(object->sObjNr * 37 + step) % 8000);
            sectorsUpdateObject(object, world.psectors[size_t(object->sParty)]);
            return 0;
        });
    }
    state.SetItemsProcessed(state.iterations() * kMainPoolSize);
    world.deleteAllObjects();
}
BENCHMARK(BM_SectorsUpdate8192Moving)->Unit(benchmark::kMicrosecond);

}  // namespace
