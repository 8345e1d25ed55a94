// Targeting on a 4096 x 4096 map with 8,192 live objects of two hostile parties: a 512-unit radius
// query over the sector grids (and the pool walk it replaced), a target search amid about 200
// hostiles, a 4096-unit line of fire over striped plateaus, and one tick's target scans of 2,048
// armed units in contact. Compare with the 1 ms share of the 4 ms tick.

#include <benchmark/benchmark.h>

#include "behaviour/party/party.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "objects/motion/aiming.h"
#include "objects/processing/targetscan.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/lineoffire.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/queries/targetsearch.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kMap = 4096;
constexpr int16_t kUnitRow = 1;
constexpr int16_t kGunRow = 2;

// Row 1 a unit (class 3, armed with row 2), row 2 a gun (class 2, range 0..512, any target, no
// line of fire needed).
void loadTypes()
{
    BenchTypes()
        .set(kUnitRow, {{3, cell(kGunRow)}, {98, cell(3)}, {108, cell(1)}})
        .set(kGunRow, {{98, cell(2)}, {128, longs({10, 1000, 1, 0})}, {129, longs({0, 512})}, {327, cell(1)},
                       {469, cell(2)}})
        .load(nullptr, -1, 500);
}

struct Scene {
    BenchObjectWorld fixture{kMap, kMap, 5};
    CObjectWorld& world = fixture.world();
    std::vector<_OBJECT*> objects;
    CMemRectBuffer ground;

    Scene()
    {
        loadTypes();
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* o = createMainObject(world, int16_t(1 + i % 2), kUnitRow, int16_t((i * 37) % kMap),
                                          int16_t((i * 91) % kMap));
            if (!o)
                break;
            o->partyVisibility[1] = o->partyVisibility[2] = 1;
            objects.push_back(o);
        }
        // Striped plateaus: a low plateau every 16th column of cells.
        uint32_t* cells = ground.create32(kMap / kLineOfFireCell, kMap / kLineOfFireCell);
        for (int32_t row = 0; row < ground.getHeight(); ++row)
            for (int32_t column = 0; column < ground.getWidth(); column += 16)
                cells[row * ground.getWidth() + column] = kAttribPlateau;
    }
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

void BM_RadiusQuery512(benchmark::State& state)
{
    Scene& s = scene();
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    int32_t i = 0;
    for (auto _ : state) {
        LockAndClearObjectPtrs(list);
        collectObjectsInRadius(list, 512 + (i * 613) % 3000, 512 + (i * 419) % 3000, 512);
        benchmark::DoNotOptimize(list->lObjectCnt);
        ++i;
    }
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    (void)s;
}
BENCHMARK(BM_RadiusQuery512);

// The pool walk the grid query replaced.
void BM_PoolWalkRadius512(benchmark::State& state)
{
    Scene& s = scene();
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    int32_t i = 0;
    for (auto _ : state) {
        LockAndClearObjectPtrs(list);
        const int32_t x = 512 + (i * 613) % 3000;
        const int32_t y = 512 + (i * 419) % 3000;
        for (int32_t n = 0; n < kMainPoolSize; ++n) {
            _OBJECT* o = s.world.mainObject(n);
            if (o && o->lUniqueId != -1 && !o->bDeleted && objectDistanceTo(*o, x, y) <= 512)
                addToObjectPtrs(o, list);
        }
        benchmark::DoNotOptimize(list->lObjectCnt);
        ++i;
    }
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
}
BENCHMARK(BM_PoolWalkRadius512);

void BM_FindTargetAmid200Hostiles(benchmark::State& state)
{
    Scene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        _OBJECT* gunner = s.objects[1000 + (i * 7) % 4000];
        benchmark::DoNotOptimize(findTarget(gunner, -1, nullptr, false));
        ++i;
    }
}
BENCHMARK(BM_FindTargetAmid200Hostiles);

void BM_Trace4096OverPlateaus(benchmark::State& state)
{
    Scene& s = scene();
    CLineOfFireTrace trace;
    LineOfFireResult out;
    for (auto _ : state)
        benchmark::DoNotOptimize(trace.trace(&s.ground, 0, 100, 20, 255, 110, 20, out, false, false));
}
BENCHMARK(BM_Trace4096OverPlateaus);

// One tick of 40 ms: 2,048 armed units in contact run their scan (most wait for their period).
void BM_TickScans2048(benchmark::State& state)
{
    Scene& s = scene();
    // The creation phases put most first scans into one tick: run 1.6 s first to reach the steady
    // spread of one scan per unit every 1500 ms.
    static const bool warmed = [&s] {
        for (int32_t tick = 0; tick < 40; ++tick)
            for (size_t n = 0; n < 2048; ++n)
                scanForTargets(s.objects[2000 + n], 40);
        return true;
    }();
    (void)warmed;
    for (auto _ : state) {
        for (size_t n = 0; n < 2048; ++n)
            benchmark::DoNotOptimize(scanForTargets(s.objects[2000 + n], 40));
    }
}
BENCHMARK(BM_TickScans2048);

}  // namespace
