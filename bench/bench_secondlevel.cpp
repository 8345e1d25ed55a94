// The game tick of the second sample level ("Cult Ford") scaled to about 2,000 second-race and cult
// objects, against the 4 ms tick budget: 500 workers harvesting 50 fields, 50 hubs with 9 slaves
// inside each, 100 cultist squads of three converting as many trooper squads, 50 spawn pits with 5
// spawn each guarding them. Beside it the two searches it holds, each for all of its objects at
// once: the spawn's guard search (every spawn, each 2 s) and the cultists' conversion step (every
// converting squad, each 2 s); a tick's share of them is the figure x 40 / 2000 over the tick's.
// The tick's run reports it all at once in its counters: ms_per_tick, budget (the share of the 4 ms
// tick), spawn_search_share and conversion_share (shares of the tick's time, the searches timed
// right after its ticks on the same world); all in the thread's CPU time, which a busy machine
// stretches less than the wall clock.
#include <benchmark/benchmark.h>

#include "bench/fixtures/benchclock.h"
#include "bench/fixtures/benchgamefolder.h"

#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/objectrequests.h"
#include "bench/fixtures/servertick.h"
#include "commands/orders/groupcmdutils.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace zq;
namespace fs = std::filesystem;

constexpr int32_t kTickMs = 40;
constexpr int16_t kWorker = 324, kTrooper = 328, kHub = 684, kSlave = 687, kCultist = 707, kPit = 853,
                  kSpawn = 854, kGreenField = 699;
constexpr int32_t kEventStartsFiring = 381, kEventTimer0 = 328, kEventSquadStopped = 354;
constexpr int32_t kConversionStepsBeforeChange = 13;
constexpr double kTickBudgetMs = 4.0;
constexpr double kSearchPeriodMs = 2000.0;  // both searches run each 2 s of game time
constexpr int32_t kSearchRepeats = 10;

_OBJECT* make(int16_t party, int16_t type, int32_t x, int32_t y)
{
    return createMainObject(objectWorld(), party, type, int16_t(x), int16_t(y));
}

// A squad of n of the type in a column at (x, y), led by the first.
std::vector<_OBJECT*> squad(int16_t party, int16_t type, int32_t n, int32_t x, int32_t y)
{
    std::vector<_OBJECT*> members;
    for (int32_t i = 0; i < n; ++i) {
        if (_OBJECT* o = make(party, type, x, y + 24 * i))
            members.push_back(o);
    }
    for (size_t i = 1; i < members.size(); ++i)
        appendToCmdGroup(members[i], members[0], false, false, false);
    return members;
}

// A copy of the game folder as the working folder, the level started and scaled up.
class ScaledLevel {
public:
    ScaledLevel()
    {
        LoadItemDb();
        AddStartupIncludeFolders();
        InstallLevelStartSteps();
        StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        populate();
        // Every new object enters the map and starts its timers; the workers reach their fields.
        for (int32_t i = 0; i < 250; ++i)
            bench::runServerTick(kTickMs);
        startConversions();
    }
    // The cultist squads' leaders link to their trooper squads and start converting.
    void startConversions()
    {
        for (size_t i = 0; i < leaders.size(); ++i) {
            _OBJECT* leader = leaders[i];
            do_event_fire(leader, kEventSquadStopped, false);
            leader->sOperatingMode = 1;
            setLinkedObject(leader, targets[i]);
            do_event_fire(leader, kEventStartsFiring, false);
        }
    }

