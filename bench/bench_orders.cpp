// Speed of the movement orders on the route server's benchmark level (256 x 256 cells of rooms):
// newDestination for squads of 5, 20 and 60 formation units 4,000 units away, each call planning
// one probe path through two flush runs of the route server inside the call; reported as thread
// CPU ms per call at p50 and p99 against the 16.7 ms frame. And placeFormation at a destination
// among dense buildings, in µs per call.
#include "bench/fixtures/benchclock.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/roomlevel.h"
#include "commands/orders/groupcmdutils.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kTrooper = 1;
constexpr int16_t kBuilding = 2;
constexpr int32_t kCalls = 40;
constexpr int32_t kCell = 16;

// The trooper (a formation squad type), a building with a wide push circle, and the waypoint
// spacing of planned paths.
void loadTypes()
{
    BenchTypes()
        .set(kTrooper, {{98, cell(3)}, {31, longs({2, 8, 12})}, {26, cell(48)}, {441, longs({12, 8})}, {373, cell(40)}})
        .set(kBuilding, {{98, cell(4)}, {441, longs({60, 40})}})
        .set(kSettingsRow, 562, 500)
        .load(nullptr, -1, 600);
}

// The game's world on the benchmark level: the program's path grids and route server.
class OrderWorld {
public:
    OrderWorld()
    {
        loadTypes();
        bench::buildRoomLevel(m_attributes, 1234);
        pathWorld().setClock([] { return 0; });
        pathWorld().prepath(m_attributes, "bench");
        routeServer().setLevel(&pathWorld(), &m_attributes);
    }
    ~OrderWorld()
    {
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
    }
    // A squad of n troopers in rows of 10 from the cell (cx, cy) on.
    std::vector<_OBJECT*> squad(int32_t n, int32_t cx, int32_t cy)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            const auto x = int16_t((cx + 2 * (i % 10)) * kCell + 8);
            const auto y = int16_t((cy + 2 * (i / 10)) * kCell + 8);
            members.push_back(createMainObject(m_world, 1, kTrooper, x, y));
        }
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
    void sweep() { sweepDeletedObjects(m_world, &m_world.mainUsed, &m_world.mainFree); }
    CObjectWorld& world() { return m_world; }

private:
    BenchObjectWorld m_fixture{bench::kRoomLevelCells * kCell, bench::kRoomLevelCells * kCell, 5};
    CObjectWorld& m_world = m_fixture.world();
    CMemRectBuffer m_attributes;
};

void BM_NewDestination(benchmark::State& state)
{
    OrderWorld orders;
    const auto members = orders.squad(int32_t(state.range(0)), 4, 4);
    // 4,000 units away along the diagonal: from about cell (8, 8) to (185, 185).
    const int32_t far = 8 * kCell + int32_t(4000.0 / 1.41421356);
    std::vector<double> callMs;
    int32_t planned = 0;
    for (auto _ : state) {
        for (int32_t call = 0; call < kCalls; ++call) {
            const double t0 = threadMs();
            CGroupCmdUtils::newDestination(members[0], 0, far, far, -1);
            callMs.push_back(threadMs() - t0);
            planned += cmdListOf(members[0]) != nullptr;
            orders.sweep();
        }
    }
    std::sort(callMs.begin(), callMs.end());
    state.counters["ms_p50"] = callMs[callMs.size() / 2];
    state.counters["ms_p99"] = callMs[size_t(double(callMs.size() - 1) * 0.99)];
    state.counters["frame_ms"] = 16.7;
    state.counters["orders_given"] = planned;
    int32_t blocks = 0;
    const _CMDLISTHEADER* list = cmdListOf(members[0]);
    for (uint32_t h = list ? list->hFirst : 0; h; h = groupCmdOf(h)->hNext)
        blocks += groupCmdOf(h)->sCode == GROUPCMD_GO;
    state.counters["blocks_per_order"] = blocks;
}
BENCHMARK(BM_NewDestination)->Arg(5)->Arg(20)->Arg(60)->ArgName("members")->Iterations(1)->Unit(
    benchmark::kMillisecond);

void BM_PlaceFormationAmongBuildings(benchmark::State& state)
{
    OrderWorld orders;
    const auto members = orders.squad(20, 4, 4);
    // Buildings every 64 units around the destination (2000, 2000), a gap of 100 units left.
    for (int32_t y = 1600; y <= 2400; y += 64) {
        for (int32_t x = 1600; x <= 2400; x += 64) {
            if (std::abs(x - 2000) > 50 || std::abs(y - 2000) > 50)
                createMainObject(orders.world(), 2, kBuilding, int16_t(x), int16_t(y));
        }
    }
    int64_t calls = 0;
    for (auto _ : state) {
        getObjExt(members[0])->sFormationWidth = 8;
        int32_t x = 2000;
        int32_t y = 2000;
        CGroupCmdUtils::placeFormation(members[0], 45, 200, 200, x, y);
        benchmark::DoNotOptimize(x + y);
        ++calls;
    }
    state.counters["width_after"] = objExtOf(members[0])->sFormationWidth;
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_PlaceFormationAmongBuildings)->Unit(benchmark::kMicrosecond);

}  // namespace
