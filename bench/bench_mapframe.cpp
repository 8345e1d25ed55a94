// The in-game frame of the sample skirmish map at 1024 x 768 on llvmpipe (compare with the 16.7 ms
// frame budget), standing and scrolling one 64-pixel ground cell per frame, with the ground cells
// composed and the overdraw cells examined per frame. The frame's own waits are left out. Until
// the graphics side installs the objects' drawing steps, no object registers a rectangle, so the
// overdraw examines no cells.
#include <benchmark/benchmark.h>

#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gamewindow.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/levelstart.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "app/tests/headlesswindow.h"
#include "bench/fixtures/consolescript.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/world/objectworld.h"
#include "platform/files/userfolders.h"
#include "platform/process/heapretention.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace zq;
namespace fs = std::filesystem;

constexpr int32_t kCell = 64;
constexpr int32_t kViewY = 1024;
// The sample map is 2048 pixels wide; the view 1024.
constexpr int32_t kScrollRange = 2048 - 1024;

void noSleep(uint32_t)
{
}

// A folder of its own below the system's temporary folder, removed with everything in it when the
// program ends (after the window and the world, which were made after it).
struct ScratchFolder {
    fs::path root;

    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zq-mapframe-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            root = pattern;
    }
    ~ScratchFolder()
    {
        if (root.empty())
            return;
        std::error_code ignored;
        fs::current_path(root.parent_path(), ignored);
        fs::remove_all(root, ignored);
    }
};

// A copy of the game folder, the window at 1024 x 768 and the sample map started by command 1.
bool startSampleMap()
{
    static bool started = false;
    if (started)
        return true;
    static ScratchFolder scratch;
    if (scratch.root.empty())
        return false;
    const fs::path& root = scratch.root;
    // As the game's start-up does.
    platform::retainFreedHeapMemory();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::copy(ZQ_GAME_DATA, root / "game", fs::copy_options::recursive);
    fs::current_path(root / "game");
    platform::setPortableMode(true);
    LoadItemDb();
    AddStartupIncludeFolders();
    bench::StartConsoleScript();
    InstallLevelStartSteps();
    static CObjectWorld world;
    setObjectWorld(&world);
    static platform::WindowSystem windows;
    if (!zq::test::OpenHeadlessGameWindow(windows, 1024, 768, true) || !HasGraphicsDevice())
        return false;
    SetFrameSleep(noSleep);
    _message::getInstance().addListener(kGameControlChannelId, OnGameControlCommand);
    _datastream payload(256);
    payload.writeLong(1);
    payload.writeText("Levels\\skirmish1.ini");
    payload.writeText("Skirmish Valley");
    payload << uint8_t(0);
    _message::getInstance().post(kGameControlChannelId, payload);
    GameFrame();
    started = !g_levelInitPhase;
    return started;
}

void runFrames(benchmark::State& state, int32_t step)
{
    if (!startSampleMap()) {
        state.SkipWithError("no OpenGL device or no sample map");
        return;
    }
    CGfxEngineBrimel& gfx = g_gfxEngine;
    // The tree line and the pond in view; the scroll goes to and fro over the map's width so that
    // every frame brings exactly one new column into view.
    int32_t x = 0;
    g_viewX = x;
    g_viewY = kViewY;
    GameFrame();
    const int64_t composed = gfx.groundGrid().cellsComposed();
    const int64_t examined = gfx.overdrawCellsExamined();
    for (auto _ : state) {
        if (x + step > kScrollRange || x + step < 0)
            step = -step;
        x += step;
        g_viewX = x;
        GameFrame();
    }
    const auto frames = double(state.iterations());
    state.counters["cells_composed"] = double(gfx.groundGrid().cellsComposed() - composed) / frames;
    state.counters["overdraw_cells"] = double(gfx.overdrawCellsExamined() - examined) / frames;
}

void BM_MapFrameStanding(benchmark::State& state)
{
    runFrames(state, 0);
}
BENCHMARK(BM_MapFrameStanding)->Unit(benchmark::kMillisecond);

void BM_MapFrameScrolling(benchmark::State& state)
{
    runFrames(state, kCell);
}
BENCHMARK(BM_MapFrameScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
