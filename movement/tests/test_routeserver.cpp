// The route server: queue order and due times, cancelling, flush runs, move requests through a
// door, budgets across frames, the failure policy, segment flags, reserved paths and the path
// messages a host sends.
#include "routeserverfixture.h"

#include "behaviour/party/party.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "objects/world/sectors.h"
#include "behaviour/handlers/objectrequests.h"
#include "objects/processing/objectentry.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int32_t kW = 64;
constexpr int32_t kH = 64;
constexpr int32_t kWallX = 31;
constexpr int32_t kDoorY = 20;
constexpr int32_t kGapY = 56;

std::vector<uint16_t> kinds(const std::vector<_ROUTESTEP>& steps)
{
    std::vector<uint16_t> out;
    for (const _ROUTESTEP& s : steps)
        out.push_back(s.kind());
    return out;
}

float maxY(const std::vector<_vector2D>& points)
{
    float m = -1.0f;
    for (const _vector2D& p : points)
        m = std::max(m, p.y);
    return m;
}

}  // namespace

TEST(RouteStep, ShortsAndNames)
{
    _ROUTESTEP s;
    s.setShorts(-1, 2, 300, -400);
    EXPECT_EQ(s.shortAt(0), -1);
    EXPECT_EQ(s.shortAt(1), 2);
    EXPECT_EQ(s.shortAt(2), 300);
    EXPECT_EQ(s.shortAt(3), -400);
    EXPECT_EQ(s.first(), -1);
    EXPECT_EQ(s.second(), 300);
    s.command = uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs);
    EXPECT_EQ(s.kind(), RA_CMD_IP_FINDPATH);
    EXPECT_EQ(s.options(), kRouteSixteenDirs);
    EXPECT_STREQ(routeStepName(RA_CMD_BREAK), "RA_CMD_BREAK");
    EXPECT_STREQ(routeStepName(RA_CMD_IP_KEEPPATHASOBSTACLE), "RA_CMD_IP_KEEPPATHASOBSTACLE");
    EXPECT_EQ(routeStepName(0xC000), nullptr);
}

TEST_F(RouteServerTest, EqualTimesKeepTheirOrderAndRequestsBecomeDueTogether)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(100, 100);
    _OBJECT& b = addObject(200, 100);
    server.queueStep(a, 50, RA_CMD_BREAK);
    server.queueStep2(b, 60, RA_CMD_SETFORMATIONWIDTH, 9, 0);
    server.queueStep2(a, 50, RA_CMD_SETFORMATIONWIDTH, 7, 0);
    server.queueStep(b, 40, RA_CMD_STEPBEGIN);
    server.queueStep(a, 50, RA_CMD_STEPBEGIN);
    std::vector<_ROUTESTEP> q = server.queue();
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].owner.sObjNr, b.sObjNr);
    EXPECT_EQ(kinds(q), (std::vector<uint16_t>{RA_CMD_STEPBEGIN, RA_CMD_BREAK, RA_CMD_SETFORMATIONWIDTH,
                                               RA_CMD_STEPBEGIN, RA_CMD_SETFORMATIONWIDTH}));
    EXPECT_EQ(server.pendingCount(a.sObjNr), 3);
    EXPECT_EQ(server.pendingCount(b.sObjNr), 2);

    // After 50 ms b's first step and a's steps run: a's steps became due together and its break
    // ended its turn only, the frame's budget being far from spent; b's last keeps 10.
    server.run(50);
    q = server.queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].owner.sObjNr, b.sObjNr);
    EXPECT_EQ(q[0].time, 10);
    EXPECT_EQ(server.formationWidth(), 7);
    EXPECT_EQ(server.pendingCount(a.sObjNr), 0);

    // Cancelling leaves the due-now steps of a; b's waiting step goes.
    server.queueStep2(a, kRouteDueNow, RA_CMD_SETFORMATIONWIDTH, 5, 0);
    server.queueStep(a, kRouteDueNow, RA_CMD_STEPBEGIN);
    server.cancelRouteRequests(a);
    server.cancelRouteRequests(b);
    EXPECT_EQ(server.queueLength(), 2);
    EXPECT_EQ(server.pendingCount(b.sObjNr), 0);

    // A flush run runs what is due now and stops at the first step that is not; it ages nothing.
    server.queueStep(b, 500, RA_CMD_STEPBEGIN);
    server.run(CRouteServer::kFlush);
    EXPECT_EQ(server.formationWidth(), 5);
    q = server.queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].time, 500);
    EXPECT_EQ(server.pendingCount(a.sObjNr), 0);
    EXPECT_NE(server.statusLine().find("1 steps, 1 objects waiting"), std::string::npos) << server.statusLine();
}

// When a waiting request comes to the head, every step of its owner that waits as long becomes due
// with it, wherever it lies behind other owners' steps, also after some of the owner's steps were
// cancelled, answered or dropped with an alternative before.
TEST_F(RouteServerTest, AnOwnersStepsBecomeDueTogetherWhereverTheyLieInTheQueue)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(100, 100);
    _OBJECT& b = addObject(200, 100);
    a.fSpeed = 1.0f;  // a's wait for standstill ends the frame's run
    // Some of a's steps leave before: cancelled, and answered in an earlier frame.
    server.queueStep2(a, 500, RA_CMD_SETFORMATIONWIDTH, 9, 0);
    server.queueStep2(a, kRouteDueNow, RA_CMD_SETFORMATIONWIDTH, 8, 0);
    server.cancelRouteRequests(a);
    server.run(16);
    ASSERT_EQ(server.pendingCount(a.sObjNr), 0);
    ASSERT_EQ(server.queueLength(), 0);

    for (int32_t round = 0; round < 6; ++round) {
        server.queueStep2(a, 0, RA_CMD_SETFORMATIONWIDTH, round, 0);
        for (int32_t k = 0; k < round; ++k)
            server.queueStep2(b, 0, RA_CMD_SETFORMATIONWIDTH, 100 + k, 0);
    }
    server.queueStep(a, 0, RA_CMD_WAITFORSPEED0);
    for (int32_t k = 0; k < 20; ++k) {
        server.queueStep2(b, 0, RA_CMD_SETFORMATIONWIDTH, 200 + k, 0);
        server.queueStep2(a, 0, RA_CMD_SETFORMATIONWIDTH, 300 + k, 0);
    }
    // b's first steps and a's wait came due; the run stopped at the wait with every step of a
    // and of b due now.
    server.run(16);
    const std::vector<_ROUTESTEP> q = server.queue();
    ASSERT_FALSE(q.empty());
    int32_t ofA = 0;
    for (const _ROUTESTEP& step : q) {
        EXPECT_TRUE(step.dueNow()) << "step of " << step.owner.sObjNr << " waits " << step.time;
        ofA += step.owner.sObjNr == a.sObjNr;
    }
    EXPECT_EQ(ofA, 20);
    EXPECT_EQ(server.pendingCount(a.sObjNr), 20);
}

