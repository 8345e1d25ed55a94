// Firing the host's per-tick event on 8192 objects (a five-line list with a parameter cell) and
// advancing three animation counters of each, bare or through the object's animation state.
// Compare per-object figures with the 4 ms tick budget of 8192 live objects.

#include <benchmark/benchmark.h>

#include "behaviour/animation/animstates.h"
#include "behaviour/events/eventparams.h"
#include "behaviour/events/eventservice.h"
#include "bench/fixtures/benchtypes.h"
#include "objects/drawing/animcounter.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/gametime.h"

#include <vector>

namespace {

using namespace zq;
using namespace zq::bench;

constexpr int32_t kObjects = 8192;

// Row 1 with a five-line list in column 350: a timer started with a parameter value, a
// conditional state, an empty action and two delayed-free no-ops.
void loadTypes(CItemDb& db)
{
    std::vector<CIdbWriterCell> lines;
    const int32_t values[5][7] = {
        {0, 9, 0, 0, 0, 0, 0}, {0, 1, 360, 0, 0, 1, 0}, {0, 8, 0, 0, 0, 0, 0},
        {0, 3, 361, 0, 0, 40, 1}, {0, 21, 362, 0, 0, 22, 0},
    };
    for (const auto& line : values)
        for (int32_t value : line)
            lines.push_back(cell(value));
    lines[4] = CIdbWriterCell::makeParameterLong(2000, 1.0f, 1.0f);
    // Column 360: an animation state looping channels 0, 1 and 2 (the list's line 2 sets it).
    std::vector<CIdbWriterCell> state;
    for (int32_t channel = 0; channel < 3; ++channel) {
        state.push_back(longs({0, 1, 2, 3, 4, 5, 6, 7}));
        for (int32_t value : {0, 0, 0, channel == 1 ? 1 : 0, 0, 100, channel, 0, 0, 0, 0})
            state.push_back(cell(value));
    }
    BenchTypes().set(1, {{kEventEachTickHost, list(lines)}, {360, list(state)}}).load(&db, -1, 400);
    idbSetSources(db, &do_param_getLong, &do_param_getFloat, &do_param_getObjectCounter);
}

void BM_FireTickEventAndAdvanceCounters(benchmark::State& state)
{
    CItemDb db;
    loadTypes(db);
    CEventService service(db);
    setEventService(&service);
    std::vector<_OBJECT> objects(kObjects);
    for (int32_t i = 0; i < kObjects; ++i) {
        objects[size_t(i)].sObjNr = int16_t(i);
        objects[size_t(i)].sGroup = 1;
        objects[size_t(i)].lLongValue = 500;
        for (int32_t c = 0; c < 3; ++c) {
            objects[size_t(i)].animChannels[c].sMode = kAnimNeverStarted;
            setAnimationRange(objects[size_t(i)].animChannels[c], 0, 7, 100, kAnimLoop);
        }
    }
    for (auto _ : state) {
        for (_OBJECT& object : objects) {
            benchmark::DoNotOptimize(service.fire(&object, kEventEachTickHost, true));
            for (int32_t c = 0; c < 3; ++c)
                stepAnimationCounter(object.animChannels[c], 4);
        }
    }
    setEventService(nullptr);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_object"] = benchmark::Counter(
        double(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireTickEventAndAdvanceCounters)->Unit(benchmark::kMillisecond);

// The same list on the game's database, the three channels advanced through the animation
// state the list sets (frames, offsets and direction recomputed every tick).
void BM_FireTickEventAndAdvanceAnimationStates(benchmark::State& state)
{
    loadTypes(g_itemDb);
    std::vector<_OBJECT> objects(kObjects);
    for (int32_t i = 0; i < kObjects; ++i) {
        objects[size_t(i)].sObjNr = int16_t(i);
        objects[size_t(i)].sGroup = 1;
        objects[size_t(i)].lLongValue = 500;
        for (_ANIMCNT& counter : objects[size_t(i)].animChannels)
            counter.sMode = kAnimNeverStarted;
    }
    setGameTime(0);
    for (auto _ : state) {
        advanceGameTime(4);
        for (_OBJECT& object : objects) {
            benchmark::DoNotOptimize(eventService().fire(&object, kEventEachTickHost, true));
            do_animstate_advance(&object, false);
        }
    }
    g_itemDb.clear();
    setGameTime(0);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_object"] = benchmark::Counter(
        double(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireTickEventAndAdvanceAnimationStates)->Unit(benchmark::kMillisecond);

}  // namespace
