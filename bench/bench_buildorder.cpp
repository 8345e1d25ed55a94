// Speed of a building order on the sample skirmish level: addBuildBuilding for a builder across the
// map from the site, which pays, places the complex on the level's tiles and plans one probe path
// through two flush runs of the route server inside the call; thread CPU ms per order at p50 and
// p99 against the 16.7 ms frame.
#include "bench/fixtures/benchclock.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/silentmessages.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/orders/groupcmdutils.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelcalls.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilecommands.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/placed/opstable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kBuilder = 3;     // a unit that walks
constexpr int16_t kStore = 9;       // the party's main store
constexpr int16_t kBarrack = 16;    // the building ordered: its complex is on the sample tile sets
constexpr int32_t kCalls = 20;

void loadTypes()
{
    BenchTypes()
        .set(kBuilder, 98, 3)
        .set(kStore, {{96, cell(1)}, {107, cell(1)}, {117, cell(100000)}})
        .set(kBarrack, {{98, cell(4)}, {83, cell(10)}})
        .load(nullptr, kSettingsRow, 600);
}

// The sample level's tiles, building grid and route ground with the program's path grids.
class SkirmishWorld {
public:
    SkirmishWorld()
    {
        setLogOutputHook(&quiet);
        setObjectMessages(&m_messages);
        setRandom(&m_random);
        loadTypes();
        CIdString::build(m_names, {{"GROUP_HU_BARRACK", kBarrack}});
        setObjectTypeNames(&m_names);
        const std::string data = ZQ_GAME_DATA;
        m_loaded = LoadLevelData((data + "/Levels\\skirmish1").c_str(), m_map, m_level, m_actions,
                                 (data + "/GFX\\").c_str());
        if (!m_loaded)
            return;
        rebuildLevelTiles(m_actions, m_level, &m_grid);
        setCurrentLevelData(&m_level);
        setBuildingGrid(&m_grid);
        g_mapPixelSize.width = 2048;
        g_mapPixelSize.height = 2048;
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        m_world->createSectorGrids(2048, 2048);
        m_world->initialState = 2;
        pathWorld().setClock([] { return 0; });
        pathWorld().prepath(m_level.attributeGrid(), "bench");
        routeServer().setLevel(&pathWorld(), &m_level.attributeGrid());
        setComplexObjectMaker([](const TileCommandCall&, const ComplexPlacement& at, std::vector<_OBJECT*>& made) {
            made.push_back(createMainObject(objectWorld(), at.party, kBarrack, int16_t(at.x), int16_t(at.y)));
        });
        _OBJECT* store = createMainObject(*m_world, 1, kStore, 200, 1900);
        resNetworks().addObject(store);
        m_network = store->sResNetIndex;
    }
    ~SkirmishWorld()
    {
        setComplexObjectMaker(nullptr);
        if (m_world)
            m_world->deleteAllObjects();
        resNetworks().deleteAll();
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        setBuildingGrid(nullptr);
        setCurrentLevelData(nullptr);
        setObjectTypeNames(nullptr);
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
        setRandom(nullptr);
        g_itemDb.clear();
    }
    bool loaded() const { return m_loaded; }
    void fill()
    {
        if (CResNetwork* network = resNetworks().network(m_network))
            network->stock = _PRICE(1000, 0, 0, 0);
    }
    CObjectWorld& world() { return *m_world; }

private:
    SilentMessages m_messages;  // single play: the builders run as on a host, nothing is sent
    CRandom m_random{5};
    CIdString m_names;
    CLevelMap m_map;
    CLevelData m_level{m_map};
    CTileActionData m_actions;
    CBuildingGrid m_grid;
    std::unique_ptr<CObjectWorld> m_world;
    int32_t m_network = -1;
    bool m_loaded = false;
};

void BM_AddBuildBuilding(benchmark::State& state)
{
    std::vector<double> callMs;
    int32_t sites = 0;
    for (auto _ : state) {
        // A fresh level each order: a placed complex's tiles would refuse the next one.
        for (int32_t call = 0; call < kCalls; ++call) {
            SkirmishWorld skirmish;
            if (!skirmish.loaded()) {
                state.SkipWithError("the sample level is missing: build the gamedata target");
                return;
            }
            // The builder in the west base, the site on the grass in the north-east.
            _OBJECT* builder = createMainObject(skirmish.world(), 1, kBuilder, 352, 928);
            skirmish.fill();
            const double t0 = threadMs();
            const _OBJECT* site = CGroupCmdUtils::addBuildBuilding(builder, 0, kBarrack, 1536, 256, false);
            callMs.push_back(threadMs() - t0);
            sites += site != nullptr;
        }
    }
    std::sort(callMs.begin(), callMs.end());
    state.counters["ms_p50"] = callMs[callMs.size() / 2];
    state.counters["ms_p99"] = callMs[size_t(double(callMs.size() - 1) * 0.99)];
    state.counters["frame_ms"] = 16.7;
    state.counters["sites"] = sites;
}
BENCHMARK(BM_AddBuildBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