TEST_F(RouteServerTest, StepsOfDeletedOwnersAreDropped)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(100, 100);
    server.queueStep2(a, 0, RA_CMD_SETFORMATIONWIDTH, 5, 0);
    a.bDeleted = 1;
    server.run(16);
    EXPECT_TRUE(server.isEmpty());
    EXPECT_EQ(server.pendingCount(a.sObjNr), 0);
    EXPECT_EQ(server.formationWidth(), 0);
}

TEST_F(RouteServerTest, MoveRequestRunsToAPathThroughTheOpenDoorAndClosesItAgain)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<std::string> controls;
    useDoorControls(controls, kWallX, kDoorY);
    _OBJECT& unit = addObject(10 * 16 + 8, kDoorY * 16 + 24);
    _OBJECT& door = addObject(kWallX * 16 + 8, kDoorY * 16 + 24, kDoorType);
    MoveRequest r;
    r.targetX = 50 * 16 + 8;
    r.targetY = kDoorY * 16 + 24;
    r.doorA = &door;
    r.levelWidth = kW * 16;
    r.levelHeight = kH * 16;
    queueMoveRequest(server, unit, r);
    EXPECT_GT(runFrames(16), 0);
    EXPECT_EQ(controls, (std::vector<std::string>{"c_opendoor", "c_closedoor"}));
    EXPECT_EQ(level->attributes().get(kWallX, kDoorY + 1), kWall);
    const std::vector<_vector2D> path = pathOf(unit);
    ASSERT_GE(path.size(), 2u);
    EXPECT_NEAR(path[0].x, 50 * 16, 16.0f);
    EXPECT_NEAR(path[0].y, kDoorY * 16 + 16, 24.0f);
    EXPECT_LT(maxY(path), 30 * 16);  // through the door, not the gap
    EXPECT_EQ(unit.sPathDestX, 50 * 16);
    EXPECT_EQ(server.pendingCount(unit.sObjNr), 0);

    // Without the door the same request goes round through the gap.
    _OBJECT& other = addObject(10 * 16 + 8, kDoorY * 16 + 24);
    requestMove(other, 50 * 16 + 8, kDoorY * 16 + 24);
    EXPECT_GT(runFrames(16), 0);
    EXPECT_GT(maxY(pathOf(other)), kGapY * 16 - 32);
}

TEST_F(RouteServerTest, SearchSpreadOverFramesGivesTheFlushPath)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(5 * 16, 5 * 16);
    _OBJECT& b = addObject(5 * 16, 5 * 16);
    requestMove(a, 60 * 16, 8 * 16, kRouteDueNow);
    server.run(CRouteServer::kFlush);
    ASSERT_TRUE(server.isEmpty());
    server.setBudgetPerMs(3);
    requestMove(b, 60 * 16, 8 * 16);
    const int64_t before = server.cellsSearched();
    const int32_t frames = runFrames(16);
    EXPECT_GT(frames, 20);
    EXPECT_GT(server.cellsSearched() - before, 16 * 3 * 10);
    const std::vector<_vector2D> pa = pathOf(a);
    const std::vector<_vector2D> pb = pathOf(b);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i].x, pb[i].x) << i;
        EXPECT_EQ(pa[i].y, pb[i].y) << i;
    }
}

TEST_F(RouteServerTest, FailingGoalSearchDropsTheOwnersAlternativeOnly)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    // No cell may be a goal.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            level->attributes().set(x, y, level->attributes().get(x, y) | 0x2000000u);
    _OBJECT& a = addObject(5 * 16, 5 * 16);
    _OBJECT& b = addObject(9 * 16, 5 * 16);
    server.queueStep2(a, 0, RA_CMD_SETERRORHANDLING, 1, 1);
    server.queueStep(a, 0, RA_CMD_STEPBEGIN);
    server.queueStep2(a, 0, RA_CMD_IP_SETORIGIN, 5 * 16, 5 * 16);
    server.queueStep2(a, 0, RA_CMD_IP_SETDESTINATION, 20 * 16, 5 * 16);
    server.queueStep(a, 0, RA_CMD_IP_PREPAREMAPS);
    server.queueStep(a, 0, RA_CMD_IP_FILLMAP);
    server.queueStep(a, 0, RA_CMD_IP_GETDESTINATION);
    server.queueStep(b, 0, RA_CMD_BREAK);
    server.queueStep(a, 0, RA_CMD_IP_FINDPATH);
    server.queueStep(a, 0, RA_CMD_IP_COPYPATH);
    server.queueStep(a, 0, RA_CMD_STEPBEGIN);
    server.queueStep2(a, 0, RA_CMD_SETFORMATIONWIDTH, 7, 0);
    // The failure drops a's steps through its next alternative's first step; b's break ends only
    // b's turn, so a's next alternative runs in the same frame.
    server.run(16);
    EXPECT_TRUE(server.isEmpty());
    EXPECT_EQ(server.formationWidth(), 7);
    EXPECT_EQ(server.pendingCount(a.sObjNr), 0);
    EXPECT_EQ(server.pendingCount(b.sObjNr), 0);
    EXPECT_TRUE(a.lObjAttribs3 & 0x80u);
    EXPECT_EQ(pathPoints(a), nullptr);
}

