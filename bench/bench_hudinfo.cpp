// Info panels: building a five-member squad leader's hover text and detail text and laying each
// out in its panel on the null device, as the hover panel does every frame and the detail panel
// when it opens (µs per rebuild; the interface's share of a 16.7 ms frame is 0.5 ms).
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/hudscreen.h"
#include "hud/squadinfopanels.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kTrooper = 1;
constexpr int16_t kGun = 2;

// The trooper: a formation type with a weapon, armour and supply; the gun: a machine gun.
void loadTypes()
{
    BenchTypes()
        .set(1, {{1, cell(300)}, {3, cell(kGun)}, {26, cell(40)}, {29, cell(2)}, {98, cell(3)}, {144, cell(102)},
                 {467, cell(1)}, {468, cell(0)}})
        .set(kGun, {{138, cell(0)}, {469, cell(2)}, {473, cell(1)}})
        .load(nullptr, -1, 600);
}

class PanelWorld {
public:
    PanelWorld()
    {
        gapiSetReportSink([](const std::string&) {});
        loadTypes();
        m_world.initialState = 2;
        setGameTime(1000);
        auto device = std::make_unique<zqgapi_bm_null>();
        device->setRecording(false);
        m_engine = std::make_unique<CGfxEngine>(std::move(device));
        m_engine->init(nullptr, false, 1024, 768, 0, 0, false, 32, 1);
        m_engine->setViewportFull();
        m_engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        m_screen.drawEngine = m_engine.get();
        setContentFactory(_content_bm::create);
        for (int32_t i = 0; i < 5; ++i) {
            m_members.push_back(createMainObject(m_world, 1, kTrooper, int16_t(1000 + 40 * i), 1000));
            if (i > 0)
                appendToCmdGroup(m_members.back(), m_members.front(), false, false, false);
        }
    }
    ~PanelWorld()
    {
        setContentFactory(nullptr);
        m_world.deleteAllObjects();
        setGameTime(0);
    }
    _OBJECT* leader() const { return m_members.front(); }
    CHudScreen& screen() { return m_screen; }

private:
    test::TestFonts m_fonts;
    BenchObjectWorld m_fixture{4096, 4096, 5};
    CObjectWorld& m_world = m_fixture.world();
    std::unique_ptr<CGfxEngine> m_engine;
    CHudScreen m_screen;
    std::vector<_OBJECT*> m_members;
};

void BM_LeaderHoverText(benchmark::State& state)
{
    PanelWorld world;
    CSquadHoverInfo panel;
    panel.screen = &world.screen();
    for (auto _ : state)
        panel.setObject(world.leader(), 500, 400);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LeaderHoverText)->Unit(benchmark::kMicrosecond);

void BM_LeaderDetailText(benchmark::State& state)
{
    PanelWorld world;
    CSquadDetailInfo panel;
    panel.screen = &world.screen();
    for (auto _ : state)
        panel.setObject(world.leader(), 500, 400);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LeaderDetailText)->Unit(benchmark::kMicrosecond);

}  // namespace
