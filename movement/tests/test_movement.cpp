// Movement commands: queue order, periodic commands, a client's waiting commands, arrival with
// its message, corrections, turning, the accelerated step, predictions, and the direction tables.
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "movement/acceleratedmovement.h"
#include "movementfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zq;
using zq::test::initMovingObject;
using zq::test::MovementTest;

namespace {

std::vector<int16_t> timesOf(const MovCmdQueue& q)
{
    std::vector<int16_t> t;
    for (int16_t i = 0; i < *q.count; ++i)
        t.push_back(q.cmds[i].sTime);
    return t;
}

std::vector<float> valuesOf(const MovCmdQueue& q)
{
    std::vector<float> v;
    for (int16_t i = 0; i < *q.count; ++i)
        v.push_back(q.cmds[i].fValue);
    return v;
}

}  // namespace

TEST(MovCmdQueue, EqualTimesKeepInsertionOrderAndAFullQueueDrops)
{
    MovCmdBuffer<8> buffer;
    MovCmdQueue q = buffer.queue();
    insertMovCmd(q, 20, MOVCMD_SETSPEEDWANTED, 1.0f);
    insertMovCmd(q, 10, MOVCMD_SETSPEEDWANTED, 2.0f);
    insertMovCmd(q, 20, MOVCMD_SETSPEEDWANTED, 3.0f);
    insertMovCmd(q, 10, MOVCMD_SETSPEEDWANTED, 4.0f);
    EXPECT_EQ(timesOf(q), (std::vector<int16_t>{10, 10, 20, 20}));
    EXPECT_EQ(valuesOf(q), (std::vector<float>{2, 4, 1, 3}));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(insertMovCmd(q, 5, MOVCMD_SETX, 0.0f));
    EXPECT_FALSE(insertMovCmd(q, 0, MOVCMD_SETX, 0.0f));
    EXPECT_EQ(buffer.count, 8);
}

TEST(MovCmdQueue, PeriodicCommandsFallOnMultiplesOfGameTime)
{
    const struct {
        int32_t t0, period, span;
        std::vector<int16_t> offsets;
    } cases[] = {
        {1000, 100, 250, {0, 100, 200}},
        {1030, 100, 250, {70, 170}},
        {1030, 100, 70, {}},
        {0, 40, 40, {0}},
        {5, 0, 40, {}},
    };
    for (const auto& c : cases) {
        MovCmdBuffer<16> buffer;
        insertPeriodicMovCmds(buffer.queue(), c.t0, c.period, c.span, MOVCMD_SPEEDCONTROL);
        EXPECT_EQ(timesOf(buffer.queue()), c.offsets) << c.t0 << " " << c.period;
    }
}

TEST_F(MovementTest, ClientCommandBeyondTheTickWaitsAndCountsDown)
{
    roles.client = true;
    initMovingObject(object, 100, 100, {});
    ASSERT_TRUE(tryInsertMovCmd(object, 50, MOVCMD_SETDRIVEDIRECTIONWANTED, 9.0f));
    ASSERT_TRUE(tryInsertMovCmd(object, 39, MOVCMD_SETDRIVEDIRECTIONWANTED, 4.0f));
    updateObjectMovement(object, 0, 40, params);
    EXPECT_EQ(object.sDriveDirectionWanted, 4);
    ASSERT_EQ(object.sMovCmdCount, 1);
    EXPECT_EQ(object.movCmds[0].sTime, 10);
    updateObjectMovement(object, 40, 40, params);
    EXPECT_EQ(object.sDriveDirectionWanted, 9);
    EXPECT_EQ(object.sMovCmdCount, 0);

    // Directions arrive modulo 32; unknown codes do nothing; a full own queue drops.
    tryInsertMovCmd(object, 0, MOVCMD_SETDRIVEDIRECTIONWANTED2, 35.0f);
    tryInsertMovCmd(object, 1, 3, 99.0f);
    tryInsertMovCmd(object, 2, 57, 99.0f);
    updateObjectMovement(object, 80, 40, params);
    EXPECT_EQ(object.sDriveDirectionWanted, 3);
    for (int32_t i = 0; i < kMovCmdCapacity; ++i)
        EXPECT_TRUE(tryInsertMovCmd(object, 100 + i, MOVCMD_SETX, 0.0f));
    EXPECT_FALSE(tryInsertMovCmd(object, 0, MOVCMD_SETX, 0.0f));
}

