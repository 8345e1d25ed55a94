// The objects of no party on the sample level, run as the dedicated server runs it: the green field
// south of the road, 100 energy taken from it, regrows each second; of the three pods in the south,
// one shot down sets the two beside it burning and they burn down by themselves; the snare starts
// its catching round and, with no building in reach, holds nothing. Two runs end alike.
#include "app/scripts/gamescripts.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/combat/damage.h"
#include "behaviour/economy/extractor.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kFieldId = 22;        // the field of the type's energy
const int32_t kPodIds[] = {23, 24, 25};  // the first shot down
constexpr int32_t kSnareId = 26;
constexpr int16_t kPodThreshold = 150;   // column 348 value 0 of the pod
constexpr int32_t kSnareCycleMs = 5000;

struct PropsRun {
    std::vector<std::string> failures;
    int32_t fieldStart = 0;
    int32_t fieldAfter10s = 0;
    bool shotDown = false;
    std::vector<int32_t> burningAfterBlast;  // the other pods' energy right after the blast
    std::vector<int32_t> burningLater;       // and 10 s later
    int32_t snareCycle = 0;                  // its repeating timer's period once started
    int16_t snareHolds = -1;                 // its counter of caught buildings
    std::vector<uint64_t> hashes;
};

class SamplePropsTest : public test::SampleServerTest {
protected:
    void advance(CObjectWorld& world, int32_t ms, PropsRun& r)
    {
        for (int32_t t = 0; t < ms; t += kTick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (++m_frames % 50 == 0)
                r.hashes.push_back(worldHash(world));
        }
    }

    PropsRun run()
    {
        PropsRun r;
        m_frames = 0;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        _OBJECT* field = findObjectByOpsId(kFieldId);
        std::vector<_OBJECT*> pods;
        for (int32_t id : kPodIds)
            if (_OBJECT* pod = findObjectByOpsId(id))
                pods.push_back(pod);
        _OBJECT* snare = findObjectByOpsId(kSnareId);
        if (g_gameState != 30 || !field || pods.size() != 3 || !snare) {
            r.failures.push_back("level not started or props missing");
            sample.end();
            return r;
        }
        do_resource_take(*field, 100);
        r.fieldStart = field->sEnergy;
        advance(world, 10000, r);
        r.fieldAfter10s = field->sEnergy;
        r.snareCycle = snare->timers[0].period;
        r.snareHolds = snare->sSpecialCounters[0];

        // The first pod is shot down.
        do_obj_applyDamage(int16_t(pods[0]->sEnergy), nullptr, pods[0], 1.0f);
        do_obj_checkDestroyed(pods[0]);
        advance(world, 2000, r);
        r.shotDown = pods[0]->bDestroyed || pods[0]->bDeleted;
        for (size_t i = 1; i < pods.size(); ++i)
            r.burningAfterBlast.push_back(pods[i]->sEnergy);
        advance(world, 10000, r);
        for (size_t i = 1; i < pods.size(); ++i)
            r.burningLater.push_back(pods[i]->sEnergy);
        sample.end();
        return r;
    }

    int32_t m_frames = 0;
};

TEST_F(SamplePropsTest, TheFieldRegrowsAShotPodSetsItsNeighboursBurningAndTheSnareWatchesAlikeTwice)
{
    const PropsRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.fieldStart, 900);
    // 2 energy a second; a field far from any view is stepped every 32nd frame (1.28 s), so the last
    // second or two may not have been counted yet.
    EXPECT_GE(first.fieldAfter10s, 900 + 2 * 8);
    EXPECT_LE(first.fieldAfter10s, 900 + 2 * 10);
    EXPECT_EQ(first.snareCycle, kSnareCycleMs);
    EXPECT_EQ(first.snareHolds, 0) << "no building in its reach";
    EXPECT_TRUE(first.shotDown);
    ASSERT_EQ(first.burningAfterBlast.size(), 2u);
    ASSERT_EQ(first.burningLater.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(first.burningAfterBlast[i], kPodThreshold) << "the blast sets it burning";
        EXPECT_LT(first.burningLater[i], first.burningAfterBlast[i]) << "and it burns down";
    }

    const PropsRun second = run();
    ASSERT_FALSE(first.hashes.empty());
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_EQ(second.burningLater, first.burningLater);
}

}  // namespace
}  // namespace zq
