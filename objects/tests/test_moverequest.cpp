// Movement orders: the command words of a whole move, the turning legs, the edge offset and the
// move-target front with its time lowering, stop and unchanged destination.
#include "behaviour/party/party.h"
#include "map/level/currentlevel.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objecttestworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;

namespace {

// Queues movement orders for one unit and reads back what lands in the route server: the command
// words in order, their operands and their times. queueMoveRequest writes to the server it is
// given, while do_obj_moveTo and do_obj_setMoveTarget use the global routeServer(), which the
// fixture empties after each test. The unit begins at the origin facing east. Turning legs come
// from column 15 of the loaded type table, so tests that do not want them load a table without it.
constexpr int16_t kUnitType = 1;
constexpr int16_t kEast = 8;

class MoveRequestTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        // Turning legs of 10 standing, 20 moving (column 15); simplification 3 (column 372).
        test::TypeTable().setFloats(kUnitType, 15, {10.0f, 20.0f}).set(kUnitType, 372, {3}).load();
        unit = world().allocObject(1, kUnitType, 0, 0, 0, 0, &world().mainUsed, &world().mainFree);
        ASSERT_NE(unit, nullptr);
        unit->fSubX = 0.0f;
        unit->fSubY = 0.0f;
        unit->fGpeSpeedFactor = 1.0f;
        unit->sDriveDirection = kEast;
    }
    void TearDown() override
    {
        routeServer().clear();
        g_parties[1].bControlled = 0;
        ObjectWorldTest::TearDown();
    }

    // Whole words are compared, low bits included, so 0x2800 and 0x2838 count as different.
    static std::vector<uint16_t> words(const CRouteServer& s)
    {
        std::vector<uint16_t> w;
        for (const _ROUTESTEP& step : s.queue())
            w.push_back(step.command);
        return w;
    }
    // Matches the full word and copies the steps in queue order. Callers index with at(), which
    // throws when a step is absent instead of reading past the end.
    static std::vector<_ROUTESTEP> stepsOf(const CRouteServer& s, uint16_t command)
    {
        std::vector<_ROUTESTEP> found;
        for (const _ROUTESTEP& step : s.queue())
            if (step.command == command)
                found.push_back(step);
        return found;
    }

    CRouteServer server;
    _OBJECT* unit = nullptr;
};

