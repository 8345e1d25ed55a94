// Speed of the economy's per-tick and per-change work, against the 4 ms game tick: removing a member
// from one network of 50, 200 and 500 buildings (the network is rebuilt from its other members, so
// the cost grows with the square of its size), a payment spread over 20 networks of one party, and
// the alert update of the nine party records over 2,000 objects with the local party's alerts due.
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "bench/fixtures/budget.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyrecords.h"
#include "map/buildgrid/buildinggrid.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kStore = 1;   // a main store, storage 1000
constexpr int16_t kDepot = 2;   // a network member with storage 100
constexpr int16_t kUnit = 3;
constexpr int32_t kMapSize = 16384;

void loadTypes()
{
    BenchTypes()
        .set(kStore, {{96, cell(1)}, {107, cell(1)}, {117, cell(1000)}, {29, longs({0, 10})}})
        .set(kDepot, {{96, cell(1)}, {117, cell(100)}, {29, longs({0, 2})}})
        .set(kUnit, 98, 3)
        .set(kSettingsRow, {{414, cell(5000)}, {563, longs({4, 100, 10})}})
        .load(nullptr, -1, 600);
}

// A world with the building grid, silent messages and empty party records.
class EconomyWorld {
public:
    EconomyWorld()
    {
        loadTypes();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        m_grid.create(kMapSize, kMapSize);
        setBuildingGrid(&m_grid);
        setGameTime(100000);
    }
    ~EconomyWorld()
    {
        resNetworks().deleteAll();
        setBuildingGrid(nullptr);
        setGameTime(0);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
    }
    _OBJECT* place(int16_t type, int32_t x, int32_t y, int16_t party = 1)
    {
        _OBJECT* object = createMainObject(m_world, party, type, int16_t(x), int16_t(y));
        object->sHostObjNr = object->sObjNr;
        resNetworks().addObject(object);
        return object;
    }
    CObjectWorld& world() { return m_world; }

private:
    BenchObjectWorld m_fixture{kMapSize, kMapSize, 7};
    CObjectWorld& m_world = m_fixture.world();
    CBuildingGrid m_grid;
};

// One network of n buildings in rows of 25, 200 units apart; each iteration takes a building from
// the middle out (timed) and puts it back (not timed).
void BM_RemoveMember(benchmark::State& state)
{
    EconomyWorld economy;
    const auto n = int32_t(state.range(0));
    std::vector<_OBJECT*> members;
    for (int32_t i = 0; i < n; ++i)
        members.push_back(economy.place(i == 0 ? kStore : kDepot, 400 + 200 * (i % 25), 400 + 200 * (i / 25)));
    _OBJECT* middle = members[size_t(n / 2)];
    for (auto _ : state) {
        resNetworks().removeObject(middle);
        state.PauseTiming();
        resNetworks().addObject(middle);
        state.ResumeTiming();
    }
    if (!resNetworks().checkAll())
        state.SkipWithError("networks inconsistent");
    // A removal within the tick: at most 0.5 ms of the 4 ms.
    bench::reportBudget(state, 0.5);
}
BENCHMARK(BM_RemoveMember)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// Twenty networks of party 1, 2,000 units apart; a small price is taken from all of them.
void BM_PayFromParty(benchmark::State& state)
{
    EconomyWorld economy;
    for (int32_t i = 0; i < 20; ++i)
        economy.place(i == 0 ? kStore : kDepot, 500 + 2000 * (i % 5), 500 + 2000 * (i / 5));
    const _PRICE price(4, 2, 1, 1);
    int64_t paid = 0;
    for (auto _ : state) {
        if (!resNetworks().payFromParty(price, 1)) {
            state.PauseTiming();
            for (int32_t i = 0; i < resNetworks().size(); ++i)
                if (CResNetwork* network = resNetworks().network(i))
                    network->stock = _PRICE(1.0e6f, 1.0e6f, 1.0e6f, 1.0e6f);
            state.ResumeTiming();
            continue;
        }
        ++paid;
    }
    benchmark::DoNotOptimize(paid);
}
BENCHMARK(BM_PayFromParty)->Unit(benchmark::kMicrosecond);

// Nine parties, 2,000 objects (a network per party, the rest units) all hit recently and off
// screen; each update is a whole alert period, so the local party scans every object.
void BM_UpdatePartyAlerts(benchmark::State& state)
{
    EconomyWorld economy;
    for (int16_t party = 1; party < kPartyRecordCount; ++party)
        economy.place(kStore, 1000 * party, 12000, party);
    for (int32_t i = 0; int32_t(economy.world().mainUsed.lObjectCnt) < 2000; ++i) {
        _OBJECT* unit = createMainObject(economy.world(), int16_t(1 + i % 8), kUnit, int16_t(3000 + (i % 40) * 200),
                                         int16_t(3000 + (i / 40) * 150));
        unit->lLastDamageTick = getGameTime();
    }
    bool battle = false;
    for (auto _ : state) {
        updateAllPartyAlerts(kAlertPeriodMs, 1, battle);
        _message::getInstance().dispatchAll(kAlertChannel);
    }
    benchmark::DoNotOptimize(battle);
}
BENCHMARK(BM_UpdatePartyAlerts)->Unit(benchmark::kMicrosecond);

}  // namespace
