// One tick of shots: 2,000 shots in flight among 8,192 objects (6,192 units of two hostile
// parties on a 4096 x 4096 map), a tenth of them splash weapons and a tenth close enough to hit
// their target in this tick; each shot runs its default handler once (flight, hit test, hit-line
// tests, impact). Compare with the 0.5 ms share of the 4 ms tick; the counter gives ns per shot.

#include <benchmark/benchmark.h>

#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "behaviour/weapons/shotflight.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "objects/orders/targetlinks.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kMap = 4096;
constexpr int32_t kShots = 2000;
constexpr int16_t kUnitRow = 1;
constexpr int16_t kShotRow = 2;
constexpr int16_t kSplashRow = 3;
constexpr int32_t kTickMs = 4;

// Row 1 a unit (class 3, hit radius 10), row 2 a straight shot (speed 800, damage 20, radius 4),
// row 3 the same with splash (kind 1, radius 64, factor 0.5).
void loadTypes()
{
    const std::vector<std::pair<int16_t, CIdbWriterCell>> shot = {
        {2, cell(800)}, {35, cell(4)}, {98, cell(2)}, {128, cell(20)}, {568, real(5000.0f)}};
    BenchTypes()
        .set(kUnitRow, {{1, cell(1000)}, {35, cell(10)}, {98, cell(3)}})
        .set(kShotRow, shot)
        .set(kSplashRow, shot)
        .set(kSplashRow, {{131, list({cell(64), real(0.5f)})}, {138, cell(1)}})
        .load(nullptr, -1, 600);
}

struct Start {
    _OBJECT* shot;
    float flight[9];
};

struct Scene {
    BenchObjectWorld fixture{kMap, kMap, 5};
    CObjectWorld& world = fixture.world();
    std::vector<_OBJECT*> units;
    std::vector<Start> shots;

    Scene()
    {
        loadTypes();
        g_parties[1].bActive = g_parties[2].bActive = 1;
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        for (int32_t i = 0; i < kMainPoolSize - kShots; ++i) {
            _OBJECT* o = createMainObject(world, int16_t(1 + i % 2), kUnitRow, int16_t(64 + (i * 37) % (kMap - 128)),
                                          int16_t(64 + (i * 91) % (kMap - 128)));
            if (!o)
                break;
            units.push_back(o);
        }
        for (int32_t i = 0; i < kShots; ++i) {
            _OBJECT* target = units[size_t(i * 3) % units.size()];
            const int16_t row = i % 10 == 0 ? kSplashRow : kShotRow;
            // A tenth starts within reach of the target this tick; the others 300 units away.
            const float away = i % 10 == 5 ? 2.0f : 300.0f;
            const float x = objectMapX(*target) - away;
            const float y = objectMapY(*target);
            _OBJECT* shot = createMainObject(world, int16_t(2 - i % 2), row, int16_t(x), int16_t(y));
            float* f = shot->fFlight;
            f[kFlightX] = x;
            f[kFlightY] = 2.0f * y;
            f[kFlightZ] = 0.0f;
            f[kFlightDirX] = 1.0f;
            f[kFlightHeightOffset] = 8.0f;
            setTargetObject(shot, target);
            shot->fAim[0] = objectMapX(*target);
            shot->fAim[1] = 2.0f * y;
            do_shot_init(shot);
            Start start{shot, {}};
            std::copy(f, f + 9, start.flight);
            shots.push_back(start);
        }
        setGameTime(100000);
        advanceGameTime(kTickMs);
    }

    // Every shot back at its start, flying.
    void rewind()
    {
        for (Start& s : shots) {
            std::copy(s.flight, s.flight + 9, s.shot->fFlight);
            s.shot->bDeleted = 0;
            s.shot->sState = kShotStateFlying;
            s.shot->fFlown = 0.0f;
            storeFlightPosition(*s.shot);
        }
        shotImpactRecords().clear();
    }
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

void BM_ShotTick2000Among8192(benchmark::State& state)
{
    Scene& s = scene();
    size_t impacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.rewind();
        state.ResumeTiming();
        for (Start& start : s.shots)
            ProcessDefaultClass2(start.shot);
        impacts = shotImpactRecords().size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShots);
    state.counters["ns_per_shot"] = benchmark::Counter(double(state.iterations()) * kShots,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["impacts"] = double(impacts);
}
BENCHMARK(BM_ShotTick2000Among8192)->Unit(benchmark::kMicrosecond);

}  // namespace
