// The object tick over a full pool: 8192 live objects on a 4096 x 4096 map with fog maps for the
// eight player parties, half of the objects in the every-tick list. Figures per tick for the fog
// ring, the list runs (handler: a step and the GPE ageing), the sweep and the end-of-tick sorts;
// compare with the 4 ms tick budget.

#include <benchmark/benchmark.h>

#include "behaviour/party.h"
#include "objects/gpetable.h"
#include "objects/objectcreation.h"
#include "objects/objectprocessing.h"
#include "objects/objectptrcallbacks.h"
#include "objects/objectworld.h"
#include "zqgen_lib/gametime.h"
#include "zqgen_lib/handlertable.h"
#include "zqgen_lib/idbhelpers.h"
#include "zqgen_lib/itemdbwriter.h"
#include "zqgen_lib/random.h"

#include <algorithm>

namespace {

using namespace zq;

constexpr int32_t kMapSize = 4096;
constexpr int32_t kTickMs = 40;

void step(_OBJECT* object)
{
    object->fSubX = std::clamp(object->fSubX + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    object->fSubY = std::clamp(object->fSubY + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    gpeAgeTables(object);
}

// Row 1: a unit type (class 3) with a sight radius of 384 (column 22).
void loadTypes()
{
    CItemDbWriter writer;
    writer.propertyNames.assign(100, "");
    const int16_t empty = writer.addClass({});
    writer.addItem("NOTHING", empty, {});
    const int16_t unit = writer.addClass({22, 98});
    writer.addItem("UNIT", unit, {CIdbWriterCell::makeLong(384), CIdbWriterCell::makeLong(3)});
    const std::vector<uint8_t> bytes = writer.build();
    g_itemDb.readBytes(bytes.data(), bytes.size());
}

CObjectWorld& tickWorld()
{
    static CObjectWorld* world = [] {
        loadTypes();
        static CRandom random(1);
        setRandom(&random);
        auto* w = new CObjectWorld();
        setObjectWorld(w);
        w->createSectorGrids(kMapSize, kMapSize);
        createFowMaps(kMapSize, kMapSize);
        for (int32_t party = 1; party <= 8; ++party)
            enableParty(party, true);
        const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &step, "step"));
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            _OBJECT* object = w->allocObject(int16_t(1 + i % 8), 1, 0, 0, process, 0, &w->mainUsed, &w->mainFree);
            object->fSubX = float(zq::rand() % kMapSize);
            object->fSubY = float(zq::rand() % kMapSize);
            object->fGpeSpeedFactor = 1.0f;
            if (i % 4 == 0)
                gpeAdd(object, kGpeKeepProcessing, 1000000, 0, 0);
            if (i % 2) {
                removeFromObjectPtrs(&w->cvpList, object);
                addToObjectPtrs(object, &w->ncvpList);
            }
        }
        return w;
    }();
    return *world;
}

void BM_FogRing(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        updateFogRing(world, &world.partyList);
    }
}
BENCHMARK(BM_FogRing)->Unit(benchmark::kMillisecond);

void BM_ListRuns(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    int32_t tick = 0;
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        ++tick;
        processObjectList(world, &world.cvpList, 0, 1);
        processObjectList(world, &world.ncvpList, uint32_t(tick % 32), 32);
    }
}
BENCHMARK(BM_ListRuns)->Unit(benchmark::kMillisecond);

void BM_SweepAndSorts(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    for (auto _ : state) {
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
        sortDrawListByDepth(&world.drawList);
        sortObjectPtrs(&world.pool2Used, depthSortKey);
    }
}
BENCHMARK(BM_SweepAndSorts)->Unit(benchmark::kMillisecond);

void BM_FullTick(benchmark::State& state)
{
    CObjectWorld& world = tickWorld();
    int32_t tick = 0;
    for (auto _ : state) {
        advanceGameTime(kTickMs);
        updateFogRing(world, &world.partyList);
        ++tick;
        processObjectList(world, &world.cvpList, 0, 1);
        processObjectList(world, &world.ncvpList, uint32_t(tick % 32), 32);
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
        sortDrawListByDepth(&world.drawList);
        sortObjectPtrs(&world.pool2Used, depthSortKey);
        if (tick % 3 == 0) {
            for (int32_t party = 1; party <= 8; ++party)
                fowStepDisplayCells(partyFowMap(party), tick % 15 == 0);
        }
    }
}
BENCHMARK(BM_FullTick)->Unit(benchmark::kMillisecond);

}  // namespace
