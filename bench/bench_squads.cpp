// Speed of the squad code: the formation step of a 100-member squad (µs per call), and the upkeep
// step of every unit of 400 five-member formation squads for one 40 ms tick (µs per tick and its
// share of the 4 ms tick budget), members following paths so that speed matching runs.
#include "bench/fixtures/benchtypes.h"
#include "behaviour/squads/squads.h"
#include "bench/fixtures/benchworld.h"
#include "objects/orders/cmdgroups.h"
#include "objects/world/objectcreation.h"
#include "objects/messages/objectmessages.h"
#include "objects/world/objectworld.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kTrooper = 1;
constexpr int32_t kTickMs = 40;
constexpr double kTickBudgetUs = 4000.0;

// The trooper: a formation type with leader slots, five wide, 40 units apart.
void loadTypes()
{
    BenchTypes()
        .set(1, {{1, cell(300)}, {26, cell(40)}, {31, longs({1, 5})}, {98, cell(3)}, {441, cell(30)}, {445, cell(200)}})
        .load(nullptr, -1, 600);
}

class SquadWorld {
public:
    SquadWorld()
    {
        loadTypes();
        setGameTime(1000);
    }
    ~SquadWorld()
    {
        setGameTime(0);
    }
    // A squad of n troopers in rows of 10 from (x, y) on, each with a path of its own length.
    std::vector<_OBJECT*> squad(int32_t n, int32_t x, int32_t y)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            members.push_back(createMainObject(m_world, 1, kTrooper, int16_t(x + 20 * (i % 10)),
                                               int16_t(y + 20 * (i / 10))));
            _OBJECT& m = *members.back();
            setObjectPath(m, {{objectMapX(m) + 600.0f + 30.0f * float(i), objectMapY(m)}});
            m.fSpeed = m.fWantedSpeed = 5.0f;
        }
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }

private:
    BenchObjectWorld m_fixture{8192, 8192, 5};
    CObjectWorld& m_world = m_fixture.world();
};

void BM_FormationStep100(benchmark::State& state)
{
    SquadWorld world;
    const std::vector<_OBJECT*> members = world.squad(100, 1000, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(do_squad_formationStep(members[0], false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormationStep100)->Unit(benchmark::kMicrosecond);

void BM_UpkeepOf400Squads(benchmark::State& state)
{
    SquadWorld world;
    std::vector<_OBJECT*> units;
    for (int32_t s = 0; s < 400; ++s) {
        const std::vector<_OBJECT*> members = world.squad(5, 200 + 150 * (s % 40), 200 + 150 * (s / 40));
        units.insert(units.end(), members.begin(), members.end());
    }
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        for (_OBJECT* unit : units)
            do_obj_upkeepStep(unit);
    }
    state.counters["tick_share_of_4ms"] = benchmark::Counter(
        double(state.iterations()) * kTickBudgetUs / 1.0e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpkeepOf400Squads)->Unit(benchmark::kMicrosecond);

}  // namespace