TEST_F(RouteServerTest, FailureWithoutAPolicyStillEndsTheAlternative)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(5 * 16, 5 * 16);
    // A plan into a sealed level part: no region near the target.
    for (int32_t y = 36; y < 56; ++y)
        for (int32_t x = 36; x < 56; ++x)
            level->attributes().set(x, y, kWall);
    ASSERT_TRUE(pathWorld.prepath(level->attributes(), "sealed"));
    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_SETDESTINATION, 45 * 16, 45 * 16);
    server.queueStep(a, kRouteDueNow, RA_CMD_IP_PREPAREMAPS);
    server.queueStep(a, kRouteDueNow, RA_CMD_IP_FILLMAP);
    server.queueStep(a, kRouteDueNow, RA_CMD_STEPBEGIN);
    server.queueStep2(a, kRouteDueNow, RA_CMD_SETFORMATIONWIDTH, 4, 0);
    server.run(CRouteServer::kFlush);
    EXPECT_TRUE(server.isEmpty());
    EXPECT_EQ(server.formationWidth(), 4);
}

TEST_F(RouteServerTest, SegmentFlagsFollowTheTurningDistances)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    TypeTable().set(kUnitType, 98, {3}).set(kUnitType, 15, {0, 0, 100, 40}).load();
    struct Case {
        int32_t n;
        float spacing;
        uint16_t flag;
    };
    for (const Case& c : {Case{4, 5.0f, 0}, Case{6, 5.0f, 1}, Case{6, 20.0f, 2}, Case{6, 40.0f, 0}}) {
        SCOPED_TRACE(c.n * 1000 + int32_t(c.spacing));
        _OBJECT& o = addObject(100, 100);
        std::vector<_curvepoint> points;
        for (int32_t i = 0; i < c.n; ++i)
            points.push_back({100.0f + c.spacing * float(c.n - 1 - i), 100.0f, 0.0f});
        server.setPathBuffer(points.data(), c.n);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_COPYPATH);
        server.run(CRouteServer::kFlush);
        const std::vector<_PATHSEGMENT> segments = pathSegmentList(o);
        ASSERT_EQ(segments.size(), size_t(c.n));
        uint16_t all = 0;
        for (const _PATHSEGMENT& s : segments)
            all |= s.flags;
        EXPECT_EQ(all, c.flag);
        EXPECT_EQ(segments.back().length, 0.0f);
    }
}

TEST_F(RouteServerTest, NewPathGoesInFrontOfTheRemainingOne)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& o = addObject(100, 100);
    setObjectPath(o, {{300, 100}, {200, 100}});
    const std::vector<_curvepoint> points{{500, 100, 0}, {400, 100, 0}, {300, 100, 0}};
    server.setPathBuffer(points.data(), 3);
    server.queueStep(o, kRouteDueNow, uint16_t(RA_CMD_IP_COPYPATH | kRouteMarkFirstSegment));
    server.run(CRouteServer::kFlush);
    const std::vector<_vector2D> path = pathPointList(o);
    const std::vector<_PATHSEGMENT> segments = pathSegmentList(o);
    ASSERT_EQ(path.size(), 5u);
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(path[3].x, 300.0f);
    EXPECT_EQ(path[4].x, 200.0f);
    EXPECT_EQ(segments[2].length, 0.0f);  // the old far end lies on the new start
    EXPECT_EQ(segments[3].length, 100.0f);
    EXPECT_EQ(segments[0].flags, 4);
    EXPECT_EQ(o.sPathCount, 5);
    EXPECT_EQ(o.sPathIndex, 5);
    EXPECT_EQ(o.sMapPointX, 200);  // the last point became the next point
}

TEST_F(RouteServerTest, ReservedPointsExpireAndMarkOnlyTheirOwnersLines)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(100, 100);
    const std::vector<_curvepoint> points{{400, 160, 0}, {160, 160, 0}};
    server.setPathBuffer(points.data(), 2);
    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 48, 0);
    server.run(CRouteServer::kFlush);
    // Speed limit 0: every point lives 10 s. 240 units at spacing 48: 5 points.
    ASSERT_EQ(server.reservedPoints().size(), 5u);
    for (const _RESERVEDPOINT& p : server.reservedPoints()) {
        EXPECT_EQ(p.life, 10000);
        EXPECT_EQ(p.cellY, 10);
    }
    EXPECT_EQ(server.reservedPoints().front().cellX, 10);

    // At the owner's speed limit of 96 units a second each point lives half a second longer than
    // the one before it.
    a.sSinkLimit = 96;
    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 48, 0);
    server.run(CRouteServer::kFlush);
    std::vector<int32_t> lives;
    for (const _RESERVEDPOINT& p : server.reservedPoints())
        lives.push_back(p.life);
    EXPECT_EQ(lives, (std::vector<int32_t>{10000, 10500, 11000, 11500, 12000}));
    a.sSinkLimit = 0;

    // A spacing of 0 reserves nothing (and drops the owner's old points).
    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 0, 0);
    server.run(CRouteServer::kFlush);
    EXPECT_TRUE(server.reservedPoints().empty());

    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 48, 0);
    server.run(CRouteServer::kFlush);
    server.run(9999);
    EXPECT_EQ(server.reservedPoints().size(), 5u);
    server.run(1);
    EXPECT_TRUE(server.reservedPoints().empty());
}

