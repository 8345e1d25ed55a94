// The draw pass of 2,000 visible units of three parts each (shadow, body turned by its aim,
// party-coloured top), recorded into the render pipe and replayed on the null device with its call
// recording off; and the same pass with 500 effects on screen (filled and outlined rectangles,
// lines and circles, drawn by their handlers, kept young). Compare with the 4 ms of the frame.

#include <benchmark/benchmark.h>

#include "behaviour/drawing/objectdraw.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/effects/effectspawner.h"
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/silentmessages.h"
#include "behaviour/party/partycolors.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/random/random.h"

#include <memory>
#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

// Of the three constants, only the unit count is an upper bound the benchmark may miss without
// notice: units that cannot be created are left out, and the "units" counter shows how many were
// really drawn.
constexpr int32_t kUnits = 2000;
constexpr int32_t kEffects = 500;
constexpr int16_t kUnitRow = 1;

// Row 1: a class-3 unit whose table 242 draws sprite 1 (shadow), 0 (body, aim) and 2 (colour);
// the descriptors give eight frames a direction block for the body, one for the others.
void loadTypes()
{
    std::vector<CIdbWriterCell> descriptors;
    // Each pass appends five cells, so the list holds 15 for the three descriptors. Only pass 0,
    // the body, has 7 instead of 0 as its second long.
    for (int32_t pass = 0; pass < 3; ++pass)
        for (CIdbWriterCell c : {cell(0), cell(pass), longs({0, pass == 0 ? 7 : 0}), cell(4), cell(0)})
            descriptors.push_back(c);
    BenchTypes()
        .set(kUnitRow, {{98, cell(3)}, {162, list(descriptors)}, {242, longs({1, 0, 0, 0, 0, 1, 2, 0, 0})}})
        .load(nullptr, -1, 600);
}

// Fills the pixels as a plain array of width * height 16-bit values, so the fill has to come
// before pureGfx_compress. Bit 15 is set in every pixel; for the largest sprite, 24 x 24, i * 37
// reaches 575 * 37 = 21275, which stays below that bit. The offsets are minus half the size, -12
// for 24.
PUREGFX* sprite(int32_t width, int32_t height)
{
    PUREGFX* s = pureGfx_new(2, width, height);
    for (int32_t i = 0; i < width * height; ++i)
        reinterpret_cast<uint16_t*>(s->pData)[i] = uint16_t(0x8000 | (i * 37));
    pureGfx_compress(s);
    s->sOffX = int16_t(-width / 2);
    s->sOffY = int16_t(-height / 2);
    return s;
}

// Outlives a single benchmark, so drawPass clears it before filling it and again at its end. The
// lists are owned here; unitLists hands out bare pointers to them.
std::vector<std::unique_ptr<CPureGfxList>>& lists()
{
    static std::vector<std::unique_ptr<CPureGfxList>> made;
    return made;
}

// Answers null for another type and for an index outside the lists, so with three lists index 3
// gives null. The sign is tested before the cast to size_t, which would turn -1 into a huge index.
CPureGfxList* unitLists(int16_t type, int32_t index)
{
    return type == kUnitRow && index >= 0 && size_t(index) < lists().size() ? lists()[size_t(index)].get() : nullptr;
}

