// End to end on the dedicated server's path: the sample level's two Har squads, sent through the
// gap in the ridge from both sides, meet in the narrow pass; units that would hit another give way
// there and slow down, both squads get through, and two runs give the same records.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "map/level/levelcalls.h"
#include "objects/motion/collision.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1500;
constexpr int32_t kHashEvery = 100;
// The pass: the gap between the ridge's parts, x 640 to 703, y 896 to 1087.
constexpr float kPassWest = 600.0f;
constexpr float kPassEast = 744.0f;

// The eastern squad sets off at once; the western one, much nearer the pass, later, so that the
// two meet in it. Each leader's target lies beyond the pass; members keep their offsets.
struct SquadOrder {
    int32_t opsId;
    int16_t tx, ty;
};
const SquadOrder kOrders[] = {{14, 300, 1000}, {4, 1100, 990}};
constexpr int32_t kWestStart = 380;

struct PassRun {
    std::vector<std::string> failures;
    int32_t yieldTicks = 0;       // unit ticks spent giving way (avoidance limit in force, slowed)
    float slowest = 1e9f;         // the lowest wanted speed of a yielding unit
    float closest = 1e9f;         // the nearest two Hars of different squads came
    int32_t inPassTogether = 0;   // ticks with Hars of both squads in the pass
    int32_t arrived = 0;          // Hars beyond the pass on their side at the end
    std::vector<uint64_t> hashes;
};

class SamplePassTest : public test::SampleServerTest {
protected:
    static std::vector<_OBJECT*> squadHars(CObjectWorld& world, int32_t opsId)
    {
        std::vector<_OBJECT*> out;
        forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
            if (unit->sOpsId == opsId && unit->sGroup == kHar)
                out.push_back(unit);
            return 0;
        });
        return out;
    }

    static void send(const SquadOrder& order, const std::vector<_OBJECT*>& hars, const _OBJECT& leader)
    {
        const float lx = leader.fSubX, ly = leader.fSubY;
        for (_OBJECT* unit : hars)
            do_obj_setMoveTarget(*unit, int32_t(order.tx + (unit->fSubX - lx)), 0,
                                 int32_t(order.ty + (unit->fSubY - ly)), 0, nullptr, nullptr);
    }

    PassRun run()
    {
        PassRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        std::vector<_OBJECT*> squads[2];
        const _OBJECT* leaders[2] = {};
        for (int32_t i = 0; i < 2; ++i) {
            leaders[i] = findObjectByOpsId(kOrders[i].opsId);
            squads[i] = squadHars(world, kOrders[i].opsId);
            if (!leaders[i] || squads[i].size() != 3)
                r.failures.push_back("squad " + std::to_string(kOrders[i].opsId) + " missing");
        }
        if (!r.failures.empty()) {
            sample.end();
            return r;
        }
        send(kOrders[0], squads[0], *leaders[0]);
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            if (tick == kWestStart)
                send(kOrders[1], squads[1], *leaders[1]);
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            bool inPass[2] = {};
            for (int32_t i = 0; i < 2; ++i) {
                for (const _OBJECT* har : squads[i]) {
                    inPass[i] = inPass[i] || (har->fSubX >= kPassWest && har->fSubX <= kPassEast);
                    if ((har->lObjAttribs3 & kAttr3LimitB) && har->fWantedSpeed < float(har->sSinkLimit)) {
                        ++r.yieldTicks;
                        r.slowest = std::min(r.slowest, har->fWantedSpeed);
                    }
                }
            }
            r.inPassTogether += inPass[0] && inPass[1];
            for (const _OBJECT* east : squads[0])
                for (const _OBJECT* west : squads[1]) {
                    r.closest = std::min(r.closest, std::hypot(east->fSubX - west->fSubX, east->fSubY - west->fSubY));
                }
            if (tick % kHashEvery == 0)
                r.hashes.push_back(worldHash(world));
        }
        for (const _OBJECT* har : squads[0])
            r.arrived += har->fSubX < kPassWest;
        for (const _OBJECT* har : squads[1])
            r.arrived += har->fSubX > kPassEast;
        sample.end();
        return r;
    }
};

TEST_F(SamplePassTest, SquadsMeetingInThePassGiveWayAndTwoRunsAgree)
{
    const PassRun first = run();
    ASSERT_EQ(first.failures, std::vector<std::string>{});
    std::printf("pass: together %d ticks, yielding %d unit ticks, slowest %.1f, closest %.1f, arrived %d\n",
                first.inPassTogether, first.yieldTicks, double(first.slowest), double(first.closest), first.arrived);
    EXPECT_GT(first.inPassTogether, 0) << "the squads meet in the pass";
    EXPECT_GT(first.yieldTicks, 0) << "some unit gives way";
    EXPECT_LT(first.slowest, 45.0f) << "and slows below the Hars' 45";
    EXPECT_EQ(first.arrived, 6) << "both squads get through";

    const PassRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.yieldTicks, second.yieldTicks);
}

// Two squads driving head-on at each other across open ground east of the ridge, each Har on the
// lane of one of the other squad's: units coming straight at each other turn aside and pass, so no
// two Hars of the two squads drive through each other.
TEST_F(SamplePassTest, SquadsMeetingHeadOnTurnAsideAndPass)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    test::StartAsDedicatedServer();
    ASSERT_EQ(g_gameState, 30);
    std::vector<_OBJECT*> squads[2] = {squadHars(world, 4), squadHars(world, 14)};
    ASSERT_EQ(squads[0].size(), 3u);
    ASSERT_EQ(squads[1].size(), 3u);
    const float lanes[3] = {940.0f, 1000.0f, 1060.0f};
    const float starts[2] = {950.0f, 1450.0f};
    for (int32_t i = 0; i < 2; ++i) {
        for (size_t m = 0; m < 3; ++m) {
            _OBJECT& har = *squads[i][m];
            do_obj_setPos(har, starts[i], lanes[m]);
            do_obj_setMoveTarget(har, int32_t(starts[1 - i]), 0, int32_t(lanes[m]), 0, nullptr, nullptr);
        }
    }
    float closest = 1e9f;
    int32_t passed = 0;
    for (int32_t tick = 1; tick <= 600; ++tick) {
        test::AdvanceGameFrame(kTick);
        for (const _OBJECT* east : squads[0])
            for (const _OBJECT* west : squads[1])
                closest = std::min(closest, std::hypot(east->fSubX - west->fSubX, east->fSubY - west->fSubY));
    }
    for (const _OBJECT* har : squads[0])
        passed += har->fSubX > 1300.0f;
    for (const _OBJECT* har : squads[1])
        passed += har->fSubX < 1100.0f;
    sample.end();
    std::printf("head-on: closest %.1f, passed %d\n", double(closest), passed);
    // Two Hars touch at 28 (their collision radii of 14).
    EXPECT_GE(closest, 20.0f) << "no two Hars of the squads drive through each other";
    EXPECT_EQ(passed, 6) << "both squads get past each other";
}

}  // namespace
}  // namespace zq