    std::vector<_OBJECT*> spawn;
    std::vector<_OBJECT*> leaders;
    std::vector<_OBJECT*> targets;

private:
    void populate()
    {
        // The west: fields in a column of ten, five workers harvesting each.
        for (int32_t f = 0; f < 50; ++f) {
            const int32_t fx = 160 + (f / 10) * 160, fy = 160 + (f % 10) * 176;
            _OBJECT* field = make(0, kGreenField, fx, fy);
            for (int32_t w = 0; w < 10; ++w) {
                if (_OBJECT* worker = make(1, kWorker, fx + 48 + (w % 5) * 20, fy + (w / 5) * 24); worker && field)
                    CGroupCmdUtils::addHarvest(worker, field, 0);
            }
        }
        // The east: hubs on fields, nine slaves inside each.
        for (int32_t h = 0; h < 50; ++h) {
            const int32_t hx = 1760 + (h % 3) * 96, hy = 96 + (h / 3) * 112;
            make(0, kGreenField, hx, hy);
            _OBJECT* hub = make(2, kHub, hx, hy);
            for (int32_t s = 0; s < 9 && hub; ++s) {
                _OBJECT* slave = make(2, kSlave, hx - 64, hy + s * 8);
                do_obj_request(hub, slave, kReqReservePlace, 0);
                do_obj_request(hub, slave, kReqEnter, 0);
            }
        }
        // The middle: cultist squads facing trooper squads.
        for (int32_t q = 0; q < 100; ++q) {
            const int32_t y = 64 + (q % 25) * 76, x = 1000 + (q / 25) * 160;
            std::vector<_OBJECT*> cultists = squad(2, kCultist, 3, x + 64, y);
            std::vector<_OBJECT*> troopers = squad(1, kTrooper, 3, x, y);
            if (!cultists.empty() && !troopers.empty()) {
                leaders.push_back(cultists[0]);
                targets.push_back(troopers[0]);
            }
        }
        // The south-west: spawn pits, each breeding its five spawn on its own.
        for (int32_t p = 0; p < 50; ++p)
            make(2, kPit, 700 + (p % 10) * 96, 1500 + (p / 10) * 96);
    }

    bench::ScratchGameFolder m_folder{"secondlevel"};

public:
    void collectSpawn()
    {
        spawn.clear();
        forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && o->sGroup == kSpawn)
                spawn.push_back(o);
            return 0;
        });
    }
};

ScaledLevel& level()
{
    static ScaledLevel l;
    return l;
}

// Milliseconds one run of the searches of all its objects takes, the median of a few runs.
template <class Search>
double medianMs(Search&& search)
{
    std::vector<double> ms;
    for (int32_t i = 0; i < kSearchRepeats; ++i) {
        const double start = bench::threadMs();
        search(i);
        ms.push_back(bench::threadMs() - start);
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

void BM_SecondLevelTick(benchmark::State& state)
{
    ScaledLevel& l = level();
    const double start = bench::threadMs();
    for (auto _ : state)
        bench::runServerTick(kTickMs);
    const double tickMs = (bench::threadMs() - start) / double(std::max<int64_t>(state.iterations(), 1));
    int64_t objects = 0;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* o) {
        objects += !o->bDeleted;
        return 0;
    });
    l.collectSpawn();
    // The searches of the same world, each run for all its objects; a tick holds 40 / 2000 of a run.
    const double spawnMs = medianMs([&](int32_t) {
        for (_OBJECT* s : l.spawn)
            evtCuSpawn(s, kEventTimer0);
    });
    l.startConversions();
    const double conversionMs = medianMs([&](int32_t i) {
        if (i > 0 && i % kConversionStepsBeforeChange == 0)
            l.startConversions();
        for (_OBJECT* leader : l.leaders)
            evtCuCultist(leader, kEventTimer0);
    });
    l.startConversions();
    const double perTick = double(kTickMs) / kSearchPeriodMs;
    state.counters["objects"] = double(objects);
    state.counters["spawn"] = double(l.spawn.size());
    state.counters["squads"] = double(l.leaders.size());
    state.counters["ms_per_tick"] = tickMs;
    state.counters["budget"] = tickMs / kTickBudgetMs;
    state.counters["spawn_search_share"] = spawnMs * perTick / tickMs;
    state.counters["conversion_share"] = conversionMs * perTick / tickMs;
}
BENCHMARK(BM_SecondLevelTick)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_SpawnGuardSearchAll(benchmark::State& state)
{
    ScaledLevel& l = level();
    l.collectSpawn();
    for (auto _ : state) {
        for (_OBJECT* s : l.spawn)
            evtCuSpawn(s, kEventTimer0);
    }
    state.counters["spawn"] = double(l.spawn.size());
}
BENCHMARK(BM_SpawnGuardSearchAll)->Unit(benchmark::kMicrosecond);

void BM_ConversionStepAll(benchmark::State& state)
{
    ScaledLevel& l = level();
    l.startConversions();
    int32_t steps = 0;
    for (auto _ : state) {
        for (_OBJECT* leader : l.leaders)
            evtCuCultist(leader, kEventTimer0);
        if (++steps == kConversionStepsBeforeChange) {
            // The squads would change party on the next step: start again from none.
            state.PauseTiming();
            l.startConversions();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.counters["squads"] = double(l.leaders.size());
}
BENCHMARK(BM_ConversionStepAll)->Unit(benchmark::kMicrosecond);

}  // namespace
