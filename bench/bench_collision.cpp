// Collision prediction and avoidance on a 4096 x 4096 map with 8,192 live units, 4,096 of them
// driving in dense lanes (some against each other): one prediction of two driving units, and one
// 40 ms tick's avoidance over every unit. Compare with the 1 ms share of the 4 ms tick.

#include <benchmark/benchmark.h>

#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/budget.h"

#include "behaviour/units/collisionavoidance.h"
#include "objects/motion/collision.h"
#include "objects/motion/pathfollowing.h"
#include "objects/queries/areaqueries.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kMap = 4096;
constexpr int16_t kUnitRow = 1;
constexpr int32_t kTick = 40;
constexpr int32_t kDrivers = 4096;

// Row 1 a unit: class 3, collision radius 12, avoidance radius 30, yielding at up to 20,
// accelerating 200 and braking 300 units/s², taking part in mutual avoidance (column 123).
void loadTypes()
{
    BenchTypes()
        .set(kUnitRow, {{14, real(300.0f)}, {16, list({real(20.0f), real(200.0f), real(24.0f)})}, {24, cell(12)},
                        {25, cell(30)}, {98, cell(3)}, {123, cell(1)}})
        .load(nullptr, -1, 200);
}

struct Scene {
    BenchObjectWorld fixture{kMap, kMap, 5};
    CObjectWorld& world = fixture.world();
    std::vector<_OBJECT*> objects;

    Scene()
    {
        loadTypes();
        world.initialState = 2;
        setGameTime(100000);
        // The drivers: 64 lanes of 64 units 48 apart, every other lane driving the other way, the
        // lanes 24 apart so that neighbours of opposite lanes meet.
        for (int32_t i = 0; i < kDrivers; ++i) {
            const int32_t lane = i / 64;
            const int32_t slot = i % 64;
            const bool east = lane % 2 == 0;
            const int16_t x = int16_t(300 + slot * 48);
            const int16_t y = int16_t(200 + lane * 24);
            _OBJECT* o = createMainObject(world, int16_t(1 + lane % 2), kUnitRow, x, y);
            if (!o)
                break;
            o->fGpeSpeedFactor = 1.0f;
            setObjectPath(*o, {{east ? float(kMap - 10) : 10.0f, float(y)}});
            do_obj_popPathPoint(*o, false);
            o->sDriveDirection = o->sDriveDirectionWanted;
            o->sSinkLimit = int16_t(40 + (slot % 3) * 10);
            o->fSpeed = float(o->sSinkLimit);
            o->fWantedSpeed = o->fSpeed;
            objects.push_back(o);
        }
        // The standing units fill the rest of the pool below the lanes.
        for (int32_t i = int32_t(objects.size()); i < kMainPoolSize; ++i) {
            const int32_t k = i - kDrivers;
            _OBJECT* o = createMainObject(world, 1, kUnitRow, int16_t(100 + (k % 64) * 60), int16_t(1900 + (k / 64) * 30));
            if (!o)
                break;
            objects.push_back(o);
        }
    }
    ~Scene()
    {
        for (_OBJECT* o : objects)
            freeObjectPath(*o);
    }
};

// One prediction of a unit and its neighbour in the opposite lane.
void BM_WillObjectsCollide(benchmark::State& state)
{
    Scene scene;
    const _OBJECT& a = *scene.objects[10];
    const _OBJECT& b = *scene.objects[64 + 10];
    int32_t hits = 0;
    for (auto _ : state)
        hits += CCollision::willObjectsCollide(a, b);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WillObjectsCollide);

// One tick's avoidance over every live unit; each unit's look falls due once in 500 ms.
void BM_AvoidanceTick(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        advanceGameTime(kTick);
        for (_OBJECT* o : scene.objects)
            do_obj_avoidCollisions(o);
    }
    state.counters["objects"] = double(scene.objects.size());
    // The part of the 4 ms tick one avoidance tick takes.
    state.counters["tickShare"] = benchmark::Counter(double(state.iterations()) * 4e-3,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The avoidance's share of the tick: at most 1 ms.
    bench::reportBudget(state, 1.0);
}
// A fixed number of ticks, so that instruction counts (callgrind) compare between builds.
BENCHMARK(BM_AvoidanceTick)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The neighbourhood query of one look alone: every unit within the radius of a driver in the
// lanes; 512 the whole search radius, 60 what a look reads here (its column 25 plus the widest).
void BM_AvoidanceQuery(benchmark::State& state)
{
    const auto radius = int32_t(state.range(0));
    Scene scene;
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    size_t i = 0;
    int32_t found = 0;
    for (auto _ : state) {
        const _OBJECT& o = *scene.objects[(i++ * 97) % kDrivers];
        LockAndClearObjectPtrs(list);
        collectObjectsInRadius(list, int32_t(objectMapX(o)), int32_t(objectMapY(o)), radius);
        found += list->lObjectCnt;
        clearObjectPtrs(list);
        releaseObjectPtrs(list);
    }
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_AvoidanceQuery)->Arg(kAvoidSearchRadius)->Arg(60);

}  // namespace
