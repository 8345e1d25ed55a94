// Speed of the movement orders on the route server's benchmark level (256 x 256 cells of rooms):
// newDestination for squads of 5, 20 and 60 formation units 4,000 units away, each call planning
// one probe path through two flush runs of the route server inside the call; reported as thread
// CPU ms per call at p50 and p99 against the 16.7 ms frame. And placeFormation at a destination
// among dense buildings, in µs per call.
#include "bench/roomlevel.h"
#include "bench/silentmessages.h"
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
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace zq;

namespace {

constexpr int16_t kTrooper = 1;
constexpr int16_t kBuilding = 2;
constexpr int32_t kCalls = 40;
constexpr int32_t kCell = 16;

using bench::quiet;
using bench::SilentMessages;

// The trooper (a formation squad type), a building with a wide push circle, and the waypoint
// spacing of planned paths.
void loadTypes()
{
    std::map<int16_t, std::map<int16_t, CIdbWriterCell>> rows;
    const auto list = [](std::vector<int32_t> values) {
        std::vector<CIdbWriterCell> cells;
        for (int32_t v : values)
            cells.push_back(CIdbWriterCell::makeLong(v));
        return CIdbWriterCell::makeList(cells);
    };
    rows[kTrooper][98] = CIdbWriterCell::makeLong(3);
    rows[kTrooper][31] = list({2, 8, 12});
    rows[kTrooper][26] = CIdbWriterCell::makeLong(48);
    rows[kTrooper][441] = list({12, 8});
    rows[kTrooper][373] = CIdbWriterCell::makeLong(40);
    rows[kBuilding][98] = CIdbWriterCell::makeLong(4);
    rows[kBuilding][441] = list({60, 40});
    rows[kSettingsRow][562] = CIdbWriterCell::makeLong(500);
    CItemDbWriter writer;
    writer.propertyNames.assign(600, "");
    const int16_t empty = writer.addClass({});
    for (int16_t row = 0; row <= kSettingsRow; ++row) {
        const auto found = rows.find(row);
        if (found == rows.end()) {
            writer.addItem("", empty, {});
            continue;
        }
        std::vector<int16_t> properties;
        std::vector<CIdbWriterCell> cells;
        for (const auto& [column, cell] : found->second) {
            properties.push_back(column);
            cells.push_back(cell);
        }
        writer.addItem("T" + std::to_string(row), writer.addClass(properties), std::move(cells));
    }
    const std::vector<uint8_t> bytes = writer.build();
    g_itemDb.readBytes(bytes.data(), bytes.size());
}

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// The game's world on the benchmark level: the program's path grids and route server.
class OrderWorld {
public:
    OrderWorld()
    {
        setLogOutputHook(&quiet);
        setObjectMessages(&m_messages);
        setRandom(&m_random);
        loadTypes();
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        m_world->createSectorGrids(bench::kRoomLevelCells * kCell, bench::kRoomLevelCells * kCell);
        bench::buildRoomLevel(m_attributes, 1234);
        pathWorld().setClock([] { return 0; });
        pathWorld().prepath(m_attributes, "bench");
        routeServer().setLevel(&pathWorld(), &m_attributes);
    }
    ~OrderWorld()
    {
        m_world->deleteAllObjects();
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
        setRandom(nullptr);
        g_itemDb.clear();
    }
    // A squad of n troopers in rows of 10 from the cell (cx, cy) on.
    std::vector<_OBJECT*> squad(int32_t n, int32_t cx, int32_t cy)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            const auto x = int16_t((cx + 2 * (i % 10)) * kCell + 8);
            const auto y = int16_t((cy + 2 * (i / 10)) * kCell + 8);
            members.push_back(createMainObject(*m_world, 1, kTrooper, x, y));
        }
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
    void sweep() { sweepDeletedObjects(*m_world, &m_world->mainUsed, &m_world->mainFree); }
    CObjectWorld& world() { return *m_world; }

private:
    SilentMessages m_messages;
    CRandom m_random{5};
    std::unique_ptr<CObjectWorld> m_world;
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