TEST_F(RouteServerTest, ReservedLinesOfOthersRaiseTheBandOnly)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    _OBJECT& a = addObject(100, 100);
    _OBJECT& b = addObject(100, 100);
    _OBJECT& c = addObject(100, 100);
    // a reserves a line along row 12; c reserves a far line at row 40. Sorted by life they
    // interleave, and no line may join a point of a to one of c.
    TypeTable().set(kUnitType, 98, {3}).load();
    a.sSinkLimit = 100;
    c.sSinkLimit = 100;
    const std::vector<_curvepoint> pa{{480, 192, 0}, {96, 192, 0}};
    server.setPathBuffer(pa.data(), 2);
    server.queueStep2(a, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 48, 0);
    server.run(CRouteServer::kFlush);
    const std::vector<_curvepoint> pc{{480, 640, 0}, {96, 640, 0}};
    server.setPathBuffer(pc.data(), 2);
    server.queueStep2(c, kRouteDueNow, RA_CMD_IP_KEEPPATHASOBSTACLE, 48, 0);
    server.run(CRouteServer::kFlush);
    ASSERT_EQ(server.reservedPoints().size(), 16u);

    // b plans with a cost band: a wall piece at row 14 leaves band cells that the line raises.
    for (int32_t x = 4; x < 28; ++x)
        level->attributes().set(x, 14, kWall);
    server.queueStep2(b, kRouteDueNow, RA_CMD_IP_SETORIGIN, 100, 100);
    server.queueStep2(b, kRouteDueNow, RA_CMD_IP_SETDESTINATION, 400, 100);
    server.queueStep(b, kRouteDueNow, RA_CMD_IP_PREPAREMAPS);
    server.run(CRouteServer::kFlush);
    const CAddMap& cost = *server.costMap();
    const auto at = [&](int32_t x, int32_t y) { return cost.data()[y * cost.getWidth() + x]; };
    EXPECT_EQ(at(15, 12), kCostReserved);  // band cells on a's line and beside it
    EXPECT_EQ(at(15, 11), kCostReserved);
    EXPECT_EQ(at(15, 16), 1);              // band cell beyond the 3 x 3 block
    EXPECT_EQ(at(15, 6), 0);               // free cells stay free
    for (int32_t y = 16; y < 36; ++y)
        EXPECT_NE(at(15, y), kCostReserved) << y;  // nothing between the two owners' lines
}

TEST_F(RouteServerTest, HostSendsThePathAsGoldenBytes)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    FakeShell shell;
    CNetMsgLayer layer{&shell};
    layer.session().host = true;
    CNetMsgObjectMessages messages{layer};
    setObjectMessages(&messages);
    _OBJECT& o = addObject(90, 100);
    o.fSpeed = 2.0f;
    const std::vector<_curvepoint> points{{300.7f, 100, 0}, {200, 116, 0}, {100, 100, 0}};
    server.setPathBuffer(points.data(), 3);
    const int32_t before = layer.buffer(NetStream::Scheduled).length;
    server.queueStep(o, kRouteDueNow, RA_CMD_IP_COPYPATH);
    server.run(CRouteServer::kFlush);
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Scheduled);
    const std::vector<uint8_t> bytes(b.bytes.begin() + before, b.bytes.begin() + b.length);
    // Points truncated; remaining length 10 to the waypoint (100, 100), then 101.3 and 101.3.
    const std::vector<uint8_t> golden{0x00, 0x80,              // object 0
                                      0xF8, 0x01, 0x08,        // NETMSG_SETDRIVEDIRECTIONWANTED, east
                                      0xAA, 0x00, 0x03, 0x00,  // NETMSG_ADDNAVPOINTS, 3 points
                                      0x2C, 0x01, 0x64, 0x00, 0xC8, 0x00, 0x74, 0x00, 0x64, 0x00, 0x64, 0x00,
                                      0xAD, 0x00, 0xD4, 0x00,  // NETMSG_SETPATHPOS, 212
                                      0x00, 0x00, 0x00, 0x40}; // 2.0f
    EXPECT_EQ(bytes, golden);
    EXPECT_EQ(pathPointList(o).at(0).x, 300.0f);  // the host keeps what it sent
    setObjectMessages(&m_roles);
}

// Only the steps of owners that are gone leave the queue, wherever they stand in it; the others
// keep their order.
TEST_F(RouteServerTest, StepsOfADeletedOwnerAmongOthersAreDroppedAndTheRestKeepTheirOrder)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    const struct {
        const char* name;
        int32_t deleted;  // index of the owner deleted
    } cases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        std::vector<_OBJECT*> owners;
        for (int32_t k = 0; k < 3; ++k) {
            _OBJECT& o = addObject(100, 100);
            owners.push_back(&o);
            for (int32_t n = 0; n < 3; ++n)
                server.queueStep2(o, 500, RA_CMD_SETFORMATIONWIDTH, k * 10 + n, 0);
        }
        owners[size_t(c.deleted)]->bDeleted = 1;
        server.run(16);
        const std::vector<_ROUTESTEP> q = server.queue();
        ASSERT_EQ(q.size(), 6u);
        size_t i = 0;
        for (int32_t k = 0; k < 3; ++k) {
            if (k == c.deleted) {
                EXPECT_EQ(server.pendingCount(owners[size_t(k)]->sObjNr), 0);
                continue;
            }
            for (int32_t n = 0; n < 3; ++n, ++i) {
                EXPECT_EQ(q[i].owner.sObjNr, owners[size_t(k)]->sObjNr);
                EXPECT_EQ(q[i].first(), k * 10 + n);
            }
            EXPECT_EQ(server.pendingCount(owners[size_t(k)]->sObjNr), 3);
        }
    }
}