// Builds sprites, engine, world, units and effects untimed, times only the record and replay loop,
// then takes down the global hooks. The engine and the world are locals reached through global
// setters, so those must be reset before the function returns.
void drawPass(benchmark::State& state, int32_t effectCount)
{
    fillDirectionTables();
    loadTypes();
    // Both tables are indexed by sprite list: 0 is the body with 64 frames, eight blocks of eight,
    // 1 the shadow and 2 the coloured top with eight frames each.
    const int32_t frames[3] = {64, 8, 8};
    const int32_t sizes[3][2] = {{24, 24}, {8, 8}, {12, 12}};
    lists().clear();
    for (int32_t k = 0; k < 3; ++k) {
        auto l = std::make_unique<CPureGfxList>();
        for (int32_t f = 0; f < frames[k]; ++f)
            l->setAt(size_t(f), sprite(sizes[k][0], sizes[k][1]));
        lists().push_back(std::move(l));
    }
    setTypeSpriteListLookup(&unitLists);

    gapiSetReportSink([](const std::string&) {});
    auto device = std::make_unique<zqgapi_bm_null>();
    // Has to be set before the move below, which leaves device empty.
    device->setRecording(false);
    CGfxEngineBrimel engine(std::move(device));
    engine.init(nullptr, false, 1024, 768, 0, 0, false, 32, 1);
    engine.setViewportFull();
    engine.gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
    setObjectDrawEngine(&engine);

    auto world = std::make_unique<CObjectWorld>();
    // addOtao takes no world argument, yet its effects are looked for in this world, so the world
    // is registered before any are made.
    setObjectWorld(world.get());
    world->createSectorGrids(4096, 4096);
    g_partyColors[1] = 0xFFC02020u;
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < kUnits; ++i) {
        // Fifty units a row: the last, i = 1999, stands at x = 16 + 49 * 20 = 996 and y = 24 + 39
        // * 18 = 726, still within the 1024 x 768 view.
        _OBJECT* o = createMainObject(*world, 1, kUnitRow, int16_t(16 + (i % 50) * 20), int16_t(24 + (i / 50) * 18));
        if (!o)
            continue;
        o->fFade = 1.0f;
        o->sDriveDirection = int16_t(i % 32);
        // 7 and 32 share no factor, so the aims run through all 32 directions and mostly differ
        // from the drive direction: i = 5 drives at 5 and aims at 35 % 32 = 3.
        o->sAimDirection = int16_t((i * 7) % 32);
        o->sAnimFrames[0] = int16_t(i % 8);
        units.push_back(o);
    }
    // The effects, spread over the screen: each kind in turn, drawn by the handler it was made with.
    CRandom random(11);
    setRandom(&random);
    setEffectEngine(&engine);
    setLogOutputHook(&bench::quiet);
    const uint16_t codes[] = {kFxRect, kFxFrame, kFxLine, kFxCircle};
    std::vector<std::pair<_OBJECT*, void (*)(_OBJECT*)>> effects;
    for (int32_t i = 0; i < effectCount; ++i) {
        // The object count tells whether addOtao made anything; if it is unchanged, the effect is
        // skipped.
        const int32_t before = world->mainUsed.lObjectCnt;
        addOtao(int16_t(40 + (i % 25) * 38), int16_t(40 + (i / 25) * 34), codes[i % 4]);
        if (world->mainUsed.lObjectCnt == before)
            continue;
        _OBJECT* made = nullptr;
        // Keeps the last object the walk visits, which relies on new objects being filed at the
        // end of mainUsed.
        forEachObjectPtr(&world->mainUsed, [&](_OBJECT* o) {
            made = o;
            return 0;
        });
        // The handler is looked up once here, so the timed loop calls a plain function pointer. An
        // effect without a draw handler is neither drawn nor counted.
        auto* draw = handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(made->hDraw)), HandlerKind::Draw);
        if (draw)
            effects.emplace_back(made, draw);
    }
    for (auto _ : state) {
        // The order matters: drawing is recorded between beginPipe and endPipe, replayed by
        // executePipe, and cleared so that the next iteration does not replay it again.
        engine.beginPipe();
        for (_OBJECT* o : units)
            drawObjectParts(o);
        for (const auto& [effect, draw] : effects) {
            // Reset before each draw, so an effect has the same age however many iterations run.
            fxElapsed(*effect) = 0;
            draw(effect);
        }
        engine.endPipe();
        engine.gfxCachesUnlock();
        engine.executePipe();
        engine.clearPipe();
    }
    state.counters["units"] = double(units.size());
    state.counters["effects"] = double(effects.size());
    setLogOutputHook(nullptr);
    setEffectEngine(nullptr);
    setRandom(nullptr);

    // The objects go while their world is still registered; the sprite lookup is removed before
    // the lists it points into are cleared.
    world->deleteAllObjects();
    setObjectWorld(nullptr);
    setObjectDrawEngine(nullptr);
    setTypeSpriteListLookup(nullptr);
    lists().clear();
    g_itemDb.clear();
    gapiSetReportSink(nullptr);
}
void BM_DrawPassOfUnits(benchmark::State& state)
{
    drawPass(state, 0);
}
BENCHMARK(BM_DrawPassOfUnits)->Unit(benchmark::kMillisecond);

void BM_DrawPassOfUnitsAndEffects(benchmark::State& state)
{
    drawPass(state, kEffects);
}
BENCHMARK(BM_DrawPassOfUnitsAndEffects)->Unit(benchmark::kMillisecond);

}  // namespace
