// Path arrays and path following: the wanted-speed setter, array management, measuring along the
// path, aiming, the client's path handlers, cutting, stopping and placing with their messages.
#include "behaviour/developer/devvariables.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objecttestworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Drives one unit along paths and checks its speed, its stored points and the messages sent. A
// path is stored backwards: entry 0 is the destination, sPathIndex counts the points still to
// reach, and the next one is entry sPathIndex - 1. Segment i holds the length between points i + 1
// and i, so points and segments must be shifted together. sPathCount is the room in the arrays and
// may exceed the index. Session flags choose between host and client behaviour and have to be set
// before the path is stored.
constexpr int16_t kUnitType = 1;

class PathFollowingTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Aiming turns a vector into one of 32 directions and needs these tables.
        fillDirectionTables();
        // Deceleration 10 units/s² (column 14), acceleration 10 (column 16 value 1).
        test::TypeTable().setFloats(kUnitType, 14, {10.0f}).setFloats(kUnitType, 16, {0.0f, 10.0f}).load();
        setObjectMessages(&messages);
        // A fixed clock, because the stop message carries the time and its bytes are compared.
        setGameTime(5000);
        unit = world().allocObject(1, kUnitType, 0, 0, 0, 0, &world().mainUsed, &world().mainFree);
        ASSERT_NE(unit, nullptr);
        unit->fSubX = 0.0f;
        unit->fSubY = 0.0f;
        // A neutral factor, so that speeds come out exactly as requested.
        unit->fGpeSpeedFactor = 1.0f;
        unit->sHostObjNr = 3;
    }
    void TearDown() override
    {
        // The path arrays go first, while the unit still exists; the base class then takes the
        // world down.
        freeObjectPath(*unit);
        routeServer().clear();
        // The message object is a member of this fixture, so the global pointer must not outlive
        // it.
        setObjectMessages(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    // The streams only grow, so a test notes the length before a call and gets back just the bytes
    // added since.
    std::vector<uint8_t> written(NetStream stream, int32_t from)
    {
        const NetMsgWriteBuffer& b = layer.buffer(stream);
        return {b.bytes.begin() + from, b.bytes.begin() + b.length};
    }
    int32_t length(NetStream stream) { return layer.buffer(stream).length; }

    // Declaration order matters: the layer is built on the shell and the messages on the layer.
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    CNetMsgObjectMessages messages{layer};
    _OBJECT* unit = nullptr;
};

TEST_F(PathFollowingTest, WantedSpeedSetterKeepsToTheLimitsAndLocks)
{
    const uint32_t a = kAttr3LimitA;
    const uint32_t b = kAttr3LimitB;
    const struct Case {
        const char* name;
        uint32_t attribs;
        float limitA, limitB, before, request;
        bool taken;
        float after;
    } cases[] = {
        {"limit A caps a raise", a, 7, 0, 0, 20, true, 7},
        {"a lower request is taken unchanged", a, 7, 0, 5, 3, true, 3},
        {"both limits: the lower one", a | b, 7, 5, 0, 20, true, 5},
        {"a limit above 10000 is no cap", b, 0, 20000, 0, 20, true, 10000},
        {"no limits: the request", 0, 7, 5, 0, 20, true, 20},
        {"locked: no raise", kAttr3SpeedLocked, 0, 0, 5, 10, false, 5},
        {"locked: no lowering either", kAttr3SpeedLocked, 0, 0, 5, 3, false, 5},
        {"locked: 0 is always taken", kAttr3SpeedLocked, 0, 0, 5, 0, true, 0},
        {"awaiting a path: no raise", kAttr3AwaitingPath, 0, 0, 0, 10, false, 0},
        {"awaiting a path: lowering is fine", kAttr3AwaitingPath, 0, 0, 5, 3, true, 3},
    };
    // A limit counts only while its attribute bit is set: with no bits, the stored 7 and 5 are
    // ignored and 20 is taken. The locks differ as well: a locked speed accepts nothing but 0,
    // while a unit awaiting a path may still slow down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit->lObjAttribs3 = c.attribs;
        unit->fPathSpeedLimit = c.limitA;
        unit->fAvoidSpeedLimit = c.limitB;
        unit->fWantedSpeed = c.before;
        EXPECT_EQ(do_obj_stepSpeed(*unit, c.request), c.taken);
        EXPECT_EQ(unit->fWantedSpeed, c.after);
    }
}

