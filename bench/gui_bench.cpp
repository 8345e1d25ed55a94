// The sample menu description of the assembled game folder parsed, then parsed and built (images
// included, actions compiled without a menu script), and one GUI frame of the main menu recorded
// and replayed on the null device, the way the menu frame does it. Runs in a temporary copy of the
// folder's GUI files (the environment variable ZQ_GAME_FOLDER may name another assembled folder).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/description/guigrammarfile.h"
#include "gui/manager/guimanager.h"
#include "gui/widgets/guistate.h"
#include "platform/files/userfolders.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace {

using namespace zq;
namespace fs = std::filesystem;

// A temporary folder holding the sample's GUI files; the working folder and write root while it lives.
class SampleCopy {
public:
    SampleCopy()
    {
        std::string pattern = (fs::temp_directory_path() / "zq-guibench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        const char* folder = std::getenv("ZQ_GAME_FOLDER");
        fs::copy(fs::path(folder ? folder : ZQ_GAME_FOLDER) / "GUI", m_path / "GUI", fs::copy_options::recursive);
        m_previous = fs::current_path();
        fs::current_path(m_path);
        platform::setPortableMode(true);
        setLogOutputHook([](const char*) {});
    }
    ~SampleCopy()
    {
        setLogOutputHook(nullptr);
        std::error_code ignored;
        if (!m_previous.empty())
            fs::current_path(m_previous, ignored);
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }

private:
    fs::path m_path;
    fs::path m_previous;
};

// A glyph of opaque white pixels.
PUREGFX* blockGlyph(int32_t width, int32_t height)
{
    PUREGFX* sprite = pureGfx_new(2, width, height);
    for (int32_t i = 0; i < width * height; ++i)
        reinterpret_cast<uint16_t*>(sprite->pData)[i] = 0xFFFF;
    pureGfx_compress(sprite);
    return sprite;
}

void BM_ParseSample(benchmark::State& state)
{
    SampleCopy copy;
    for (auto _ : state) {
        GuiGrammarFile grammar(GuiManager::kMainMenuFile);
        benchmark::DoNotOptimize(grammar.parse());
    }
}
BENCHMARK(BM_ParseSample)->Unit(benchmark::kMillisecond);

void BM_LoadSample(benchmark::State& state)
{
    SampleCopy copy;
    for (auto _ : state) {
        GuiManager manager(nullptr);
        benchmark::DoNotOptimize(manager.load());
    }
}
BENCHMARK(BM_LoadSample)->Unit(benchmark::kMillisecond);

void BM_MainMenuFrame(benchmark::State& state)
{
    SampleCopy copy;
    // The glyphs come first: the engine goes first and unlinks them from its caches.
    CPureGfxList glyphs;
    CFont font;
    gapiSetReportSink([](const std::string&) {});
    auto device = std::make_unique<zqgapi_bm_null>();
    device->setRecording(false);
    CGfxEngine engine(std::move(device));
    if (engine.init(nullptr, false, 800, 600, 0, 0, false, 32, 1) != 0) {
        state.SkipWithError("no null device");
        return;
    }
    engine.gfxCachesCreate(4, GFXCACHE_NORMAL, 256, 256);
    for (uint32_t code = 33; code < 127; ++code)
        glyphs.setAt(code, blockGlyph(6 + int32_t(code % 3), 12));
    font.setGlyphs(&glyphs);
    g_guiState.setFont(0, &font);
    g_guiState.gfx = &engine;
    {
        GuiManager manager(&engine);
        manager.load();
        for (const char* panel : {"screen.mainMenu", "screen.gameLogo", "screen.background"})
            manager.showPanel(panel);
        for (int i = 0; i < 5; ++i)
            manager.draw();
        for (auto _ : state) {
            engine.beginPipe();
            engine.sceneBegin();
            engine.setViewport(0, 0, 800, 600, 0);
            manager.update(16);
            manager.draw();
            engine.sceneEnd();
            engine.sceneFlush();
            engine.endPipe();
            engine.gfxCachesUnlock();
            engine.executePipe();
            engine.clearPipe();
        }
    }
    g_guiState.gfx = nullptr;
    g_guiState.setFont(0, nullptr);
    gapiSetReportSink(nullptr);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