// The frame's look over a long queue counts toward its budget, but never takes all of it: with the
// smallest budget a crowd far larger than one frame's worth is still answered, one by one.
TEST_F(RouteServerTest, ALongQueueUnderTheSmallestBudgetStillMoves)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 60; ++i) {
        _OBJECT& u = addObject(float((3 + (i % 12) * 2) * 16 + 8), float((4 + (i / 12) * 8) * 16 + 8));
        units.push_back(&u);
        requestMove(u, (3 + (i % 12) * 2) * 16 + 8, (6 + (i / 12) * 8) * 16 + 8);
    }
    ASSERT_GT(server.queueLength(), 16 * 16);  // more steps than the frame's budget in cells
    server.setBudgetPerMs(1);
    EXPECT_GT(runFrames(16, 100000), 0);
    for (const _OBJECT* u : units)
        EXPECT_FALSE(pathOf(*u).empty()) << u->sObjNr;
}

TEST_F(RouteServerTest, FloodOfRequestsKeepsTheBudgetAndAnswersEveryOne)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 50; ++i) {
        _OBJECT& u = addObject(float((3 + (i % 10) * 2) * 16 + 8), float((4 + (i / 10) * 8) * 16 + 8));
        units.push_back(&u);
        requestMove(u, (40 + (i % 10) * 2) * 16 + 8, (4 + (i / 10) * 8) * 16 + 8);
    }
    EXPECT_NE(server.statusLine().find("50 objects waiting"), std::string::npos) << server.statusLine();
    const int32_t budget = 16 * CRouteServer::kDefaultBudgetPerMs;
    int32_t frames = 0;
    while (!server.isEmpty() && frames < 5000) {
        const int64_t before = server.cellsSearched();
        server.run(16);
        ASSERT_LE(server.cellsSearched() - before, budget);
        ++frames;
    }
    ASSERT_TRUE(server.isEmpty());
    for (int32_t i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const std::vector<_vector2D> path = pathOf(*units[size_t(i)]);
        ASSERT_FALSE(path.empty());
        EXPECT_NEAR(path[0].x, float((40 + (i % 10) * 2) * 16), 24.0f);
        EXPECT_NEAR(path[0].y, float((4 + (i / 10) * 8) * 16), 24.0f);
        EXPECT_EQ(server.pendingCount(units[size_t(i)]->sObjNr), 0);
    }
    EXPECT_NE(server.statusLine().find("0 objects waiting"), std::string::npos);
}

// The first frame of a burst after an idle one works from cold caches and takes half of its
// budget; the frames after it take their whole budget, and so does a burst's first frame again
// once the queue has been empty. No frame goes past its budget by more than one step's overshoot.
TEST_F(RouteServerTest, TheFirstFrameOfABurstTakesHalfItsBudget)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    constexpr int32_t kBudget = 16 * 100;
    constexpr int32_t kOvershoot = 400;  // the step that crosses the budget, and a request's tail after it
    server.setBudgetPerMs(100);
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 20; ++i)
        units.push_back(&addObject(float((3 + (i % 10) * 2) * 16 + 8), float((4 + (i / 10) * 8) * 16 + 8)));
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Across the wall and back (a new request starts where the last path ends).
        for (int32_t i = 0; i < 20; ++i)
            requestMove(*units[size_t(i)], (round == 0 ? 40 : 3) * 16 + (i % 10) * 32 + 8, (4 + (i / 10) * 8) * 16 + 8);
        std::vector<int32_t> work;
        while (!server.isEmpty() && work.size() < 5000) {
            server.run(16);
            work.push_back(server.lastRunWork());
        }
        ASSERT_TRUE(server.isEmpty());
        ASSERT_GE(work.size(), 4u);
        EXPECT_LE(work[0], kBudget / 2 + kOvershoot);
        // Every frame but the first and the last takes its whole budget.
        for (size_t f = 1; f + 1 < work.size(); ++f) {
            EXPECT_GE(work[f], kBudget) << "frame " << f;
            EXPECT_LE(work[f], kBudget + kOvershoot) << "frame " << f;
        }
        for (const _OBJECT* u : units)
            EXPECT_FALSE(pathOf(*u).empty()) << u->sObjNr;
        server.run(16);  // an idle frame
        EXPECT_EQ(server.lastRunWork(), 0);
    }
}

// A break ends its request's turn only: while the frame's budget lasts the server goes on with the
// next request, so a large budget answers a whole crowd in one frame, in the order they came.
TEST_F(RouteServerTest, ABreakEndsItsRequestsTurnAndTheFrameServesOn)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 10; ++i) {
        _OBJECT& u = addObject(float((3 + i * 2) * 16 + 8), 6 * 16 + 8);
        units.push_back(&u);
        requestMove(u, (3 + i * 2) * 16 + 8, 40 * 16 + 8);
    }
    server.setBudgetPerMs(1000000);
    EXPECT_EQ(runFrames(16), 1);
    for (const _OBJECT* u : units)
        EXPECT_FALSE(pathOf(*u).empty()) << u->sObjNr;

    // A small budget still stops at the first break past it: one request per frame at most.
    server.setBudgetPerMs(1);
    for (const _OBJECT* u : units)
        requestMove(*u, (3 + u->sObjNr * 2) * 16 + 8, 50 * 16 + 8);
    int32_t answered = 0;
    for (int32_t frame = 0; frame < 5000 && !server.isEmpty(); ++frame) {
        server.run(16);
        int32_t waiting = 0;
        for (const _OBJECT* u : units)
            waiting += server.pendingCount(u->sObjNr) > 0 ? 1 : 0;
        ASSERT_LE(10 - waiting - answered, 1) << "frame " << frame;
        answered = 10 - waiting;
    }
    EXPECT_EQ(answered, 10);
}

