// Speed of the cursor query of the interface commands (queryItifCursor, asked at every mouse move)
// with 200 own units selected: over open ground (the multiple move), over an enemy every unit can
// hit (the attack stops at the first), and over a flying enemy none can hit (every unit is asked).
// Reported as µs per query against the 16.7 ms frame.
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/silentmessages.h"
#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "commands/netmsg.h"
#include "commands/session/localparty.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/locklist.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kGun = 2;
constexpr int32_t kSelected = 200;

// A shell whose mouse stands at a fixed screen point over a view at the map origin.
class MouseShell final : public IGameShell {
public:
    // The mouse position, set by query() before the timed loop; the rest of the shell gives fixed
    // answers and ignores orders.
    int32_t x = 0;
    int32_t y = 0;
    int32_t gameTick() const override { return 0; }
    void setGameTick(int32_t) override {}
    void resetGameClock() override {}
    void updateGameClock() override {}
    int32_t frameCounter() const override { return 0; }
    float gameSpeed() const override { return 1.0f; }
    void setGameSpeed(float) override {}
    void stepGameSpeed(int32_t) override {}
    bool isPaused() const override { return false; }
    void setPaused(bool) override {}
    int16_t netLogMode() const override { return 0; }
    void netLog(const char*) override {}
    void progressPrint(const char*) override {}
    bool isDedicatedServer() const override { return false; }
    CScript* gameScript() override { return nullptr; }
    bool runCustomScript(bool, const char*) override { return false; }
    int32_t levelCount() const override { return 0; }
    const char* levelName(int32_t) const override { return ""; }
    void setCurrentLevel(int32_t) override {}
    void loadLevelObjects(const char*) override {}
    bool isPartyEnabled(int32_t) const override { return true; }
    const char* gameFolder() const override { return "."; }
    void postStartGame(const char*, const char*) override {}
    void resumeIfNoPlayerPaused() override {}
    void setSessionKilled() override {}
    void setForcedInterface(bool) override {}
    void setForcedMouse(bool) override {}
    void setLevelInitialising(bool) override {}
    void setScrollPos(int32_t, int32_t) override {}
    bool clientDebugRequests() const override { return false; }
    GameView view() const override { return {0, 0, 1024, 768}; }
    int32_t mouseScreenX() const override { return x; }
    int32_t mouseScreenY() const override { return y; }
};

void loadTypes()
{
    // Property 3 of the unit holds the number of the gun type, so both types have to be loaded
    // together.
    BenchTypes()
        .set(kUnit, {{98, cell(3)}, {480, cell(1)}, {3, cell(kGun)}})
        .set(kGun, {{98, cell(2)}, {469, cell(0)}})
        .load(nullptr, -1, 500);
}

// Puts its own members into the program's global hooks, so it must stay where it was built. The
// members exist before the constructor body registers them and outlive the destructor body that
// takes them out again.
struct Scene {
    CRandom random{11};
    std::unique_ptr<CObjectWorld> world = std::make_unique<CObjectWorld>();
    SilentMessages messages;
    MouseShell shell;
    _OBJECT* enemy = nullptr;
    _OBJECT* flyer = nullptr;

    Scene()
    {
        // Set first and removed last, so that neither set-up nor teardown writes to the log.
        setLogOutputHook(&bench::quiet);
        setRandom(&random);
        setObjectWorld(world.get());
        setObjectMessages(&messages);
        installGameShell(&shell);
        // The types must be there before the first object is created from them.
        loadTypes();
        world->createSectorGrids(4096, 4096);
        world->initialState = 2;
        // The same party as the selected units below, which makes them the player's own.
        setLocalParty(1);
        g_partyRelations.reset();
        // Relations are kept per direction, so the hostility is entered both ways.
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        // Twenty units to a row, 40 apart: unit 199 stands at x = 200 + 19 * 40 = 960, y = 200 + 9
        // * 40 = 560, so the whole group lies within the 1024 x 768 view. Locking each one adds it
        // to the selection.
        for (int32_t i = 0; i < kSelected; ++i)
            lockObject(createMainObject(*world, 1, kUnit, int16_t(200 + (i % 20) * 40), int16_t(200 + (i / 20) * 40)));
        enemy = createMainObject(*world, 2, kUnit, 2000, 2000);
        flyer = createMainObject(*world, 2, kUnit, 2100, 2000);
        // Actual and wanted height are set alike, so the flyer counts as being at its height
        // without the world having to run.
        flyer->sHeight = 300;
        flyer->sHeightWanted = 300;
    }
    ~Scene()
    {
        // The selection is emptied before its objects are deleted, and the objects go while world,
        // messages and random source are still registered.
        unlockAllObjects();
        world->deleteAllObjects();
        installGameShell(nullptr);
        setObjectMessages(nullptr);
        setObjectWorld(nullptr);
        setRandom(nullptr);
        // The item database is global too; emptying it lets the next scene load its types afresh.
        g_itemDb.clear();
        setLogOutputHook(nullptr);
    }
};

void query(benchmark::State& state, int32_t mode)
{
    Scene scene;
    // Mode 0 is open ground (no object), 1 the enemy on the ground, 2 the flyer. The target is
    // passed in directly, so it doesn't matter that both enemies stand outside the view.
    _OBJECT* target = mode == 0 ? nullptr : mode == 1 ? scene.enemy : scene.flyer;
    // Between two rows of units: with x = 600 the nearest ones stand at y = 480 and y = 520.
    scene.shell.x = 600;
    scene.shell.y = 500;
    int32_t cursor = 0;
    for (auto _ : state) {
        cursor = queryItifCursor(target);
        benchmark::DoNotOptimize(cursor);
    }
    // The last query's answer is reported beside the time, so a changed result shows up as well as
    // a changed speed. The frame time is a constant for comparison.
    state.counters["cursor"] = cursor;
    state.counters["frame_ms"] = 16.7;
    state.SetItemsProcessed(state.iterations());
}

void BM_QueryOverGround(benchmark::State& state)
{
    query(state, 0);
}
void BM_QueryOverEnemy(benchmark::State& state)
{
    query(state, 1);
}
void BM_QueryOverUnreachableEnemy(benchmark::State& state)
{
    query(state, 2);
}

BENCHMARK(BM_QueryOverGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryOverEnemy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryOverUnreachableEnemy)->Unit(benchmark::kMicrosecond);

}  // namespace
