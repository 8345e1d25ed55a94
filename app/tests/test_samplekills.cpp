// End to end on the dedicated server's path: a transporter of the sample game, loaded with two units,
// is destroyed and takes them with it, and two runs agree.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/referencevectors.h"
#include "map/level/levelcalls.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kTransporter = 4;
constexpr int16_t kHar = 2;
constexpr int32_t kTick = 40;

struct KillRun {
    std::vector<std::string> failures;
    bool transporterDead = false;
    int32_t passengersDead = 0;
    int32_t passengersGone = 0;  // swept after their death
    int32_t heldBefore = 0;
    std::vector<uint64_t> hashes;
};

class SampleKillsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        m_state = g_gameState;
    }
    void TearDown() override
    {
        ForgetCurrentMapName();
        ResetCommandLineValues();
        setLevelStartSteps(nullptr);
        setLevelRestartSteps(nullptr);
        g_gameState = m_state;
        test::ReleaseLevelStartResources();
    }

    void frames(int32_t n, CObjectWorld& world, std::vector<uint64_t>& hashes)
    {
        for (int32_t i = 0; i < n; ++i) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }
        uint64_t h = 0;
        forEachObjectPtr(&world.mainUsed, [&h](_OBJECT* o) {
            h = h * 31 + test::recordHash(*o);
            return 0;
        });
        hashes.push_back(h);
    }

    KillRun run()
    {
        KillRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        _OBJECT* transporter = createMainObject(world, 1, kTransporter, 288, 1504);
        if (!transporter) {
            r.failures.push_back("no transporter");
            sample.end();
            return r;
        }
        // Two units board: off the map and into the transporter's vector 0.
        std::vector<_REFOBJ> passengers;
        for (int16_t y : {1450, 1550}) {
            _OBJECT* unit = createMainObject(world, 1, kHar, 360, y);
            do_obj_setOnMap(unit, false, false);
            do_col_add(transporter, 0, unit, true);
            do_obj_addHolder(unit, transporter);
            _REFOBJ ref;
            setRefFromObject(ref, unit);
            passengers.push_back(ref);
        }
        r.heldBefore = do_obj_getColCount(transporter, 0);
        frames(10, world, r.hashes);

        // The transporter loses all its energy and is destroyed.
        do_obj_addEnergy(transporter, -100000);
        do_obj_checkDestroyed(transporter);
        r.transporterDead = transporter->bDestroyed != 0;
        for (const _REFOBJ& ref : passengers) {
            const _OBJECT* unit = getRefObject(ref);
            r.passengersDead += unit && unit->bDestroyed ? 1 : 0;
        }
        frames(10, world, r.hashes);
        for (const _REFOBJ& ref : passengers)
            r.passengersGone += getRefObject(ref) ? 0 : 1;

        frames(10, world, r.hashes);
        sample.end();
        return r;
    }

    test::GameFolder m_folder{true};
    int16_t m_state = 0;
};

TEST_F(SampleKillsTest, ALoadedTransporterDiesWithItsPassengersAlikeTwice)
{
    const KillRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.heldBefore, 2);
    EXPECT_TRUE(first.transporterDead);
    EXPECT_EQ(first.passengersDead, 2);
    EXPECT_EQ(first.passengersGone, 2);

    const KillRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