// A start the host made while it did not process its object reaches the client dated before the
// copy's last step: a copy that stood meanwhile moves from that date, as far as the host's object
// went over the longer span (at three quarters of its speed, as a loaded worker walks); a copy
// that was already moving keeps its span.
TEST_F(MovementTest, AClientStartDatedBeforeTheTickMovesTheStandingCopyFromItsDate)
{
    roles.client = true;
    const struct {
        const char* what;
        float speed;  // the copy's speed and wanted speed before the command
        int32_t dated;  // the command's time relative to the copy's last step
        int32_t hostSpan;  // the span over which the host's object moves alike, the command at 0
    } cases[] = {
        {"standing, started 100 ms before", 0.0f, -100, 140},
        {"standing, started 10 ms into the tick", 0.0f, 10, 30},
        {"moving, new speed 100 ms before", 50.0f, -100, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _OBJECT host{};
        initMovingObject(host, 100, 100, {{100, 400}});
        host.fGpeSpeedFactor = 0.75f;
        host.fSpeed = host.fWantedSpeed = c.speed;
        MovCmdBuffer<4> q;
        insertMovCmd(q.queue(), 0, MOVCMD_SETSPEEDWANTED, 40.0f);
        applyMovCmds(host, q.queue(), c.hostSpan, false, 0, params);

        initMovingObject(object, 100, 100, {{100, 400}});
        object.fGpeSpeedFactor = 0.75f;
        object.fSpeed = object.fWantedSpeed = c.speed;
        ASSERT_TRUE(tryInsertMovCmd(object, c.dated, MOVCMD_SETSPEEDWANTED, 40.0f));
        // The tick from 1000 to 1040 (a speed-control mark at 1000 cuts it on every machine).
        updateObjectMovement(object, 1000, 40, params);
        EXPECT_NEAR(object.fSubY, host.fSubY, 0.01f);
        EXPECT_GT(object.fSubY, 100.0f);
        freeObjectPath(host);
        freeObjectPath(object);
    }
}

TEST_F(MovementTest, ArrivalMidSpanStopsIgnoresLaterCommandsAndSendsOnce)
{
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    layer.session().host = true;
    CNetMsgObjectMessages messages{layer};
    setObjectMessages(&messages);

    initMovingObject(object, 0, 0, {{10, 0}});
    object.fSpeed = 100.0f;
    object.fWantedSpeed = 100.0f;
    object.sDriveDirectionWanted = 7;
    MovCmdBuffer<8> q;
    insertMovCmd(q.queue(), 200, MOVCMD_SETSPEEDWANTED, 77.0f);
    insertMovCmd(q.queue(), 210, MOVCMD_SETDRIVEDIRECTIONWANTED, 12.0f);
    insertMovCmd(q.queue(), 220, MOVCMD_SETX, 40.0f);
    const int32_t before = layer.buffer(NetStream::Scheduled).length;
    applyMovCmds(object, q.queue(), 400, false, 0, params);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(object.fSubX, 40.0f);  // position corrections still apply
    EXPECT_EQ(object.fSubY, 0.0f);
    EXPECT_EQ(object.fWantedSpeed, 0.0f);
    EXPECT_EQ(object.fSpeed, 0.0f);
    EXPECT_EQ(object.sDriveDirectionWanted, 7);
    EXPECT_EQ(object.sPathIndex, 0);
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Scheduled);
    EXPECT_EQ(std::vector<uint8_t>(b.bytes.begin() + before, b.bytes.begin() + b.length),
              (std::vector<uint8_t>{0xF8, 0x01, 7}));  // the object is still selected from aiming

    // A simulation sends nothing.
    initMovingObject(object, 0, 0, {{10, 0}});
    object.fSpeed = 100.0f;
    object.fWantedSpeed = 100.0f;
    const int32_t after = layer.buffer(NetStream::Scheduled).length;
    applyMovCmds(object, q.queue(), 400, true, 0, params);
    EXPECT_EQ(object.fSubX, 10.0f);
    EXPECT_EQ(layer.buffer(NetStream::Scheduled).length, after);
    setObjectMessages(&roles);
}

