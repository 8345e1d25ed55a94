// Build bots of the sample level sent to a barrack site from the west and from the south-west
// (where they come to the site's edge about 704,1135), run on the dedicated server's path: each
// reaches its place beside the site and works on it, whichever side it comes from.
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/motion/pathfollowing.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1500;  // a minute of game time
constexpr int16_t kTypeBarrack = 16;

class SampleBuildApproachTest : public test::SampleServerTest {};

TEST_F(SampleBuildApproachTest, ABuildBotReachesItsSiteFromEverySide)
{
    const struct Case {
        const char* name;
        int32_t botX, botY;  // where the bot stands when ordered; the site is asked at 768,1024
    } cases[] = {
        {"west", 352, 1056},
        {"south-west, along the site's edge", 510, 1200},
        {"far south-west", 450, 1400},
        {"south", 750, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        ASSERT_EQ(g_gameState, 30);
        test::AdvanceGameFrame(kTick);
        _OBJECT* builder = findObjectByOpsId(3);
        ASSERT_NE(builder, nullptr);
        do_obj_setPos(*builder, float(c.botX), float(c.botY));
        _OBJECT* site = CGroupCmdUtils::addBuildBuilding(builder, 0, kTypeBarrack, 768, 1024, true);
        EXPECT_NE(site, nullptr);
        _REFOBJ ref{};
        setRefFromObject(ref, site);
        int32_t work = 0;
        for (int32_t tick = 0; tick < kTicks && work == 0; ++tick) {
            test::AdvanceGameFrame(kTick);
            if (const _OBJECT* s = getRefObjectLive(ref))
                work = std::max<int32_t>(work, s->lBuildPointsReceived);
        }
        sample.end();
        EXPECT_GT(work, 0) << "the build bot works on its site";
    }
}

}  // namespace
