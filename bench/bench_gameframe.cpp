// The in-game frame of an empty level, without a graphics device (the drawing skipped, as on the
// null device) and on llvmpipe at 800 x 600 (compare with the 16.7 ms frame budget), and the game
// tick over 8,192 objects with empty handlers (compare with the 4 ms tick budget). The frame's own
// waits are left out.

#include <benchmark/benchmark.h>

#include "app/startup/commandline.h"
#include "app/frame/gameframe.h"
#include "app/frame/gamewindow.h"
#include "app/level/levelstart.h"
#include "app/frame/objecttick.h"
#include "app/settings/settings.h"
#include "app/frame/gametick.h"
#include "app/settings/videosettings.h"
#include "app/tests/headlesswindow.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "objects/world/objectworld.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <cstdlib>

namespace {

using namespace zq;

constexpr int32_t kTickMs = 40;

void noSleep(uint32_t)
{
}

void nothing(_OBJECT*)
{
}

void loadTypes()
{
    bench::BenchTypes().set(1, 98, 3).load(nullptr, -1, 100);
}

CObjectWorld& fullWorld()
{
    static CObjectWorld* world = [] {
        // Kept for the whole run, as the world it installs; no sector grids.
        auto* fixture = new bench::BenchObjectWorld(0, 0, 1);
        loadTypes();
        CObjectWorld* w = &fixture->world();
        const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &nothing, "nothing"));
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* object = w->allocObject(int16_t(1 + i % 8), 1, 0, 0, process, 0, &w->mainUsed, &w->mainFree);
            object->fSubX = float(zq::rand() % 4096);
            object->fSubY = float(zq::rand() % 4096);
        }
        return w;
    }();
    return *world;
}

void BM_GameTickFullPool(benchmark::State& state)
{
    fullWorld();
    g_frameMs = kTickMs;
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        GameTick();
    }
}
BENCHMARK(BM_GameTickFullPool)->Unit(benchmark::kMillisecond);

void emptyLevel()
{
    static CObjectWorld world;
    setObjectWorld(&world);
    SetFrameSleep(noSleep);
    g_levelInitPhase = false;
    g_dedicatedServer = false;
}

void BM_GameFrameNoDevice(benchmark::State& state)
{
    emptyLevel();
    for (auto _ : state)
        GameFrame();
}
BENCHMARK(BM_GameFrameNoDevice)->Unit(benchmark::kMillisecond);

void BM_GameFrameOpenGL(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static platform::WindowSystem windows;
    if (!zq::test::OpenHeadlessGameWindow(windows, 800, 600, true) || !HasGraphicsDevice()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    emptyLevel();
    for (auto _ : state)
        GameFrame();
    ReleaseGraphicsEngine();
}
BENCHMARK(BM_GameFrameOpenGL)->Unit(benchmark::kMillisecond);

}  // namespace