TEST_F(MoveRequestTest, CommandWordsOfWholeMoves)
{
    test::TypeTable().set(kUnitType, 372, {3}).load();  // no turning legs
    // The plain list is the base for the others. The second case puts 0x6800 and 0x7800 after the
    // first word, adds 0x9800 for the via point after 0x2000, turns 0x2800 and 0x3800 into 0x2dc0
    // and 0x3dc0 and has 0xa800 in place of 0x5000. The third changes only 0x2800 and 0x3800, to
    // 0x2838 and 0x3838.
    const struct Case {
        const char* name;
        uint32_t flags;
        std::vector<uint16_t> words;
    } cases[] = {
        {"plain",
         0,
         {0x9000, 0x8000, 0x8800, 0x7000, 0x1000, 0x4800, 0xa000, 0x9000, 0x2000, 0x2800, 0x0800, 0x3000, 0x3800,
          0x4004, 0x4800, 0x5000, 0x5802, 0x0800}},
        {"stop first, via point, filters, no smoothing, toward the edge",
         kMoveWaitAndClear | kMoveSecondaryDest | kMoveKeepSquad | kMoveNoBand | kMoveNoSmoothing | kMoveUnitGoalStep |
             kMoveNoObjects | 0x10000000u,
         {0x9000, 0x6800, 0x7800, 0x8000, 0x8800, 0x7000, 0x1000, 0x4800, 0xa000, 0x9000, 0x2000, 0x9800, 0x2dc0,
          0x0800, 0x3000, 0x3dc0, 0x4004, 0x4800, 0xa800, 0x5802, 0x0800}},
        {"airborne planning of the type with terrain bits",
         kMoveDirectAtTarget | kMoveDirectAtStart,
         {0x9000, 0x8000, 0x8800, 0x7000, 0x1000, 0x4800, 0xa000, 0x9000, 0x2000, 0x2838, 0x0800, 0x3000, 0x3838,
          0x4004, 0x4800, 0x5000, 0x5802, 0x0800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flags & kMoveDirectAtTarget)
            test::TypeTable().set(kUnitType, 372, {3}).set(kUnitType, 194, {1}).load();
        server.clear();
        MoveRequest r;
        r.targetX = 500;
        r.targetY = 600;
        r.options = c.flags;
        r.value = 4;
        r.viaX = 7;
        r.viaY = 9;
        r.levelWidth = 4096;
        r.levelHeight = 8192;
        queueMoveRequest(server, *unit, r);
        EXPECT_EQ(words(server), c.words);
        EXPECT_EQ(stepsOf(server, 0x7000).at(0).first(), 4);
        EXPECT_EQ(stepsOf(server, 0x2000).at(0).second(), 600);
        // The word occurs twice; the second one carries the 3 from column 372.
        EXPECT_EQ(stepsOf(server, 0x4800).at(1).first(), 3);
        if (c.flags & kMoveSecondaryDest) {
            EXPECT_EQ(stepsOf(server, 0x9800).at(0).second(), 9);
        }
        if (c.flags & kMoveUnitGoalStep) {
            EXPECT_EQ(stepsOf(server, 0x3dc0).at(0).first(), 1);
        }
    }
}

TEST_F(MoveRequestTest, FacingTheTargetGivesOneStraightLeg)
{
    MoveRequest r;
    r.targetX = 1000;
    r.targetY = 0;
    queueMoveRequest(server, *unit, r);
    const std::vector<_ROUTESTEP> legs = stepsOf(server, RA_CMD_IP_SETDESTINATION_OFFSET);
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0].first(), 14);  // √2 × 10 east
    EXPECT_EQ(legs[0].second(), 0);
    EXPECT_EQ(stepsOf(server, 0x2801).size(), 1u);

    // Moving: column 15 value 1.
    server.clear();
    // A speed above 0 selects the 20 of the two lengths: √2 × 20 = 28.28 gives 28.
    unit->fSpeed = 5.0f;
    queueMoveRequest(server, *unit, r);
    EXPECT_EQ(stepsOf(server, RA_CMD_IP_SETDESTINATION_OFFSET).at(0).first(), 28);
}

// West lies 16 steps from east, the same either way round. The legs turn by 8 steps, from 8 down
// to 0. The first ends at (14, 0); adding (-14, 14) puts the second end at (0, 14), so both ends
// are 14 away from the unit.
TEST_F(MoveRequestTest, TargetBehindTurnsTheLegsEightStepsTheDecreasingWay)
{
    MoveRequest r;
    r.targetX = -1000;
    r.targetY = 0;
    queueMoveRequest(server, *unit, r);
    const std::vector<_ROUTESTEP> legs = stepsOf(server, RA_CMD_IP_SETDESTINATION_OFFSET);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0].first(), 14);  // east
    EXPECT_EQ(legs[0].second(), 0);
    EXPECT_EQ(legs[1].first(), -14);  // then direction 0 (+y), offset from the first leg's end
    EXPECT_EQ(legs[1].second(), 14);
}

TEST_F(MoveRequestTest, AtMostThreeLegs)
{
    // Legs of 1000 far overshoot a target 10 away, and their number stops at three, where the
    // shorter ones above needed two.
    test::TypeTable().setFloats(kUnitType, 15, {1000.0f}).load();
    MoveRequest r;
    r.targetX = -10;
    r.targetY = 0;
    queueMoveRequest(server, *unit, r);
    EXPECT_EQ(stepsOf(server, RA_CMD_IP_SETDESTINATION_OFFSET).size(), 3u);
}

TEST_F(MoveRequestTest, LeavingTheMapOffsetsTowardTheNearerEdge)
{
    test::TypeTable().set(kUnitType, 372, {3}).load();
    // The map is 4096 by 8192 and each target is closest to a different edge: (100, 5000) is 100
    // from x = 0 and gets -1024 in x, (2000, 8000) is 192 from y = 8192 and gets +1024 in y. The
    // other axis stays 0.
    const struct {
        int32_t x, y;
        int16_t dx, dy;
    } cases[] = {{100, 5000, -1024, 0}, {4000, 5000, 1024, 0}, {2000, 100, 0, -1024}, {2000, 8000, 0, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 10000 + c.y);
        server.clear();
        MoveRequest r;
        r.targetX = c.x;
        r.targetY = c.y;
        r.options = 0x80000000u;
        r.levelWidth = 4096;
        r.levelHeight = 8192;
        queueMoveRequest(server, *unit, r);
        const _ROUTESTEP offset = stepsOf(server, RA_CMD_IP_APPENDNP).at(0);
        EXPECT_EQ(offset.first(), c.dx);
        EXPECT_EQ(offset.second(), c.dy);
    }
}

