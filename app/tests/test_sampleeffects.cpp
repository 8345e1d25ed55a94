// Effects in the sample level's fight: headless (single player, effects drawn on the null device
// each frame) the shots' impacts make effects that age and go, and two runs repeat their hashes;
// a dedicated server makes none.
#include "app/control/appgameshell.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/motion/moverequest.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1000;
constexpr int32_t kHashEvery = 100;

struct SquadOrder {
    int32_t opsId;
    int16_t tx, ty;
};
const SquadOrder kOrders[] = {{4, 1000, 1400}, {14, 1250, 1400}};

struct EffectRun {
    int32_t made = 0;   // effect records seen
    int32_t gone = 0;   // of those, swept by the end
    int32_t mostAlive = 0;
    std::vector<uint64_t> hashes;
};

class SampleEffectsTest : public test::SampleServerTest {
protected:
    void SetUp() override
    {
        InstallAppGameShell();
        SampleServerTest::SetUp();
        gapiSetReportSink([](const std::string&) {});
        m_engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(m_engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        m_engine->setViewportFull();
        setEffectEngine(m_engine.get());
    }
    void TearDown() override
    {
        setEffectEngine(nullptr);
        m_engine.reset();
        gapiSetReportSink(nullptr);
        installGameShell(nullptr);
        SampleServerTest::TearDown();
    }

    EffectRun run(bool dedicated)
    {
        EffectRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        if (dedicated)
            test::StartAsDedicatedServer();
        else
            StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        EXPECT_EQ(gameShell().isDedicatedServer(), dedicated);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        for (const SquadOrder& order : kOrders) {
            const _OBJECT* leader = findObjectByOpsId(order.opsId);
            if (!leader)
                continue;
            const float lx = leader->fSubX, ly = leader->fSubY;
            forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
                if (unit->sOpsId == order.opsId && unit->sGroup == kHar)
                    do_obj_setMoveTarget(*unit, int32_t(order.tx + (unit->fSubX - lx)), 0,
                                         int32_t(order.ty + (unit->fSubY - ly)), 0, nullptr, nullptr);
                return 0;
            });
        }
        std::set<std::pair<int16_t, int32_t>> seen;
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            // The drawing pass of the effects.
            int32_t alive = 0;
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (!isEffectObject(*o) || o->bDeleted)
                    return 0;
                ++alive;
                seen.insert({o->sObjNr, o->lUniqueId});
                const HandlerEntry* entry = handlerTable().find(int32_t(o->hDraw));
                if (auto* draw = entry ? reinterpret_cast<void (*)(_OBJECT*)>(entry->function) : nullptr)
                    draw(o);
                return 0;
            });
            r.mostAlive = std::max(r.mostAlive, alive);
            if (tick % kHashEvery == 0)
                r.hashes.push_back(worldHash(world));
        }
        for (const auto& [number, id] : seen) {
            const _OBJECT* o = world.mainObject(number);
            r.gone += o->lUniqueId != id || o->bDeleted;
        }
        r.made = int32_t(seen.size());
        sample.end();
        return r;
    }

    std::unique_ptr<CGfxEngineBrimel> m_engine;
};

TEST_F(SampleEffectsTest, AHeadlessFightMakesEffectsThatGoAndTwoRunsAgree)
{
    const EffectRun first = run(false);
    EXPECT_GT(first.made, 10);
    // Effects live half a second: most are gone by the end, and never many at once.
    EXPECT_GT(first.gone, first.made * 9 / 10);
    EXPECT_LT(first.mostAlive, first.made);
    const EffectRun second = run(false);
    EXPECT_EQ(first.made, second.made);
    EXPECT_EQ(first.gone, second.gone);
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(SampleEffectsTest, ADedicatedServerMakesNoEffectsAndTwoRunsAgree)
{
    const EffectRun first = run(true);
    EXPECT_EQ(first.made, 0);
    const EffectRun second = run(true);
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