TEST_F(PathFollowingTest, ArraysGrowShrinkAndKeepPointsAndSegmentsParallel)
{
    setObjectPath(*unit, {{0, 0}, {0, 10}, {30, 10}});
    ASSERT_EQ(unit->sPathCount, 3);
    ASSERT_EQ(unit->sPathIndex, 3);
    ASSERT_NE(unit->hPathLengths, 0u);
    // 30 from (30, 10) to (0, 10), then 10 to (0, 0).
    EXPECT_EQ(do_obj_getPathLength(*unit), 40);

    // Points are dropped from the front of the array, the destination's end. The index falls to 2
    // while the room for 3 stays, so the next insertion fits in place.
    do_obj_dropPathPoints(1, *unit);  // the destination goes
    EXPECT_EQ(unit->sPathIndex, 2);
    EXPECT_EQ(pathPointList(*unit)[0].y, 10.0f);
    EXPECT_EQ(pathSegmentList(*unit)[0].length, 30.0f);

    do_obj_insertPathPoints(*unit, 1);  // room in place: the count is 3
    EXPECT_EQ(unit->sPathCount, 3);
    EXPECT_EQ(unit->sPathIndex, 3);
    EXPECT_EQ(pathPointList(*unit)[1].y, 10.0f);
    EXPECT_EQ(pathPointList(*unit)[2].x, 30.0f);

    const uint32_t before = unit->hPathPoints;
    // 3 points and 2 more need room for 5. The old points move to the back of the new arrays, so
    // the next point to reach stays last.
    do_obj_insertPathPoints(*unit, 2);  // beyond the count: new arrays
    EXPECT_NE(unit->hPathPoints, before);
    EXPECT_EQ(unit->sPathCount, 5);
    EXPECT_EQ(unit->sPathIndex, 5);
    EXPECT_EQ(pathPointList(*unit)[4].x, 30.0f);
    EXPECT_EQ(pathSegmentList(*unit)[3].length, 30.0f);  // from (0, 10) to (30, 10)

    do_obj_dropPathPoints(99, *unit);  // at most the index
    EXPECT_EQ(unit->sPathIndex, 0);

    do_obj_clearPath(*unit, false);
    EXPECT_EQ(unit->sPathCount, 0);
    EXPECT_EQ(unit->hPathPoints, 0u);
    EXPECT_EQ(unit->hPathLengths, 0u);
    EXPECT_EQ(do_obj_getPathLength(*unit), 0);
    EXPECT_EQ(do_obj_getPathRemain(*unit), 0.0f);
}

TEST_F(PathFollowingTest, RemainingLengthUsesSegmentsOnTheHostAndWholeUnitsOnAClient)
{
    // The unit is 10 from the next point, (20.5, 10.7). The host adds the stored segments 20.5 and
    // 10.7, 41.2 in all.
    unit->fSubX = 20.5f;
    unit->fSubY = 20.7f;
    setObjectPath(*unit, {{0, 0}, {0, 10.7f}, {20.5f, 10.7f}});
    EXPECT_FLOAT_EQ(do_obj_getPathRemain(*unit), 10.0f + 20.5f + 10.7f);
    freeObjectPath(*unit);

    // Set before the path is stored, since that is when segment records are made or left out. The
    // client measures between points cut to whole units, 20 and 10, and arrives at 40.
    layer.session().client = true;
    setObjectPath(*unit, {{0, 0}, {0, 10.7f}, {20.5f, 10.7f}});
    EXPECT_EQ(unit->hPathLengths, 0u);  // a client keeps no segment records
    EXPECT_FLOAT_EQ(do_obj_getPathRemain(*unit), 10.0f + 20.0f + 10.0f);
    EXPECT_EQ(do_obj_getPathLength(*unit), 0);
}

