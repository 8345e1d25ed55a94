// Collision prediction on record copies and the intercept solver: the reach of the radii, the
// instants the prediction tests, its first step on an odd clock, a world left as it was, and
// intercepts checked against a brute-force search.
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "map/savegame/objectchunks.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/collision.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectcreation.h"
#include "objecttestworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int16_t kWide = 1;    // collision radius 15
constexpr int16_t kThin = 2;    // collision radius 1
constexpr int16_t kBare = 3;    // no radius cell
constexpr uint32_t kNoPathSpeedLimit = 1u << 24;

class CollisionTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        // Column 16: approach speed, acceleration, approach distance; column 14: deceleration.
        test::TypeTable()
            .set(kWide, 98, {3})
            .set(kWide, 24, {15})
            .setFloats(kWide, 16, {20.0f, 100000.0f, 24.0f})
            .setFloats(kWide, 14, {100000.0f})
            .set(kThin, 98, {3})
            .set(kThin, 24, {1})
            .setFloats(kThin, 16, {20.0f, 100000.0f, 24.0f})
            .setFloats(kThin, 14, {100000.0f})
            .set(kBare, 98, {3})
            .load();
        world().createSectorGrids(4096, 4096);
        world().initialState = 2;
        layer.session().host = true;
        setObjectMessages(&messages);
        setGameTime(5000);
    }
    void TearDown() override
    {
        routeServer().clear();
        world().deleteAllObjects();
        setObjectMessages(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    _OBJECT* place(int16_t type, float x, float y)
    {
        _OBJECT* o = createMainObject(world(), 1, type, int16_t(x), int16_t(y));
        EXPECT_NE(o, nullptr);
        if (o) {
            o->fSubX = x;
            o->fSubY = y;
            o->fGpeSpeedFactor = 1.0f;
        }
        return o;
    }
    // Drives toward the point at a constant speed (no speed review changes it).
    void drive(_OBJECT* o, float toX, float toY, float speed)
    {
        setObjectPath(*o, {{toX, toY}});
        do_obj_popPathPoint(*o, false);
        o->lObjAttribs2 |= kNoPathSpeedLimit;
        o->sSinkLimit = int16_t(speed);
        o->fSpeed = speed;
        o->fWantedSpeed = speed;
    }

    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    CNetMsgObjectMessages messages{layer};
};

TEST_F(CollisionTest, StandingObjectsCollideWithinTheSumOfTheirRadii)
{
    const struct Case {
        const char* name;
        int16_t typeA, typeB;
        float distance;
        bool collide;
    } cases[] = {
        {"radii 15 + 15, 30 apart", kWide, kWide, 30.0f, true},
        {"radii 15 + 15, 31 apart", kWide, kWide, 31.0f, false},
        {"radii 15 + 1, 16 apart", kWide, kThin, 16.0f, true},
        {"no radius cell counts as 0", kBare, kBare, 0.5f, false},
        {"no radius cell, on the same point", kBare, kBare, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* a = place(c.typeA, 1000.0f, 1000.0f);
        _OBJECT* b = place(c.typeB, 1000.0f + c.distance, 1000.0f);
        EXPECT_EQ(CCollision::willObjectsCollide(*a, *b), c.collide);
        EXPECT_EQ(CCollision::willObjectsCollide(*b, *a), c.collide);
        world().deleteAllObjects();
    }
}

TEST_F(CollisionTest, DistancesAreTestedOnlyAtTheEndsOfThreeSteps)
{
    // With the clock on a multiple of 500 the tests fall 500, 1000 and 1500 ms ahead.
    const struct Case {
        const char* name;
        float ax, aSpeed, bx, bSpeed;
        bool collide;
    } cases[] = {
        {"they meet 1500 ms ahead", 0.0f, 100.0f, 175.0f, 0.0f, true},
        {"they meet only 1600 ms ahead", 0.0f, 100.0f, 190.0f, 0.0f, false},
        {"they meet 500 ms ahead", 0.0f, 100.0f, 70.0f, 0.0f, true},
        // 200 units a second each: at 500 100 apart, they pass at 750, at 1000 100 apart again.
        {"they pass through each other between two instants", 0.0f, 200.0f, 300.0f, 200.0f, false},
        {"they drive into each other 1000 ms ahead", 0.0f, 100.0f, 220.0f, 100.0f, true},
    };
    for (const int32_t clock : {5000, 6500}) {
        setGameTime(clock);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(clock));
            _OBJECT* a = place(kWide, c.ax, 500.0f);
            _OBJECT* b = place(kWide, c.bx, 500.0f);
            drive(a, 3000.0f, 500.0f, c.aSpeed);
            if (c.bSpeed > 0.0f)
                drive(b, -3000.0f, 500.0f, c.bSpeed);
            EXPECT_EQ(CCollision::willObjectsCollide(*a, *b), c.collide);
            freeObjectPath(*a);
            freeObjectPath(*b);
            world().deleteAllObjects();
        }
    }
}

