// The object tick over a full pool: 8192 live objects on a 4096 x 4096 map with fog maps for the
// eight player parties, half of the objects in the every-tick list. Figures per tick for the fog
// ring, the list runs (handler: a step and the GPE ageing), the sweep and the end-of-tick sorts;
// compare with the 4 ms tick budget. A second pool of 8192 class-3 units runs the default unit
// update, half of them driving along paths: zig-zag paths, and paths the route server planned on a
// level of rooms.

#include <benchmark/benchmark.h>

#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/roomlevel.h"
#include "bench/fixtures/silentmessages.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/records/gpetable.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/movementstep.h"
#include "objects/world/objectcreation.h"
#include "objects/processing/objectprocessing.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectworld.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kMapSize = 4096;
constexpr int32_t kTickMs = 40;
// Units that got a path from the route server.
int32_t g_routedFollowing = 0;

void step(_OBJECT* object)
{
    object->fSubX = std::clamp(object->fSubX + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    object->fSubY = std::clamp(object->fSubY + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    gpeAgeTables(object);
}

// Row 1: a unit type (class 3) with a sight radius of 384 (column 22). Row 2: a driving unit
// (deceleration column 14, acceleration column 16 value 1, energy column 1, bar drain column 36).
void loadTypes()
{
    BenchTypes()
        .set(1, {{22, cell(384)}, {98, cell(3)}})
        .set(2, {{1, cell(200)}, {14, real(120.0f)}, {16, list({real(0.0f), real(80.0f)})}, {22, cell(384)},
                 {36, longs({0, 20})}, {98, cell(3)}})
        .load(nullptr, -1, 100);
}

CObjectWorld& tickWorld()
{
    static CObjectWorld* world = [] {
        // Kept for the whole run, as the world it installs.
        auto* fixture = new BenchObjectWorld(kMapSize, kMapSize, 1);
        loadTypes();
        CObjectWorld* w = &fixture->world();
        createFowMaps(kMapSize, kMapSize);
        for (int32_t party = 1; party <= 8; ++party)
            enableParty(party, true);
        const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &step, "step"));
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* object = w->allocObject(int16_t(1 + i % 8), 1, 0, 0, process, 0, &w->mainUsed, &w->mainFree);
            object->fSubX = float(zq::rand() % kMapSize);
            object->fSubY = float(zq::rand() % kMapSize);
            object->fGpeSpeedFactor = 1.0f;
            if (i % 4 == 0)
                gpeAdd(object, kGpeKeepProcessing, 1000000, 0, 0);
            if (i % 2) {
                removeFromObjectPtrs(&w->cvpList, object);
                addToObjectPtrs(object, &w->ncvpList);
            }
        }
        return w;
    }();
    return *world;
}

void BM_FogRing(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        updateFogRing(world, &world.partyList);
    }
}
BENCHMARK(BM_FogRing)->Unit(benchmark::kMillisecond);

// The list runs of a pool: every object of the visible list each tick, the others one tick in 32.
void runListTicks(benchmark::State& state, CObjectWorld& world)
{
    setObjectWorld(&world);
    int32_t tick = 0;
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        ++tick;
        processObjectList(world, &world.cvpList, 0, 1);
        processObjectList(world, &world.ncvpList, uint32_t(tick % 32), 32);
    }
}

void BM_ListRuns(benchmark::State& state)
{
    runListTicks(state, tickWorld());
}
BENCHMARK(BM_ListRuns)->Unit(benchmark::kMillisecond);

void BM_SweepAndSorts(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    for (auto _ : state) {
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
        sortDrawListByDepth(&world.drawList);
        sortObjectPtrs(&world.pool2Used, depthSortKey);
    }
}
BENCHMARK(BM_SweepAndSorts)->Unit(benchmark::kMillisecond);

void BM_FullTick(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    int32_t tick = 0;
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        updateFogRing(world, &world.partyList);
        ++tick;
        processObjectList(world, &world.cvpList, 0, 1);
        processObjectList(world, &world.ncvpList, uint32_t(tick % 32), 32);
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
        sortDrawListByDepth(&world.drawList);
        sortObjectPtrs(&world.pool2Used, depthSortKey);
        if (tick % 3 == 0) {
            for (int32_t party = 1; party <= 8; ++party)
                fowStepDisplayCells(partyFowMap(party), tick % 15 == 0);
        }
    }
}
BENCHMARK(BM_FullTick)->Unit(benchmark::kMillisecond);

// A path of 64 points zig-zagging across the map from the unit's position (far end first).
std::vector<_vector2D> zigZagPath(float x, float y)
{
    std::vector<_vector2D> points(64);
    for (size_t i = 0; i < points.size(); ++i) {
        x = std::clamp(x + float(zq::rand() % 401 - 200), 0.0f, float(kMapSize - 1));
        y = std::clamp(y + float(zq::rand() % 401 - 200), 0.0f, float(kMapSize - 1));
        points[points.size() - 1 - i] = {x, y};
    }
    return points;
}

