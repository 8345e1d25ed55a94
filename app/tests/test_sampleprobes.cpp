// End to end on the dedicated server's path: a computer player's probe planted on open ground
// between the two sides gathers the threat of the hostile armed units whose target search meets
// it, once each, and nothing of friendly or far units; two runs agree.
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/probeobjects.h"
#include "map/level/levelcalls.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;  // machine gun: 16 damage per second, range 300, ground only
constexpr int16_t kProbeType = 13;
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 100;

struct ProbeRun {
    std::vector<std::string> failures;
    std::vector<int16_t> registered;  // the object numbers in the probe's vector 0
    int16_t near = -1, friendly = -1, far = -1;
    float threat = 0.0f;
    float received = 0.0f;
    std::vector<uint64_t> hashes;
};

class SampleProbesTest : public test::SampleServerTest {
protected:
    ProbeRun run()
    {
        ProbeRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        // Party 1's probe; party 2's near unit within its gun's range of it, party 2's far unit
        // out of range, party 1's own unit beside it.
        _OBJECT* probe = do_probe_create(1150, 1500, kProbeType, 1, 0);
        _OBJECT* near = createMainObject(world, 2, kHar, 1290, 1400);
        _OBJECT* far = createMainObject(world, 2, kHar, 1290, 1950);
        _OBJECT* friendly = createMainObject(world, 1, kHar, 1000, 1400);
        if (!probe || !near || !far || !friendly) {
            r.failures.push_back("objects not created");
            sample.end();
            return r;
        }
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (tick % 25 == 0) {
                uint64_t h = 0;
                for (const _OBJECT* o : {probe, near, far, friendly})
                    h = h * 31 + test::recordHash(*o);
                r.hashes.push_back(h);
            }
        }
        for (int32_t i = 0; i < do_obj_getColCount(probe, 0); ++i)
            r.registered.push_back(do_col_get(probe, 0, i).sObjNr);
        for (int32_t i = 0; i < kThreatValues; ++i)
            r.threat += probeThreat(*probe, i);
        r.received = do_probe_getDamageReceived(probe, kHar, false);
        r.near = near->sObjNr;
        r.friendly = friendly->sObjNr;
        r.far = far->sObjNr;
        sample.end();
        return r;
    }
};

TEST_F(SampleProbesTest, AProbeBetweenTheSidesGathersTheThreatOfTheHostileUnitsThatMeetItTwiceAlike)
{
    const ProbeRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.registered, std::vector<int16_t>{first.near});
    // The machine gun: 8 damage x 2 shots a second, kind 0, ground only.
    EXPECT_FLOAT_EQ(first.threat, 16.0f);
    EXPECT_GT(first.received, 0.0f);

    const ProbeRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    ASSERT_FALSE(first.hashes.empty());
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.registered.size(), second.registered.size());
}

}  // namespace
}  // namespace zq
