// A build order on the sample level, headless on the dedicated server's path: the path check of a
// builder's order answers on the same call, so the first order at a place where the building fits
// makes its site, though the builder and its neighbours stand at the check's start.
#include "app/tests/sampleservertest.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/orders/movementplanning.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int16_t kTypeBarrack = 16;
constexpr uint32_t kBuildProbeOptions = 0x100;  // a building order's path check: objects count

class BuildOrderProbeTest : public test::SampleServerTest {};

TEST_F(BuildOrderProbeTest, TheFirstBuildOrderWhereTheBuildingFitsMakesItsSite)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    test::StartAsDedicatedServer();
    ASSERT_EQ(g_gameState, 30);
    test::AdvanceGameFrame(kTick);
    _OBJECT* builder = findObjectByOpsId(12);  // party 2's first build bot, beside its base
    ASSERT_NE(builder, nullptr);
    const std::string name = complexNameOfType(kTypeBarrack);
    // The places near party 2's base where a barrack fits, as its computer player tries them; the
    // first one must take the order (what the run prints is captured until its end).
    int32_t tried = 0;
    size_t pathPoints = 0;
    bool made = false;
    int16_t siteParty = -1;
    for (int32_t y = 1280; y >= 640 && tried == 0; y -= 128) {
        for (int32_t x = 1792; x >= 1280 && tried == 0; x -= 128) {
            if (!CGroupCmdUtils::complexFits(kTypeBarrack, name.c_str(), "01", x, y))
                continue;
            ++tried;
            pathPoints = planProbePath(*builder, int32_t(builder->fSubX), int32_t(builder->fSubY), x, y,
                                       kBuildProbeOptions)
                             .size();
            if (const _OBJECT* site = CGroupCmdUtils::addBuildBuilding(builder, 0, kTypeBarrack, x, y, false)) {
                made = true;
                siteParty = site->sParty;
            }
        }
    }
    sample.end();
    EXPECT_EQ(tried, 1) << "a barrack fits near the base";
    EXPECT_GE(pathPoints, 2u) << "the path check answers on the first call";
    EXPECT_TRUE(made) << "the order makes its site";
    EXPECT_EQ(siteParty, 2);
}

}  // namespace