TEST_F(PathFollowingTest, PointAlongThePath)
{
    EXPECT_EQ(do_obj_getPathPoint(nullptr, 5).x, kNoPathPoint);
    EXPECT_EQ(do_obj_getPathPoint(unit, 5).y, kNoPathPoint);
    // Distances run from the point nearest the unit towards the destination, not from the unit
    // itself.
    setObjectPath(*unit, {{0, 0}, {0, 10}, {30, 10}});
    const struct {
        float along;
        // 35 uses up the 30 to (0, 10) and goes 5 further, to (0, 5). Negative distances stay at
        // the start, and those above 40 at the destination.
        int32_t x, y;
    } cases[] = {{0, 30, 10}, {-4, 30, 10}, {12, 18, 10}, {30, 0, 10}, {35, 0, 5}, {40, 0, 0}, {400, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.along);
        const PathPoint p = do_obj_getPathPoint(unit, c.along);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(PathFollowingTest, AimingAtTheNextPoint)
{
    EXPECT_FALSE(do_obj_popPathPoint(*unit, false));  // no path
    setObjectPath(*unit, {{0, 40.9f}, {30, 0}, {5, 5}});
    // Entry 2 now lies just behind the index, which makes it the point last reached. Passing true
    // puts the unit on it before aiming at entry 1, (30, 0).
    unit->sPathIndex = 2;  // (5, 5) was reached
    EXPECT_TRUE(do_obj_popPathPoint(*unit, true));
    EXPECT_EQ(unit->fSubX, 5.0f);  // placed on the point reached
    EXPECT_EQ(unit->sMapPointX, 30);
    EXPECT_FLOAT_EQ(waypointDirX(*unit), 25.0f / std::hypot(25.0f, 5.0f));
    EXPECT_EQ(unit->sDriveDirectionWanted, CDirection32::vectorToDir32(25, -5));

    // The target is set even when there is no distance left. The false result only says that no
    // direction could be derived.
    unit->sPathIndex = 1;
    unit->fSubX = 0.0f;
    unit->fSubY = 40.0f;  // the next point is truncated to (0, 40): zero distance
    EXPECT_FALSE(do_obj_popPathPoint(*unit, false));
    EXPECT_EQ(unit->sMapPointY, 40);
}

TEST_F(PathFollowingTest, AWaypointOnTheObjectsOwnPositionIsPassed)
{
    // The path runs from the last point to the first; the unit stands at (5.4, 5.6).
    struct Case {
        std::vector<_vector2D> points;
        int16_t index;    // left after the pop
        int16_t aimX;     // the point aimed at
        bool taken;
    };
    // Positions are compared in whole units: the unit at (5.4, 5.6) and a point at (5.9, 5.2) both
    // count as (5, 5), so that point is skipped. The destination is never skipped, and the
    // remaining distance of about 0.72 still gives a direction.
    const Case cases[] = {
        {{{40, 0}, {30, 0}, {5, 5}}, 2, 30, true},                 // the start where the unit stands
        {{{40, 0}, {5.9f, 5.2f}, {5, 5}}, 1, 40, true},            // and the next one in the same unit
        {{{40, 0}, {30, 0}, {20, 0}}, 3, 20, true},                // nothing to pass
        {{{5.5f, 5.5f}, {5, 5}}, 1, 5, true},                      // the destination stays: half a unit left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aimX);
        setObjectPath(*unit, c.points);
        // An index equal to the number of points means that none has been reached yet.
        unit->sPathIndex = int16_t(c.points.size());
        unit->fSubX = 5.4f;
        unit->fSubY = 5.6f;
        EXPECT_EQ(do_obj_popPathPoint(*unit, false), c.taken);
        EXPECT_EQ(unit->sPathIndex, c.index);
        EXPECT_EQ(unit->sMapPointX, c.aimX);
        freeObjectPath(*unit);
    }
}

TEST_F(PathFollowingTest, ClientHandlersOfThePathMessages)
{
    layer.session().client = true;
    do_obj_setNavPoints(*unit, {{100, 0}, {50, 0}});
    EXPECT_EQ(unit->sPathIndex, 2);
    EXPECT_EQ(unit->sMapPointX, 50);
    // Being behind the old points means the front of the array, as the array starts at the
    // destination. The point aimed at is therefore untouched.
    do_obj_setNavPoints(*unit, {{200, 0}, {150, 0}});  // the new points go behind the old
    EXPECT_EQ((std::vector<float>{200, 150, 100, 50}),
              (std::vector<float>{pathPointList(*unit)[0].x, pathPointList(*unit)[1].x, pathPointList(*unit)[2].x,
                                  pathPointList(*unit)[3].x}));
    EXPECT_EQ(unit->sMapPointX, 50);

    do_obj_applyCutPath(*unit, 5, 70, 0);  // beyond the index: nothing
    EXPECT_EQ(unit->sPathIndex, 4);
    // Three points leave and one enters: 4 - 3 + 1 = 2. The next point, 50, survives, so the unit
    // does not have to turn.
    do_obj_applyCutPath(*unit, 3, 70, 0);  // the three nearest the destination give way to (70, 0)
    EXPECT_EQ(unit->sPathIndex, 2);
    EXPECT_EQ(pathPointList(*unit)[0].x, 70.0f);
    EXPECT_EQ(pathPointList(*unit)[1].x, 50.0f);

    // The distance carries over a reached point, so the unit ends at 60 and aims at 70.
    do_obj_advanceAlongPath(*unit, 60);  // 50 to the first point, 10 on
    EXPECT_EQ(unit->sPathIndex, 1);
    EXPECT_EQ(unit->fSubX, 60.0f);
    EXPECT_EQ(unit->sMapPointX, 70);
    EXPECT_EQ(waypointDirX(*unit), 1.0f);
    // Only 10 of the 100 are needed to reach 70. The rest is discarded, and the direction becomes
    // zero because nothing is left to aim at.
    do_obj_advanceAlongPath(*unit, 100);  // past the destination
    EXPECT_EQ(unit->sPathIndex, 0);
    EXPECT_EQ(unit->fSubX, 70.0f);
    EXPECT_EQ(waypointDirX(*unit), 0.0f);
}

TEST_F(PathFollowingTest, HostMessagesOfClearingPlacingStoppingAndCutting)
{
    layer.session().host = true;
    setObjectPath(*unit, {{0, 0}});
    int32_t before = length(NetStream::Scheduled);
    do_obj_clearPath(*unit, true);
    EXPECT_EQ(written(NetStream::Scheduled, before), (std::vector<uint8_t>{0x03, 0x80, 0xAC, 0x00}));
    before = length(NetStream::Scheduled);
    // With this bit set, clearing sends nothing to the clients.
    unit->lObjAttribs4 = 1u << 23;
    do_obj_clearPath(*unit, true);
    EXPECT_EQ(length(NetStream::Scheduled), before);
    unit->lObjAttribs4 = 0;

    // The noted length is still valid because the silent clear above wrote nothing. The unit keeps
    // 300.5, while the message carries the whole number 300.
    do_obj_setPos(*unit, 300.5f, 2.0f);
    EXPECT_EQ(unit->fSubX, 300.5f);
    EXPECT_EQ(written(NetStream::Scheduled, before), (std::vector<uint8_t>{0x0D, 0x01, 7, 0x2C, 0x01, 0x02, 0x00}));

    // Moving east at 10 with a deceleration of 10: braking stops it 5 units on, before (20, 0).
    unit->fSubX = 0.0f;
    unit->fSubY = 0.0f;
    // Braking distance is speed squared over twice the deceleration: 10 * 10 / (2 * 10) = 5.
    setObjectPath(*unit, {{100, 0}, {50, 0}, {20, 0}});
    ASSERT_TRUE(do_obj_popPathPoint(*unit, false));
    unit->fSpeed = 10.0f;
    unit->fWantedSpeed = 10.0f;
    unit->lObjAttribs2 = 1u << 22;
    // One call writes to two streams, so both lengths are noted beforehand.
    before = length(NetStream::Scheduled);
    const int32_t immediate = length(NetStream::Immediate);
    do_obj_stopMoving(*unit, 2000, 0);
    EXPECT_EQ(unit->fWantedSpeed, 0.0f);
    EXPECT_TRUE(unit->lObjAttribs3 & kAttr3AwaitingPath);
    EXPECT_EQ(written(NetStream::Immediate, immediate),
              (std::vector<uint8_t>{0x03, 0x80, 0xCD, 0x01, 0x88, 0x13, 0, 0}));  // 461 with the clock 5000
    EXPECT_EQ(written(NetStream::Scheduled, before), (std::vector<uint8_t>{0xAB, 0x00, 3, 0, 5, 0, 0, 0}));
    // All three points lie beyond the stopping place and give way to the single point (5, 0),
    // which is also the new target.
    EXPECT_EQ(unit->sPathIndex, 1);
    EXPECT_EQ(pathPointList(*unit)[0].x, 5.0f);
    EXPECT_EQ(pathSegmentList(*unit)[0].flags, 4);
    EXPECT_EQ(unit->sMapPointX, 5);
}

// A detour goes in front of the points still to reach; turning again replaces the detour point
// in progress (a detour added on top of it is followed first), and the way on stays behind it.
TEST_F(PathFollowingTest, ADetourIsAddedInFrontAndTurningAgainReplacesIt)
{
    layer.session().host = true;
    setObjectPath(*unit, {{100, 0}, {50, 0}});
    ASSERT_TRUE(do_obj_popPathPoint(*unit, false));
    ASSERT_EQ(unit->sPathIndex, 2);
    EXPECT_FALSE(do_obj_isDetouring(*unit));
    // The points still to reach as x, y, x, y, ...
    const auto points = [&] {
        // The array can be longer than the index, and entries past the index are already behind
        // the unit, so they are left out.
        const std::vector<_vector2D> all = pathPointList(*unit);
        std::vector<float> xy;
        for (int32_t i = 0; i < unit->sPathIndex && i < int32_t(all.size()); ++i)
            xy.insert(xy.end(), {all[size_t(i)].x, all[size_t(i)].y});
        return xy;
    };
    // Computes the expected distance independently of the stored segments and needs at least one
    // point. For 100,0 50,0 20,10 it adds 22.36 from the unit, 31.62 to (50, 0) and 50, about
    // 103.98.
    const auto remain = [](const std::vector<float>& xy) {
        const size_t n = xy.size() / 2;
        float sum = std::hypot(xy[2 * n - 2], xy[2 * n - 1]);  // from the unit at (0, 0)
        for (size_t i = n - 1; i > 0; --i)
            sum += std::hypot(xy[2 * i] - xy[2 * i - 2], xy[2 * i + 1] - xy[2 * i - 1]);
        return sum;
    };

    // Turning when no detour is in progress adds one, like a detour.
    ASSERT_TRUE(do_obj_turnDetour(*unit, 20.7f, 10.0f));
    EXPECT_EQ(unit->sPathIndex, 3);
    EXPECT_TRUE(do_obj_isDetouring(*unit));
    EXPECT_EQ(points(), (std::vector<float>{100, 0, 50, 0, 20, 10}));  // whole units
    EXPECT_FLOAT_EQ(do_obj_getPathRemain(*unit), remain(points()));

    // Turning again: the new point replaces it, the count stays.
    const int32_t before = length(NetStream::Scheduled);
    ASSERT_TRUE(do_obj_turnDetour(*unit, 25.0f, -10.0f));
    EXPECT_EQ(unit->sPathIndex, 3);
    EXPECT_EQ(unit->sPathCount, 3);
    EXPECT_TRUE(do_obj_isDetouring(*unit));
    EXPECT_EQ(points(), (std::vector<float>{100, 0, 50, 0, 25, -10}));
    EXPECT_FLOAT_EQ(do_obj_getPathRemain(*unit), remain(points()));
    // Replacing the point also changes the segment that leads on from it: from (25, -10) to (50,
    // 0), no longer from (20, 10).
    EXPECT_FLOAT_EQ(pathSegmentList(*unit)[1].length, std::hypot(25.0f, 10.0f));
    EXPECT_GT(length(NetStream::Scheduled), before) << "the clients get the path again";

    // A detour on top of it is followed first; reaching the points in turn ends the detours.
    ASSERT_TRUE(do_obj_detourVia(*unit, 10.0f, 5.0f));
    EXPECT_EQ(points(), (std::vector<float>{100, 0, 50, 0, 25, -10, 10, 5}));
    EXPECT_TRUE(do_obj_isDetouring(*unit));
    // Moves the index by hand instead of driving there. The detour must count as over from the
    // index alone, and the passed points must not return when the next one is added.
    unit->sPathIndex = 2;  // both detour points passed
    EXPECT_FALSE(do_obj_isDetouring(*unit));
    ASSERT_TRUE(do_obj_turnDetour(*unit, 30.0f, 8.0f));
    EXPECT_EQ(points(), (std::vector<float>{100, 0, 50, 0, 30, 8})) << "nothing to replace: added";
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the speed tests a suite name of their own.
class SpeedControlTest : public PathFollowingTest {};

TEST_F(SpeedControlTest, PathSpeedLimitByCornersAndTheDestination)
{
    // Approach speed 5, braking distance 50 (column 16 values 0 and 2); corners at 50 % (medium)
    // and 25 % (tight) of the maximum speed 40.
    const struct Case {
        // Braking from v to w takes (v * v - w * w) / (2 * deceleration). The tight corner allows
        // 10, and 1500 / 20 = 75 exceeds the 60 ahead, so the unit must slow down now. The medium
        // one allows 20, and 1200 / 20 = 60 only equals the distance, which is not enough to start
        // braking.
        const char* name;
        float deceleration;
        float destinationX;
        uint16_t cornerMark;
        float wanted;
        bool limited;
    } cases[] = {
        {"open road: the maximum speed", 10, 1000, 0, 40, false},
        {"tight corner 60 ahead, braking from 40 to 10 takes 75", 10, 1000, 1, 10, true},
        {"medium corner: 20, braking takes 60, not yet reached", 10, 1000, 2, 40, false},
        {"a type without deceleration finds no corner", 0, 1000, 1, 40, false},
        {"within the braking distance of the destination", 10, 45, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded for each case because the second value of column 16 varies.
        test::TypeTable()
            .setFloats(kUnitType, 14, {10.0f})
            .setFloats(kUnitType, 16, {5.0f, c.deceleration, 50.0f, 50.0f, 25.0f})
            .load();
        // This field serves as the maximum speed that the corner percentages refer to.
        unit->sSinkLimit = 40;
        unit->fSubX = 0.0f;
        unit->fSubY = 0.0f;
        unit->fWantedSpeed = 0.0f;
        // Clears the limit bit left by the case before, which would otherwise still cap the wanted
        // speed.
        unit->lObjAttribs3 = 0;
        setObjectPath(*unit, {{c.destinationX, 0}, {60, 0}, {20, 0}});
        pathSegments(*unit)[1].flags = c.cornerMark;  // the point at 60
        do_obj_speedControl(*unit, 0);
        EXPECT_EQ(unit->fWantedSpeed, c.wanted);
        EXPECT_EQ((unit->lObjAttribs3 & kAttr3LimitA) != 0, c.limited);
        // The limit value means something only while its bit is set, so it is compared only then.
        if (c.limited) {
            EXPECT_EQ(unit->fPathSpeedLimit, c.wanted);
        }
    }
}

TEST_F(SpeedControlTest, TheCornerOfASelectedObjectIsMarkedWhileThePathOverlayIsOn)
{
    test::TypeTable()
        .setFloats(kUnitType, 14, {10.0f})
        .setFloats(kUnitType, 16, {5.0f, 10.0f, 50.0f, 50.0f, 25.0f})
        .load();
    // Static because the hook is a lambda without captures and can reach the text only that way.
    static std::string log;
    setLogOutputHook([](const char* text) { log += text; });
    const std::string mark = "addOtao 0x8002 60 0 16384007\n";  // 0x00FA0007
    struct Case {
        uint8_t overlay;
        int32_t selected;
        bool marked;
    };
    // The mark needs both the overlay and the selection; each is switched off once while the other
    // stays on.
    for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        log.clear();
        g_devVars.pathOverlay = c.overlay;
        unit->bSelected = c.selected;
        unit->sSinkLimit = 40;
        unit->fSubX = 0.0f;
        unit->fSubY = 0.0f;
        setObjectPath(*unit, {{1000, 0}, {60, 0}, {20, 0}});
        pathSegments(*unit)[1].flags = 1;  // a tight corner at 60
        do_obj_speedControl(*unit, 0);
        // The same in all three cases: the overlay adds log output but does not influence the
        // speed.
        EXPECT_EQ(unit->fWantedSpeed, 10.0f);
        // Searched for within the log, since other output may surround it.
        EXPECT_EQ(log.find(mark) != std::string::npos, c.marked) << log;
    }
    // The hook and the developer variables are global, so both are put back for the tests that
    // follow.
    setLogOutputHook(nullptr);
    g_devVars = DevVariables{};
    unit->bSelected = 0;
}

}  // namespace