// The search heads for the goal the goal step will take; the goal is the one a search of every
// reachable cell gives, for a free target, one in a wall and one in a pocket closed by cells of the
// blocked terrain class (open to the path sectors, shut in the cost map: the search cannot reach it).
TEST_F(RouteServerTest, TheSearchFindsTheGoalAFullFloodFinds)
{
    std::vector<std::string> rows = wallLevel(kW, kH, kWallX, kGapY);
    for (int32_t y = 8; y <= 14; ++y) {
        for (int32_t x = 44; x <= 50; ++x) {
            if (y == 8 || y == 14 || x == 44 || x == 50)
                rows[size_t(y)][size_t(x)] = 'c';
        }
    }
    useLevel(rows);
    const auto plan = [&](_OBJECT& o, int32_t x, int32_t y, bool flood) {
        server.queueStep(o, kRouteDueNow, RA_CMD_STEPBEGIN);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_SETORIGIN_OBJPOS);
        server.queueStep2(o, kRouteDueNow, RA_CMD_SETERRORHANDLING, 1, 1);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_CLEAR);
        server.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETDESTINATION, x, y);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_PREPAREMAPS);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_FILLMAP);
        if (flood)  // a step between the search and the goal: the search cannot know the goal
            server.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETSECONDARYDEST, 0, 0);
        server.queueStep2(o, kRouteDueNow, RA_CMD_IP_GETDESTINATION, 0, 0);
        server.queueStep(o, kRouteDueNow, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_COPYPATH);
        const int64_t before = server.cellsSearched();
        server.run(CRouteServer::kFlush);
        EXPECT_TRUE(server.isEmpty());
        return server.cellsSearched() - before;
    };
    const struct {
        const char* name;
        int32_t x, y;
    } cases[] = {{"free", 50 * 16 + 8, 20 * 16 + 8}, {"wall", kWallX * 16 + 8, 10 * 16 + 8}, {"pocket", 47 * 16 + 8, 11 * 16 + 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT& a = addObject(5 * 16 + 8, 5 * 16 + 8);
        _OBJECT& b = addObject(5 * 16 + 8, 5 * 16 + 8);
        const int64_t directed = plan(a, c.x, c.y, false);
        const _curvepoint goal = server.goal();
        const int64_t flooded = plan(b, c.x, c.y, true);
        EXPECT_EQ(server.goal().x, goal.x);
        EXPECT_EQ(server.goal().y, goal.y);
        EXPECT_LE(directed, flooded);
        if (std::strcmp(c.name, "pocket") == 0) {
            EXPECT_TRUE(goal.x < 44 * 16 || goal.x > 50 * 16 || goal.y < 8 * 16 || goal.y > 14 * 16);
        }
        const std::vector<_vector2D> pa = pathOf(a);
        const std::vector<_vector2D> pb = pathOf(b);
        ASSERT_FALSE(pa.empty());
        ASSERT_FALSE(pb.empty());
        EXPECT_EQ(pa.front().x, pb.front().x);
        EXPECT_EQ(pa.front().y, pb.front().y);
    }
}

// The step log the charges are fitted from counts each kind of work where it is done: per request
// one plan, seed, goal step, extraction and send; the cells the search settled; the cells the
// extraction walked (as many as the straight way is long); the points smoothed and sent. Each
// run's charge is what its samples' counts are charged, and every run logs its look first.
TEST_F(RouteServerTest, TheStepLogCountsEachKindOfWorkWhereItIsDone)
{
    useLevel(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<RouteStepSample> log;
    server.setStepLog(&log);
    server.setBudgetPerMs(20);  // a few frames per request
    // Straight ways along open rows, 10 to 20 cells long, and one through the gap in the wall.
    struct Way {
        int32_t x0, y0, x1, y1, cells;
    };
    // The last way is the first again: the terrain of its sectors and the flood from its start
    // are kept, so it works out neither.
    const Way ways[] = {{8, 12, 18, 12, 10}, {6, 20, 26, 20, 20}, {40, 30, 40, 44, 14}, {10, 24, 50, 24, -1},
                        {8, 12, 18, 12, 10}};
    std::vector<RouteWorkCounts> sums;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.x0 * 1000 + way.y0);
        _OBJECT& u = addObject(float(way.x0 * 16 + 8), float(way.y0 * 16 + 8));
        log.clear();
        requestMove(u, way.x1 * 16 + 8, way.y1 * 16 + 8);
        const int64_t searched = server.cellsSearched();
        std::vector<int32_t> runWork;
        while (!server.isEmpty() && runWork.size() < 1000) {
            server.run(16);
            runWork.push_back(server.lastRunWork());
        }
        ASSERT_TRUE(server.isEmpty());
        ASSERT_FALSE(pathOf(u).empty());
        RouteWorkCounts sum{};
        std::vector<int64_t> charged(runWork.size(), 0);
        int32_t firstRun = log.front().frame;
        for (size_t i = 0; i < log.size(); ++i) {
            const RouteStepSample& s = log[i];
            const size_t run = size_t(s.frame - firstRun);
            ASSERT_LT(run, runWork.size());
            // A run's samples follow its look.
            if (i == 0 || s.frame != log[i - 1].frame)
                EXPECT_EQ(s.command, RouteStepSample::kRouteRunLook) << i;
            else
                EXPECT_NE(routeStepName(s.command), nullptr) << i;
            charged[run] += chargeOf(s.counts, defaultRouteWorkCharges());
            for (int32_t k = 0; k < kRouteWorkKinds; ++k)
                sum[size_t(k)] += s.counts[size_t(k)];
        }
        for (size_t r = 0; r < runWork.size(); ++r)
            EXPECT_EQ(charged[r] / kRouteWorkScale, runWork[r]) << "run " << r;
        EXPECT_EQ(sum[kWorkPlan], 1);
        EXPECT_EQ(sum[kWorkSeed], 1);
        EXPECT_EQ(sum[kWorkGoal], 1);
        EXPECT_EQ(sum[kWorkExtract], 1);
        EXPECT_EQ(sum[kWorkSend], 1);
        EXPECT_EQ(sum[kWorkSettle], server.cellsSearched() - searched);
        EXPECT_GT(sum[kWorkCorridorSector], 0);
        EXPECT_GT(sum[kWorkPortalPoint], 0);
        EXPECT_GT(sum[kWorkCostSector], 0);
        if (way.cells > 0)
            EXPECT_EQ(sum[kWorkExtractCell], way.cells);
        else
            EXPECT_GE(sum[kWorkExtractCell], 2 * (56 - 24));  // down to the gap and back up
        EXPECT_GE(sum[kWorkSmoothPoint], 2);
        EXPECT_GE(sum[kWorkSendPoint], int32_t(pathOf(u).size()));
        EXPECT_LE(sum[kWorkSendPoint], int32_t(pathOf(u).size()) + 1);
        sums.push_back(sum);
    }
    EXPECT_GT(sums.front()[kWorkTerrainSector], 0);
    EXPECT_GT(sums.front()[kWorkFloodNode], 0);
    EXPECT_EQ(sums.back()[kWorkTerrainSector], 0);
    EXPECT_EQ(sums.back()[kWorkFloodNode], 0);
    EXPECT_GT(sums.back()[kWorkCostSector], 0);
    server.setStepLog(nullptr);
    log.clear();
    server.run(16);
    EXPECT_TRUE(log.empty());
}