TEST_F(MovementTest, FollowsWaypointsAcrossTheSpan)
{
    initMovingObject(object, 0, 0, {{30, 40}, {30, 0}});
    EXPECT_EQ(object.sMapPointX, 30);
    EXPECT_EQ(object.sMapPointY, 0);
    object.fSpeed = 50.0f;
    object.fWantedSpeed = 50.0f;
    MovCmdBuffer<8> q;
    applyMovCmds(object, q.queue(), 1000, true, 0, params);
    // 30 units to the corner, then 20 of the 40 toward the end.
    EXPECT_NEAR(object.fSubX, 30.0f, 1e-4f);
    EXPECT_NEAR(object.fSubY, 20.0f, 1e-3f);
    EXPECT_EQ(object.sPathIndex, 1);
    EXPECT_EQ(object.sMapPointY, 40);
}

TEST_F(MovementTest, PositionCorrectionsAboveTenSnapSmallerOnesWait)
{
    initMovingObject(object, 100, 200, {});
    const struct {
        int16_t code;
        float value;
        float x, y;
    } cases[] = {
        {MOVCMD_SETX, 110.0f, 100, 200},
        {MOVCMD_SETX, 110.5f, 110.5f, 200},
        {MOVCMD_SETY, 190.0f, 110.5f, 200},
        {MOVCMD_SETY, 189.5f, 110.5f, 189.5f},
    };
    for (const auto& c : cases) {
        MovCmdBuffer<8> q;
        insertMovCmd(q.queue(), 0, c.code, c.value);
        applyMovCmds(object, q.queue(), 40, true, 0, params);
        EXPECT_EQ(object.fSubX, c.x) << c.value;
        EXPECT_EQ(object.fSubY, c.y) << c.value;
    }
    float dx = 0;
    float dy = 0;
    fetchPendingCorrection(object, dx, dy);
    EXPECT_EQ(dx, 10.0f);  // the small ones wait, unapplied
    EXPECT_EQ(dy, -10.0f);
    fetchPendingCorrection(object, dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}

TEST_F(MovementTest, TurningTakesTheShorterWayAndWraps)
{
    initMovingObject(object, 0, 0, {});
    const struct {
        int16_t current, wanted, after;
    } cases[] = {{31, 2, 0}, {0, 30, 31}, {5, 9, 6}, {9, 5, 8}, {4, 4, 4}};
    for (const auto& c : cases) {
        object.sDriveDirection = c.current;
        object.sDriveDirectionWanted = c.wanted;
        MovCmdBuffer<8> q;
        insertMovCmd(q.queue(), 0, MOVCMD_CHANGEDRIVEDIRECTION2, 0.0f);
        applyMovCmds(object, q.queue(), 40, true, 0, params);
        EXPECT_EQ(object.sDriveDirection, c.after) << c.current << " to " << c.wanted;
    }
}

TEST(AcceleratedMovement, PhasesRootsAndZeroDirection)
{
    // Accelerating from 0 to 10 at 20/s^2 takes 0.5 s over 2.5 units, then 0.5 s at 10.
    AccelStep s{0.0f, 100.0f};
    EXPECT_EQ(CAcceleratedMovement::step(s, 10.0f, 20.0f, 5.0f, 1.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(s.speed, 10.0f);
    EXPECT_FLOAT_EQ(s.dx, 7.5f);
    EXPECT_FLOAT_EQ(s.remaining, 92.5f);

    // Decelerating to 0 never covers a far waypoint: no root, the speed ends at 0 after 0.5 units.
    AccelStep slow{10.0f, 100.0f};
    EXPECT_EQ(CAcceleratedMovement::step(slow, 0.0f, 20.0f, 100.0f, 1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(slow.speed, 0.0f);
    EXPECT_FLOAT_EQ(slow.dy, 0.5f);

    // A near waypoint is reached inside the acceleration; the rest of the time is left over.
    AccelStep near{0.0f, 1.0f};
    const float left = CAcceleratedMovement::step(near, 10.0f, 2.0f, 2.0f, 2.0f, 1.0f, 0.0f);
    EXPECT_NEAR(left, 1.0f, 1e-5f);
    EXPECT_EQ(near.remaining, 0.0f);
    EXPECT_NEAR(near.speed, 2.0f, 1e-5f);

    // Constant speed past the waypoint stops on it.
    AccelStep cruise{10.0f, 4.0f};
    EXPECT_FLOAT_EQ(CAcceleratedMovement::step(cruise, 10.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f), 0.6f);
    EXPECT_FLOAT_EQ(cruise.dy, -4.0f);

    AccelStep still{10.0f, 4.0f};
    EXPECT_EQ(CAcceleratedMovement::step(still, 10.0f, 1.0f, 1.0f, 0.7f, 0.0f, 0.0f), 0.7f);
    EXPECT_EQ(still.dx, 0.0f);
}

TEST_F(MovementTest, PredictionsRunOnCopies)
{
    initMovingObject(object, 0, 0, {{0, 300}, {0, 100}});
    object.fSpeed = 20.0f;
    object.fWantedSpeed = 20.0f;
    // Still wanting to move: the path end and the heading of its last leg.
    MovementPrediction rest = simulateMovement(object, 0, params);
    EXPECT_EQ(rest.x, 0);
    EXPECT_EQ(rest.y, 300);
    EXPECT_EQ(rest.direction, 0);

    // Braking from 20 at 100/s^2: 2 units in 0.2 s.
    object.fWantedSpeed = 0.0f;
    rest = simulateMovement(object, 0, params);
    EXPECT_EQ(rest.x, 0);
    EXPECT_EQ(rest.y, 2);
    EXPECT_EQ(object.fSubY, 0.0f);
    EXPECT_EQ(object.fSpeed, 20.0f);

    object.fWantedSpeed = 20.0f;
    const MovementPrediction later = simulateMovementSteps(object, 500, 0, params);
    EXPECT_EQ(later.y, 10);
    EXPECT_EQ(object.fSubY, 0.0f);
    EXPECT_EQ(object.sPathIndex, 2);
}

TEST(DirectionTables, ChecksumIsPinned)
{
    fillDirectionTables();
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const float* values, size_t n) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values);
        for (size_t i = 0; i < n * sizeof(float); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    mix(dirX360, 360);
    mix(dirY360, 360);
    mix(dirX32, 32);
    mix(dirY32, 32);
    // A library update that moves one entry splits host and clients: it has to fail here first.
    EXPECT_EQ(hash, 0xf32394f805697fa7ull) << std::hex << hash;
}

// The prediction's step walks the speed-control and turn marks without a queue: every byte of the
// record ends as the queue's application leaves it, with the speed control running (marks on and
// between multiples of the periods, equal times of both kinds, no turn period, corners and the
// arrival inside a span).
TEST_F(MovementTest, MarkedSpanEndsAsTheQueueOfItsMarks)
{
    const struct {
        int32_t clock, turnPeriod, span;
        float speed, wanted;
    } cases[] = {
        {1000, 0, 500, 40.0f, 40.0f},   {1030, 50, 470, 0.0f, 60.0f}, {1000, 100, 500, 55.0f, 20.0f},
        {999, 33, 500, 70.0f, 70.0f},   {1250, 7, 250, 10.0f, 90.0f}, {-130, 40, 500, 60.0f, 60.0f},
        {1500, 250, 1000, 60.0f, 0.0f},
    };
    for (const auto& c : cases) {
        initMovingObject(object, 0, 0, {{200, 0}, {60, 30}, {40, 0}, {41, 1}});
        object.lObjAttribs2 = 0;  // the speed control runs
        object.sSinkLimit = 60;
        object.sDriveTurnPeriod = int16_t(c.turnPeriod);
        object.sDriveDirection = 20;
        object.fSpeed = c.speed;
        object.fWantedSpeed = c.wanted;
        _OBJECT marked;
        std::memcpy(static_cast<void*>(&marked), &object, sizeof(marked));
        for (int32_t step = 0; step < 3; ++step) {
            const int32_t clock = c.clock + step * c.span;
            MovCmdBuffer<kWorkingMovCmdCapacity> queue;
            insertPeriodicMovCmds(queue.queue(), clock, kSpeedControlPeriod, c.span, MOVCMD_SPEEDCONTROL);
            insertPeriodicMovCmds(queue.queue(), clock, object.sDriveTurnPeriod, c.span, MOVCMD_CHANGEDRIVEDIRECTION);
            applyMovCmds(object, queue.queue(), c.span, true, clock, params);
            simulateMarkedSpan(marked, c.span, clock, params);
            EXPECT_EQ(std::memcmp(&object, &marked, sizeof(marked)), 0) << c.clock << " " << c.turnPeriod << " " << step;
        }
        EXPECT_NE(object.fSubX, 0.0f) << c.clock;
    }
}
