// One game tick of the sample level scaled to about 2,000 first-race objects, as a dedicated server
// runs it: Hars of two hostile parties fighting across a line, extractors harvesting green fields,
// build bots raising barracks and transporters driving, on a copy of the assembled game folder.
// Reported as ms per tick, against the 4 ms a tick may take.
#include <benchmark/benchmark.h>

#include "bench/fixtures/benchgamefolder.h"
#include "bench/fixtures/budget.h"
#include "bench/fixtures/consolescript.h"

#include "app/control/appgameshell.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/scripts/startscripts.h"
#include "app/startup/commandline.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "bench/fixtures/servertick.h"
#include "bench/fixtures/silentmessages.h"
#include "commands/orders/groupcmdutils.h"
#include "map/savegame/savegame.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "platform/files/userfolders.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/perfcounter.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zq;
namespace fs = std::filesystem;

constexpr double kTickBudgetMs = 4.0;
constexpr double kFightBudgetMs = 3.0;
constexpr int32_t kTickMs = 40;
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHar = 2;
constexpr int16_t kExtractor = 3;
constexpr int16_t kTransporter = 4;
constexpr int16_t kBarrack = 16;
constexpr int16_t kGreenField = 699;
constexpr int32_t kHarsPerParty = 600;
constexpr int32_t kExtractorsPerParty = 150;
constexpr int32_t kFieldsPerParty = 50;
constexpr int32_t kBuildbotsPerParty = 60;
constexpr int32_t kTransportersPerParty = 40;
constexpr int32_t kWarmUpTicks = 50;

// The performance counter moves only with the ticks, as in the sample runs: the level script's time
// slices, and with them what it does in a tick, do not depend on the machine's load, so the same
// build gives the same state hash.
int64_t g_tickCounterNs = 0;
int64_t tickCounter()
{
    return g_tickCounterNs;
}

// The sample level started in a copy of the game folder, its world filled with the scaled fight.
class FirstRaceFight {
public:
    FirstRaceFight()
    {
        setLogOutputHook(&bench::quiet);
        perfCounterInit();
        g_tickCounterNs = platform::perfCounter();
        platform::setCounterSource(&tickCounter);
        LoadItemDb();
        AddStartupIncludeFolders();
        bench::StartConsoleScript();
        InstallLevelStartSteps();
        // As the dedicated server: no effects are made and nothing is drawn.
        g_dedicatedServer = true;
        InstallAppGameShell();
        StartLevelSteps("Levels\\skirmish1.ini", "bench", 1);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        populate();
        for (int32_t i = 0; i < kWarmUpTicks; ++i)
            tick();
    }
    ~FirstRaceFight()
    {
        LeaveGame();
        g_dedicatedServer = false;
        platform::setCounterSource(nullptr);
    }

    // The part of the in-game frame that moves the world, as the dedicated server runs it.
    static void tick()
    {
        g_tickCounterNs += int64_t(kTickMs) * 1000000;
        bench::runServerTick(kTickMs);
    }

    int32_t objectCount() const { return int32_t(objectWorld().mainUsed.lObjectCnt); }

private:
    static _OBJECT* make(int16_t party, int16_t type, int32_t x, int32_t y)
    {
        return createMainObject(objectWorld(), party, type, int16_t(x), int16_t(y));
    }

    // Party 1 in the west half, party 2 mirrored in the east: Hars in rows facing each other across
    // the middle, sent at the other side; extractors beside their fields; build bots each with a
    // barrack site; transporters driving along their side.
    void populate()
    {
        const std::string barrack = complexNameOfType(kBarrack);
        for (int16_t party = 1; party <= 2; ++party) {
            const auto x = [party](int32_t fromEdge) { return party == 1 ? fromEdge : 2048 - fromEdge; };
            for (int32_t i = 0; i < kHarsPerParty; ++i) {
                _OBJECT* har = make(party, kHar, x(760 + (i % 12) * 20), 160 + (i / 12) * 34);
                if (har)
                    do_obj_setMoveTarget(*har, x(1100), 0, int32_t(har->fSubY), 0, nullptr, nullptr);
            }
            std::vector<_OBJECT*> fields;
            for (int32_t i = 0; i < kFieldsPerParty; ++i)
                fields.push_back(make(0, kGreenField, x(120 + (i % 5) * 96), 120 + (i / 5) * 180));
            for (int32_t i = 0; i < kExtractorsPerParty; ++i) {
                _OBJECT* field = fields[size_t(i % kFieldsPerParty)];
                _OBJECT* extractor = make(party, kExtractor, x(150 + (i % 5) * 96), 150 + (i / 5) * 60);
                if (extractor && field)
                    CGroupCmdUtils::addHarvest(extractor, field, 0);
            }
            for (int32_t i = 0; i < kBuildbotsPerParty; ++i) {
                _OBJECT* bot = make(party, kBuildbot, x(600), 100 + i * 30);
                const int32_t siteX = x(660 + (i % 2) * 64);
                const int32_t siteY = 96 + (i / 2) * 64;
                if (bot && CGroupCmdUtils::complexFits(kBarrack, barrack.c_str(), "01", siteX, siteY))
                    CGroupCmdUtils::addBuildBuilding(bot, 0, kBarrack, siteX, siteY, true);
            }
            for (int32_t i = 0; i < kTransportersPerParty; ++i) {
                _OBJECT* transporter = make(party, kTransporter, x(680), 120 + i * 45);
                if (transporter)
                    do_obj_setMoveTarget(*transporter, x(680), 0, 1900 - i * 45, 0, nullptr, nullptr);
            }
        }
    }

    bench::ScratchGameFolder m_folder{"firstrace"};
};

void BM_FirstRaceFightTick(benchmark::State& state)
{
    FirstRaceFight fight;
    for (auto _ : state)
        FirstRaceFight::tick();
    state.counters["objects"] = fight.objectCount();
    state.counters["tick_ms"] = kTickBudgetMs;
    // The fight's goal, with room left in the tick: 3 ms.
    bench::reportBudget(state, kFightBudgetMs);
    // The level's state hash after the measured ticks: a change that only makes the tick faster
    // leaves it as it was.
    char label[32];
    std::snprintf(label, sizeof label, "hash %016" PRIx64, sm_stateHash());
    state.SetLabel(label);
}
BENCHMARK(BM_FirstRaceFightTick)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