// A plan looks at every object of its party grids in the box around its corridor (its sectors
// and half a kilo-unit more all round), and the step log counts them: units near the way count,
// units far off do not, nor do units of a party that takes no part.
TEST_F(RouteServerTest, APlanCountsTheObjectsAroundItsCorridor)
{
    constexpr int32_t kSize = 160;  // cells: the box around a way in one corner leaves the other free
    useLevel(std::vector<std::string>(size_t(kSize), std::string(size_t(kSize), '.')));
    world().createSectorGrids(kSize * 16, kSize * 16);
    g_parties[1].bActive = 1;
    g_parties[2].bActive = 0;
    const auto place = [&](int16_t party, int32_t cx, int32_t cy) -> _OBJECT& {
        _OBJECT& o = addObject(float(cx * 16 + 8), float(cy * 16 + 8));
        o.sParty = party;
        sectorsInsertObject(world().psectors[size_t(party)], &o);
        return o;
    };
    _OBJECT& mover = place(1, 6, 6);
    // Near: within the corridor's sectors or the margin.
    for (const auto& [x, y] : {std::pair{10, 6}, {20, 20}, {40, 8}, {60, 60}})
        place(1, x, y);
    // Far: beyond the margin.
    for (const auto& [x, y] : {std::pair{140, 140}, {150, 20}, {20, 150}})
        place(1, x, y);
    place(2, 12, 6);  // an inactive party
    std::vector<RouteStepSample> log;
    server.setStepLog(&log);
    requestMove(mover, 18 * 16 + 8, 6 * 16 + 8);
    ASSERT_GT(runFrames(16), 0);
    server.setStepLog(nullptr);
    int32_t plans = 0;
    int32_t objects = 0;
    for (const RouteStepSample& s : log) {
        plans += s.counts[kWorkPlan];
        objects += s.counts[kWorkObject];
    }
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(objects, 5);  // the mover and the four near it
    sectorsClearCells(world().psectors[1]);
    sectorsClearCells(world().psectors[2]);
    g_parties[1].bActive = 0;
}

namespace {

// The obstacles of a plan: units of a type 5 cells wide standing in the way, and the units a plan
// leaves out of them.
class RouteObstacleTest : public RouteServerTest {
protected:
    static constexpr int16_t kBlockerType = 3;
    static constexpr int16_t kFormationType = 4;
    static constexpr int16_t kHoldingType = 5;  // keeps doors as they are

    void SetUp() override
    {
        RouteServerTest::SetUp();
        const int32_t holds = handlerTable().add(HandlerKind::Request, &keepsDoors, "keeps doors");
        TypeTable()
            .set(kUnitType, 98, {3})
            .set(kDoorType, 98, {4})
            .set(kBlockerType, 98, {3})
            .set(kBlockerType, 11, {5})
            .set(kFormationType, 98, {3})
            .set(kFormationType, 31, {3})
            .set(kHoldingType, 98, {3})
            .set(kHoldingType, 362, {holds})
            .load();
        g_parties[1].bActive = 1;
    }
    void TearDown() override
    {
        if (m_grids)
            sectorsClearCells(world().psectors[1]);
        g_parties[1].bActive = 0;
        RouteServerTest::TearDown();
    }
    // The level and its party sector grid, which the plans read their objects from.
    void grounds(const std::vector<std::string>& rows)
    {
        useLevel(rows);
        world().createSectorGrids(int32_t(rows[0].size()) * 16, int32_t(rows.size()) * 16);
        m_grids = true;
    }
    _OBJECT& place(int16_t type, int32_t cx, int32_t cy)
    {
        _OBJECT& o = addObject(float(cx * 16 + 8), float(cy * 16 + 8), type);
        o.sParty = 1;
        sectorsInsertObject(world().psectors[1], &o);
        return o;
    }
    // Only the type's requests 2 and 3 answer 1: it opens and closes no door.
    static RequestAnswer keepsDoors(_OBJECT*, _OBJECT*, int32_t code, int32_t)
    {
        return RequestAnswer::integer(code == kReqOpenDoor || code == kReqCloseDoor ? 1 : 0);
    }

    bool m_grids = false;
};

}  // namespace