// An active driving unit: full energy, a turn period, a repeating event timer and the checks.
void makeDriver(_OBJECT& object)
{
    object.fGpeSpeedFactor = 1.0f;
    object.sState = 2;
    object.sEnergy = object.sDisplayedEnergy = 200;
    object.sMaxEnergy = 200;
    object.sDriveTurnPeriod = 50;
    object.sMovCmdCapacity = kMovCmdCapacity;
    object.timers[0].start(400, true);
    object.timers[10].start(1000, true);
}

// 8192 driving units under the default update; every other one follows a path.
CObjectWorld& unitWorld()
{
    static CObjectWorld* world = [] {
        tickWorld();
        auto* w = new CObjectWorld();
        setObjectWorld(w);
        w->createSectorGrids(kMapSize, kMapSize);
        const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &ProcessDefaultClass3, "ProcessDefaultClass3"));
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* object = w->allocObject(int16_t(1 + i % 8), 2, 0, 0, process, 0, &w->mainUsed, &w->mainFree);
            object->fSubX = float(zq::rand() % kMapSize);
            object->fSubY = float(zq::rand() % kMapSize);
            makeDriver(*object);
            if (i % 2 == 0) {
                setObjectPath(*object, zigZagPath(object->fSubX, object->fSubY));
                do_obj_popPathPoint(*object, false);
                object->fWantedSpeed = 60.0f;
            }
            if (i % 2) {
                removeFromObjectPtrs(&w->cvpList, object);
                addToObjectPtrs(object, &w->ncvpList);
            }
        }
        setObjectWorld(&tickWorld());
        return w;
    }();
    return *world;
}

void BM_UnitUpdateListRuns(benchmark::State& state)
{
    runListTicks(state, unitWorld());
    setObjectWorld(&tickWorld());
}
BENCHMARK(BM_UnitUpdateListRuns)->Unit(benchmark::kMillisecond);

// The same 8192 units on the route server's room level (256 x 256 cells of 16 units, the map's
// size): every other one drives along the path the route server planned and sent for a move to
// a free cell picked from a seed.
CObjectWorld& routedUnitWorld()
{
    static CObjectWorld* world = [] {
        tickWorld();
        setLogOutputHook(&bench::quiet);
        static bench::SilentMessages messages;
        setObjectMessages(&messages);
        auto* w = new CObjectWorld();
        setObjectWorld(w);
        w->createSectorGrids(kMapSize, kMapSize);
        static CMemRectBuffer attributes;
        bench::buildRoomLevel(attributes, 1234);
        static CPathWorld paths;
        paths.setClock([] { return 0; });
        paths.prepath(attributes, "bench");
        static CRouteServer server;
        server.setLevel(&paths, &attributes);
        server.setBudgetPerMs(20000);
        bench::Lcg rng{77};
        const auto freeCell = [](int32_t& cx, int32_t& cy, bench::Lcg& r) {
            do {
                cx = 4 + int32_t(r.next(bench::kRoomLevelCells - 8));
                cy = 4 + int32_t(r.next(bench::kRoomLevelCells - 8));
            } while (attributes.get(cx, cy) != 0);
        };
        const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &ProcessDefaultClass3, "ProcessDefaultClass3"));
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* object = w->allocObject(int16_t(1 + i % 8), 2, 0, 0, process, 0, &w->mainUsed, &w->mainFree);
            int32_t cx = 0;
            int32_t cy = 0;
            freeCell(cx, cy, rng);
            object->fSubX = float(cx * 16 + 8);
            object->fSubY = float(cy * 16 + 8);
            makeDriver(*object);
            if (i % 2 == 0) {
                freeCell(cx, cy, rng);
                MoveRequest request;
                request.targetX = cx * 16 + 8;
                request.targetY = cy * 16 + 8;
                request.levelWidth = request.levelHeight = kMapSize;
                queueMoveRequest(server, *object, request);
            } else {
                removeFromObjectPtrs(&w->cvpList, object);
                addToObjectPtrs(object, &w->ncvpList);
            }
        }
        for (int32_t frame = 0; !server.isEmpty() && frame < 100000; ++frame)
            server.run(17);
        int32_t following = 0;
        for (int32_t i = 0; i < kMainPoolSize; i += 2) {
            _OBJECT* object = w->mainObject(i);
            if (pathPointList(*object).empty())
                continue;
            if (pathPointIndex(*object) == 0)
                do_obj_popPathPoint(*object, false);
            object->fWantedSpeed = 60.0f;
            ++following;
        }
        g_routedFollowing = following;
        setObjectWorld(&tickWorld());
        setObjectMessages(nullptr);
        setLogOutputHook(nullptr);
        return w;
    }();
    return *world;
}

void BM_UnitUpdateRoutedListRuns(benchmark::State& state)
{
    CObjectWorld& world = routedUnitWorld();
    static bench::SilentMessages messages;
    setObjectMessages(&messages);
    runListTicks(state, world);
    int32_t stillFollowing = 0;
    for (int32_t i = 0; i < kMainPoolSize; i += 2)
        stillFollowing += pathPointIndex(*world.mainObject(i)) > 0 ? 1 : 0;
    state.counters["routed_paths"] = g_routedFollowing;
    state.counters["still_following"] = stillFollowing;
    setObjectWorld(&tickWorld());
    setObjectMessages(nullptr);
}
BENCHMARK(BM_UnitUpdateRoutedListRuns)->Unit(benchmark::kMillisecond);

}  // namespace