TEST_F(MoveRequestTest, MoveToTakesTheMapSizeFromTheLevelsAttributeGrid)
{
    test::TypeTable().set(kUnitType, 372, {3}).load();
    CMemRectBuffer grid;
    // One cell covers 16 units, so 256 x 512 cells stand for a map of 4096 x 8192.
    grid.create32(4096 / 16, 8192 / 16);
    setCurrentAttributeGrid(&grid);
    EXPECT_TRUE(do_obj_moveTo(*unit, 0, 100, 5000, 0, 0x10000000u, nullptr, nullptr));
    // The grid is local, so the global must let go of it before the test returns.
    setCurrentAttributeGrid(nullptr);
    const std::vector<_ROUTESTEP> steps = routeServer().queue();
    const auto offset = std::find_if(steps.begin(), steps.end(),
                                     [](const _ROUTESTEP& s) { return s.kind() == RA_CMD_IP_APPENDNP; });
    ASSERT_NE(offset, steps.end());
    EXPECT_EQ(offset->first(), -1024);  // the route ends at (-924, 5000)
    EXPECT_EQ(offset->second(), 0);
}

TEST_F(MoveRequestTest, MoveTargetLowersTheTimeAndSkipsAnUnchangedDestination)
{
    test::TypeTable().set(kUnitType, 372, {3}).load();
    const struct {
        const char* name;
        bool controlled;
        uint32_t flags;
        int16_t routeMode;
        int32_t time;
    } cases[] = {
        {"player party", true, 0, 0, 80000},
        {"other party", false, 0, 0, 60000},
        {"flag bit 10 keeps the time", false, kMoveKeepTime, 0, 100000},
        {"route mode 2 keeps the time", true, 0, 2, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routeServer().clear();
        // Moves the remembered destination away from 300; otherwise each case after the first
        // would be skipped as unchanged.
        unit->sPathDestX = 0;
        g_parties[1].bControlled = c.controlled ? 1 : 0;
        unit->sRouteMode = c.routeMode;
        // The time stands between the two coordinates: x 300, time 100000, y 400.
        EXPECT_TRUE(do_obj_setMoveTarget(*unit, 300, 100000, 400, c.flags, nullptr, nullptr));
        ASSERT_GT(routeServer().queueLength(), 0);
        EXPECT_EQ(routeServer().queue().at(0).time, c.time);
        EXPECT_EQ(unit->sMoveTargetX, 300);
        EXPECT_EQ(unit->sPathDestY, 400);
    }
    // The last case left 300, 400 as the destination, so the same order again reports success and
    // adds nothing.
    const int32_t queued = routeServer().queueLength();
    EXPECT_TRUE(do_obj_setMoveTarget(*unit, 300, 100000, 400, 0, nullptr, nullptr));
    EXPECT_EQ(routeServer().queueLength(), queued);

    // Stop first: the wanted speed drops, raising waits for the path, older requests go.
    unit->sRouteMode = 0;
    g_parties[1].bControlled = 0;
    unit->fWantedSpeed = 12.0f;
    EXPECT_TRUE(do_obj_setMoveTarget(*unit, 310, 100000, 400, kMoveWaitAndClear, nullptr, nullptr));
    EXPECT_EQ(unit->fWantedSpeed, 0.0f);
    EXPECT_TRUE(unit->lObjAttribs3 & kAttr3AwaitingPath);
    // The 60000 at the front also shows that the old queue is gone, whose first entry had 100000.
    EXPECT_EQ(routeServer().queue().at(0).time, 60000);
    EXPECT_EQ(routeServer().queue().at(1).command, RA_CMD_WAITFORSPEED0);
}

}  // namespace