TEST_F(RouteObstacleTest, AMoveOrderPlansPastItsOwnSquadAndUnitsOnAGroupMoveOnly)
{
    // A wall with one gap of three rows; a unit 5 cells wide standing in the gap closes it.
    constexpr int32_t kGap = 20;
    grounds(wallLevel(kW, kH, kWallX, kGap));
    struct Case {
        const char* name;
        bool squad;          // the blocker is in the mover's squad
        int16_t width;       // the squad's formation width
        int32_t groupMove;   // the blocker's group-move ticker: -1 stopped, else its elapsed ms
        uint32_t options;    // of the move order
        bool through;        // the path goes through the gap
    };
    const Case cases[] = {
        {"a stranger blocks", false, 0, -1, 0, false},
        {"a unit on a group move does not", false, 0, 200, 0, true},
        {"once its group move is over it blocks again", false, 0, 1000, 0, false},
        {"the mover's formation squad does not block", true, 3, -1, 0, true},
        {"a squad without formation blocks", true, 0, -1, 0, false},
        {"the squad blocks when the order keeps the filters off", true, 3, -1, kMoveKeepSquad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sectorsClearCells(world().psectors[1]);
        _OBJECT& mover = place(kUnitType, 10, kGap + 1);
        _OBJECT& blocker = place(kBlockerType, kWallX, kGap + 1);
        if (c.groupMove >= 0) {
            blocker.timers[kGroupMoveTicker].start(1000, false);
            blocker.timers[kGroupMoveTicker].elapsed = c.groupMove;
        }
        _OBJECTPTRS* squad = nullptr;
        if (c.squad) {
            squad = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
            for (_OBJECT* member : {&mover, &blocker}) {
                addToObjectPtrs(member, squad);
                member->hSquad = objectPtrsHandle(squad);
            }
            getObjExt(&mover)->sFormationWidth = c.width;
        }
        requestMove(mover, 50 * 16 + 8, (kGap + 1) * 16 + 8, 0, c.options);
        EXPECT_GT(runFrames(16), 0);
        const std::vector<_vector2D> path = pathOf(mover);
        const bool through = !path.empty() && std::abs(path[0].x - 50 * 16) < 24.0f;
        EXPECT_EQ(through, c.through);
        if (squad) {
            freeObjExt(&mover);
            for (_OBJECT* member : {&mover, &blocker}) {
                removeFromObjectPtrs(squad, member);
                member->hSquad = 0;
            }
        }
        blocker.fSubX = blocker.fSubY = 0.0f;
    }
}

TEST_F(RouteObstacleTest, AFormationSquadPlanningDirectlyGoesStraightThroughUnits)
{
    grounds(std::vector<std::string>(size_t(kH), std::string(size_t(kW), '.')));
    // A unit 5 cells wide on the straight line from (8, 20) to (50, 20).
    place(kBlockerType, 30, 20);
    // Whether the direct plan of a unit of the type took the blocker's cells as an obstacle.
    const auto blocked = [&](int16_t type) {
        _OBJECT& mover = place(type, 8, 20);
        server.queueStep2(mover, 0, RA_CMD_SETERRORHANDLING, 1, 1);
        server.queueStep(mover, 0, RA_CMD_STEPBEGIN);
        server.queueStep(mover, 0, RA_CMD_IP_CLEAR);
        server.queueStep2(mover, 0, RA_CMD_IP_SETORIGIN, 8 * 16 + 8, 20 * 16 + 8);
        server.queueStep2(mover, 0, RA_CMD_IP_SETDESTINATION, 50 * 16 + 8, 20 * 16 + 8);
        server.queueStep(mover, 0, uint16_t(RA_CMD_IP_PREPAREMAPS | kRouteDirect));
        server.queueStep(mover, 0, RA_CMD_IP_FILLMAP);
        server.queueStep(mover, 0, uint16_t(RA_CMD_IP_GETDESTINATION | kRouteDirect));
        server.queueStep(mover, 0, RA_CMD_IP_FINDPATH);
        server.queueStep(mover, 0, RA_CMD_IP_COPYPATH);
        EXPECT_GT(runFrames(16), 0);
        EXPECT_FALSE(pathOf(mover).empty());
        const CAddMap* cost = server.costMap();
        const uint16_t c = cost->data()[20 * cost->getWidth() + 30];
        return c == kCostBlocked;
    };
    EXPECT_TRUE(blocked(kUnitType)) << "a plain unit goes round";
    EXPECT_FALSE(blocked(kFormationType)) << "a formation squad goes straight through";
}

TEST_F(RouteObstacleTest, ATypeThatKeepsDoorsAsTheyAreGoesRoundThem)
{
    grounds(wallLevel(kW, kH, kWallX, kGapY));
    std::vector<std::string> controls;
    useDoorControls(controls, kWallX, kDoorY);
    _OBJECT& unit = addObject(10 * 16 + 8, kDoorY * 16 + 24, kHoldingType);
    _OBJECT& door = addObject(kWallX * 16 + 8, kDoorY * 16 + 24, kDoorType);
    MoveRequest r;
    r.targetX = 50 * 16 + 8;
    r.targetY = kDoorY * 16 + 24;
    r.doorA = &door;
    r.levelWidth = kW * 16;
    r.levelHeight = kH * 16;
    queueMoveRequest(server, unit, r);
    EXPECT_GT(runFrames(16), 0);
    EXPECT_TRUE(controls.empty());
    EXPECT_GT(maxY(pathOf(unit)), kGapY * 16 - 32) << "round through the gap";
}

TEST_F(RouteObstacleTest, TheOriginStepStartsAtTheFirstPathPointWhileThePathArraysLast)
{
    grounds(std::vector<std::string>(size_t(kH), std::string(size_t(kW), '.')));
    _OBJECT& unit = place(kUnitType, 8, 8);
    // A path whose points were all reached: the arrays stay, nothing is left to go.
    setObjectPath(unit, {{40.0f * 16, 30.0f * 16}, {20.0f * 16, 10.0f * 16}});
    unit.sPathIndex = 0;
    server.queueStep(unit, 0, RA_CMD_IP_SETORIGIN_OBJPOS);
    server.run(16);
    EXPECT_EQ(server.startX(), 40 * 16);
    EXPECT_EQ(server.startY(), 30 * 16);
    freeObjectPath(unit);
    server.queueStep(unit, 0, RA_CMD_IP_SETORIGIN_OBJPOS);
    server.run(16);
    EXPECT_EQ(server.startX(), 8 * 16 + 8);
}
