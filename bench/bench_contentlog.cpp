// Text panels: adding a row of typical info-panel markup (a bevelled split with two icons, three
// cells and two colours) to a log that fills up to 30 rows, and recording the draw of a 30-row log
// on the null device. Compare the figures with the 16.7 ms of a frame.

#include <benchmark/benchmark.h>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/contentlog.h"
#include "gui/text/hudscreen.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/markup/content.h"

#include <memory>

namespace {

using namespace zq;

constexpr int32_t kRows = 30;

const char* const kInfoRow =
    "<sfh custom=1f spacing=2><cf fixwidth=24>[i:3001]</cf>"
    "<cf varwidth=1>[c:FFD080FF]Heavy tank[/c] [i:3002,-4] armour 120</cf>"
    "<cf fixwidth=60 align=tr>[c:80FF80FF]+12[/c]</cf></sfh>";

struct Panels {
    Panels()
    {
        gapiSetReportSink([](const std::string&) {});
        auto device = std::make_unique<zqgapi_bm_null>();
        device->setRecording(false);
        engine = std::make_unique<CGfxEngine>(std::move(device));
        engine->init(nullptr, false, 1024, 768, 0, 0, false, 32, 1);
        engine->setViewportFull();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        screen.drawEngine = engine.get();
        setContentFactory(_content_bm::create);
        log.screen = &screen;
        log.setRect(150, 150, 724, 768);
    }
    ~Panels() { setContentFactory(nullptr); }

    test::TestFonts fonts;
    std::unique_ptr<CGfxEngine> engine;
    CHudScreen screen;
    CContentLog log;
};

void BM_AddInfoPanelRow(benchmark::State& state)
{
    Panels panels;
    for (auto _ : state) {
        if (panels.log.rowCount() == kRows)
            panels.log.clear();
        panels.log.addRow(kInfoRow);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddInfoPanelRow)->Unit(benchmark::kMicrosecond);

void BM_DrawThirtyRowLog(benchmark::State& state)
{
    Panels panels;
    for (int32_t i = 0; i < kRows; ++i)
        panels.log.addRow(kInfoRow);
    CGfxEngine& e = *panels.engine;
    for (auto _ : state) {
        e.beginPipe();
        panels.log.draw(0);
        e.endPipe();
        e.gfxCachesUnlock();
        e.clearPipe();
    }
}
BENCHMARK(BM_DrawThirtyRowLog)->Unit(benchmark::kMicrosecond);

}  // namespace
