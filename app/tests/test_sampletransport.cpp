// The first race's transporter on the sample level, run as the dedicated server runs it: party 1's
// Har squad enters the transporter, which drives east along the road with it and unloads it there;
// the squad stands at the unloading place, outside, and two runs end alike.
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kMostTicks = 3000;  // two minutes of game time for each stage
constexpr int32_t kCarried = 0;       // the transporter's collection of carried units
constexpr int16_t kHar = 2;
constexpr int32_t kUnloadX = 1000;
constexpr int32_t kUnloadY = 968;

struct TransportRun {
    int32_t mostCarried = 0;
    int32_t carriedAtTheEnd = -1;
    int32_t loadTicks = -1;    // until the whole squad is in
    int32_t unloadTicks = -1;  // from the drive order until the transporter is empty
    std::vector<float> distancesAfter;  // each Har from the unloading place
    int32_t onTheMapAfter = 0;          // Hars out of the transporter, on the map
    uint64_t hash = 0;
};

class SampleTransportTest : public test::SampleServerTest {
protected:
    TransportRun run()
    {
        TransportRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        // The placed units settle first (a transporter takes nobody while it starts up).
        for (int32_t tick = 0; tick < 50; ++tick)
            test::AdvanceGameFrame(kTick);
        _OBJECT* transporter = findObjectByOpsId(7);
        _OBJECT* squad = findObjectByOpsId(4);
        std::vector<_OBJECT*> hars;
        forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && o->sGroup == kHar && o->sParty == 1)
                hars.push_back(o);
            return 0;
        });
        if (!transporter || !squad || hars.size() != 3) {
            sample.end();
            return r;
        }
        CGroupCmdUtils::addEnterTransporter(squad, transporter, 0);
        for (int32_t tick = 0; tick < kMostTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            const int32_t carried = do_obj_getColCount(transporter, kCarried);
            r.mostCarried = std::max(r.mostCarried, carried);
            if (carried == 3) {
                r.loadTicks = tick;
                break;
            }
        }
        CGroupCmdUtils::newDestination(transporter, 0, kUnloadX, kUnloadY, 8);
        CGroupCmdUtils::addUnitsUnload(transporter);
        bool left = false;
        for (int32_t tick = 0; r.loadTicks >= 0 && tick < kMostTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            const int32_t carried = do_obj_getColCount(transporter, kCarried);
            left = left || carried < 3;
            if (left && carried == 0) {
                r.unloadTicks = tick;
                break;
            }
        }
        // The last one out takes a few steps to its place.
        for (int32_t tick = 0; tick < 50; ++tick)
            test::AdvanceGameFrame(kTick);
        r.carriedAtTheEnd = do_obj_getColCount(transporter, kCarried);
        for (const _OBJECT* har : hars)
            r.onTheMapAfter += (har->lObjAttribs3 & kAttr3Inactive) ? 0 : 1;
        for (const _OBJECT* har : hars)
            r.distancesAfter.push_back(std::hypot(objectMapX(*har) - float(kUnloadX), objectMapY(*har) - float(kUnloadY)));
        r.hash = worldHash(world);
        sample.end();
        return r;
    }
};

TEST_F(SampleTransportTest, TheHarSquadRidesTheTransporterEastAndIsUnloadedThereAlikeTwice)
{
    const TransportRun first = run();
    EXPECT_EQ(first.mostCarried, 3) << "the whole squad gets in";
    EXPECT_GE(first.loadTicks, 0) << "loaded within two minutes";
    EXPECT_GE(first.unloadTicks, 0) << "unloaded within two minutes of the drive order";
    EXPECT_EQ(first.carriedAtTheEnd, 0);
    EXPECT_EQ(first.onTheMapAfter, 3);
    ASSERT_EQ(first.distancesAfter.size(), 3u);
    for (float d : first.distancesAfter)
        EXPECT_LT(d, 256.0f) << "each Har stands near the unloading place, 600 units east of where it got in";
    const TransportRun second = run();
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.loadTicks, second.loadTicks);
    EXPECT_EQ(first.unloadTicks, second.unloadTicks);
}

}  // namespace