TEST_F(CollisionTest, OnAnOddClockTheFirstStepEndsOnTheNextMultipleOf500)
{
    // A stands and starts at 100 units a second at its first speed review; B crosses A's lane
    // at 1000 units a second, over A's point 20 units on exactly 266 ms ahead. At clock 1234 the
    // first step lasts 266 ms and its first review lies at 66 ms: A has gone 20 units then.
    const struct Case {
        const char* name;
        int32_t clock;
        float crossingX;
        bool collide;
    } cases[] = {
        {"review at 66, test at 266", 1234, 20.0f, true},
        {"a review at 0 would have gone 26.6", 1234, 26.6f, false},
        {"on a multiple the first test lies at 500", 1500, 20.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGameTime(c.clock);
        _OBJECT* a = place(kThin, 0.0f, 0.0f);
        setObjectPath(*a, {{3000.0f, 0.0f}});
        do_obj_popPathPoint(*a, false);
        a->sSinkLimit = 100;
        a->fSpeed = 0.0f;
        a->fWantedSpeed = 0.0f;
        _OBJECT* b = place(kThin, c.crossingX, -266.0f);
        setObjectPath(*b, {{c.crossingX, 3000.0f}});
        do_obj_popPathPoint(*b, false);
        b->lObjAttribs2 |= kNoPathSpeedLimit;
        b->fSpeed = 1000.0f;
        b->fWantedSpeed = 1000.0f;
        EXPECT_EQ(CCollision::willObjectsCollide(*a, *b), c.collide);
        EXPECT_EQ(a->fWantedSpeed, 0.0f) << "the real record keeps its speed";
        freeObjectPath(*a);
        freeObjectPath(*b);
        world().deleteAllObjects();
    }
}

TEST_F(CollisionTest, APredictionLeavesTheWorldAsItWas)
{
    // A reaches its destination inside the horizon (an arrival, a stop and its message on a real
    // run), its speed review changes its wanted speed, and B turns toward its next point.
    _OBJECT* a = place(kWide, 100.0f, 100.0f);
    setObjectPath(*a, {{160.0f, 100.0f}, {130.0f, 100.0f}});
    do_obj_popPathPoint(*a, false);
    a->sSinkLimit = 100;
    a->sDriveTurnPeriod = 40;
    _OBJECT* b = place(kWide, 400.0f, 100.0f);
    setObjectPath(*b, {{100.0f, 400.0f}, {150.0f, 100.0f}});
    do_obj_popPathPoint(*b, false);
    b->sSinkLimit = 150;
    b->fSpeed = 150.0f;
    b->fWantedSpeed = 150.0f;
    b->sDriveTurnPeriod = 30;
    routeServer().clear();
    const std::string before = sm_dumpObjectWorld();
    const int32_t scheduled = layer.buffer(NetStream::Scheduled).length;
    const int32_t immediate = layer.buffer(NetStream::Immediate).length;
    const int16_t pendingA = routeServer().pendingCount(a->sObjNr);
    const int16_t pendingB = routeServer().pendingCount(b->sObjNr);
    for (const int32_t clock : {5000, 5234, 5999}) {
        setGameTime(clock);
        CCollision::willObjectsCollide(*a, *b);
        CCollision::willObjectsCollide(*b, *a);
    }
    EXPECT_EQ(sm_dumpObjectWorld(), before);
    EXPECT_EQ(layer.buffer(NetStream::Scheduled).length, scheduled);
    EXPECT_EQ(layer.buffer(NetStream::Immediate).length, immediate);
    EXPECT_EQ(routeServer().pendingCount(a->sObjNr), pendingA);
    EXPECT_EQ(routeServer().pendingCount(b->sObjNr), pendingB);
    EXPECT_FALSE(movementSimulation());
    freeObjectPath(*a);
    freeObjectPath(*b);
}

// ---- the intercept ----

struct Meeting {
    bool found = false;
    double t = 0.0, x = 0.0, y = 0.0;  // y doubled
};

// The earliest time at which a shot from the shooter (leaving at the offset, then flying at the
// speed, in real map units) can reach the target's point: scanned in small steps, then halved.
Meeting bruteForce(double sx, double sy2, double s, double off, double tx, double ty2, double vx, double vy)
{
    const auto gap = [&](double t) {
        const double px = tx + vx * t;
        const double py = ty2 / 2.0 + vy * t;
        return std::hypot(px - sx, py - sy2 / 2.0) - (off + s * t);
    };
    Meeting m;
    double previous = 0.0;
    if (gap(0.0) <= 0.0)
        return m;
    for (double t = 0.001; t < 200.0; t += 0.001) {
        if (gap(t) > 0.0) {
            previous = t;
            continue;
        }
        double lo = previous, hi = t;
        for (int32_t i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2.0;
            (gap(mid) > 0.0 ? lo : hi) = mid;
        }
        m.found = true;
        m.t = hi;
        m.x = tx + vx * hi;
        m.y = ty2 + 2.0 * vy * hi;
        return m;
    }
    return m;
}

TEST(Intercept, AStandingTargetGivesItsPointAndDistanceOverSpeed)
{
    float x = 0.0f, y = 0.0f, t = 0.0f;
    // 300 across and 400 down: y doubled is 800.
    ASSERT_TRUE(CCollision::computeIntercept(10.0f, 20.0f, 100.0f, 0.0f, 310.0f, 820.0f, 1.0f, 0.0f, 0.0f, x, y, &t));
    EXPECT_EQ(x, 310.0f);
    EXPECT_EQ(y, 820.0f);
    EXPECT_FLOAT_EQ(t, 5.0f);
    // The time is optional.
    EXPECT_TRUE(CCollision::computeIntercept(0.0f, 0.0f, 50.0f, 0.0f, 5.0f, 5.0f, 0.0f, 0.0f, 30.0f, x, y));
}

TEST(Intercept, NoMeetingAnswersFalse)
{
    const struct Case {
        const char* name;
        float shotSpeed, tx, ty, dirX, dirY, speed;
    } cases[] = {
        {"fleeing straight away faster than the shot", 100.0f, 100.0f, 0.0f, 1.0f, 0.0f, 200.0f},
        {"fleeing down faster than the shot", 100.0f, 0.0f, 200.0f, 0.0f, 1.0f, 150.0f},
        {"a shot speed of 0, standing target", 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a shot speed of 0, moving target", 0.0f, 100.0f, 0.0f, 0.0f, 1.0f, 10.0f},
        {"a negative shot speed", -100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a non-finite target speed", 100.0f, 100.0f, 0.0f, 1.0f, 0.0f, NAN},
        {"a non-finite target point", 100.0f, INFINITY, 0.0f, 1.0f, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float x = -7.0f, y = -7.0f, t = -7.0f;
        EXPECT_FALSE(
            CCollision::computeIntercept(0.0f, 0.0f, c.shotSpeed, 0.0f, c.tx, c.ty, c.dirX, c.dirY, c.speed, x, y, &t));
        EXPECT_EQ(x, -7.0f) << "outputs are left alone";
        EXPECT_EQ(t, -7.0f);
    }
}

TEST(Intercept, MovingTargetsAgreeWithABruteForceSearch)
{
    const struct Case {
        float sx, sy2, speed, offset, tx, ty2, angle, targetSpeed;
    } cases[] = {
        {0, 0, 600, 0, 300, 0, 90, 45},        // crossing down
        {0, 0, 600, 0, 300, 0, 270, 45},       // crossing up
        {0, 0, 250, 0, 200, 400, 0, 60},       // below and to the right, moving right
        {100, 100, 400, 10, -200, 300, 180, 120},
        {0, 0, 300, 0, 500, -600, 45, 100},
        {50, -40, 600, 20, 50, 600, 200, 80},  // straight below, moving away and aside
        {0, 0, 200, 0, -300, -200, 300, 150},
        {0, 0, 600, 0, 100, 0, 180, 100},      // coming straight at the shooter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target (" << c.tx << ", " << c.ty2 << ") at " << c.angle << " degrees");
        // Directions as the map has them: a unit vector in map units, y not doubled.
        const double radians = double(c.angle) * 3.14159265358979 / 180.0;
        const float dirX = float(std::cos(radians)), dirY = float(std::sin(radians));
        const Meeting m = bruteForce(c.sx, c.sy2, c.speed, c.offset, c.tx, c.ty2, double(dirX) * c.targetSpeed,
                                     double(dirY) * c.targetSpeed);
        ASSERT_TRUE(m.found);
        float x = 0.0f, y = 0.0f, t = 0.0f;
        ASSERT_TRUE(CCollision::computeIntercept(c.sx, c.sy2, c.speed, c.offset, c.tx, c.ty2, dirX, dirY,
                                                 c.targetSpeed, x, y, &t));
        EXPECT_NEAR(x, m.x, 1.0);
        EXPECT_NEAR(y, m.y, 1.0);
        EXPECT_NEAR(t, m.t, 1.0 / c.speed);
    }
}

}  // namespace
