// Collision avoidance: who gives way to whom, the speed a yielding unit is capped at, the pairs
// the look leaves out, the twice-a-second counter, idle units and the near-destination test.
#include "behaviour/units/collisionavoidance.h"
#include "movement/routeserver.h"
#include "objects/motion/collision.h"
#include "objects/motion/movementstep.h"
#include "objects/motion/pathfollowing.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace zq;

namespace {

// Column 123 lets a type's units avoid each other (without it they carry lObjAttribs2 bit 16).
constexpr int16_t kCar = 11;       // collision radius 12, avoidance radius 30, yields at up to 20
constexpr int16_t kCrawler = 12;   // the same, yielding at up to 3
constexpr int16_t kWide = 13;      // collision radius 400
constexpr uint32_t kNoPathSpeedLimit = 1u << 24;
constexpr int32_t kTick = 40;

class AvoidanceTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        fillDirectionTables();
        types().load();
        routeServer().clear();
        setGameTime(5000);
    }
    // The cars, the crawlers and a type as wide as it likes (column 24), avoiding within `wideReach`.
    static test::TypeTable types(int32_t wideReach = 0)
    {
        return test::TypeTable()
            .set(kWide, 98, {3})
            .set(kWide, 24, {400})
            .set(kWide, 25, {wideReach})
            .set(kWide, 123, {1})
            .setFloats(kWide, 16, {20.0f, 100000.0f, 24.0f})
            .setFloats(kWide, 14, {100000.0f})
            .set(kCar, 98, {3})
            .set(kCar, 24, {12})
            .set(kCar, 25, {30})
            .set(kCar, 123, {1})
            .setFloats(kCar, 16, {20.0f, 100000.0f, 24.0f})
            .setFloats(kCar, 14, {100000.0f})
            .set(kCrawler, 98, {3})
            .set(kCrawler, 24, {12})
            .set(kCrawler, 25, {30})
            .set(kCrawler, 123, {1})
            .setFloats(kCrawler, 16, {3.0f, 100000.0f, 24.0f})
            .setFloats(kCrawler, 14, {100000.0f});
    }
    void TearDown() override
    {
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    // A unit driving from (x, y) toward a point far along (dx, dy) at the speed, ranked by its
    // maximum speed; its avoidance look is due with the next tick.
    _OBJECT* car(int16_t x, int16_t y, int32_t dx, int32_t dy, float speed, int16_t rank, int16_t type = kCar)
    {
        _OBJECT* o = create(type, 1, x, y);
        EXPECT_NE(o, nullptr);
        if (!o)
            return nullptr;
        made.push_back(o);
        o->fSubX = x;
        o->fSubY = y;
        o->fGpeSpeedFactor = 1.0f;
        o->lObjAttribs2 |= kNoPathSpeedLimit;
        setObjectPath(*o, {{float(x + dx * 1500), float(y + dy * 1500)}});
        do_obj_popPathPoint(*o, false);
        o->sDriveDirection = o->sDriveDirectionWanted;
        o->sSinkLimit = rank;
        o->fSpeed = speed;
        o->fWantedSpeed = speed;
        o->lAvoidPhase = 500 - kTick;
        o->lObjAttribs1 &= ~kAttr1IdleForAvoidance;  // its own look clears it once it drives
        return o;
    }
    void look(_OBJECT* o)
    {
        setGameTime(5000);
        advanceGameTime(kTick);
        do_obj_avoidCollisions(o);
    }
    bool yields(const _OBJECT* o) const { return (o->lObjAttribs3 & kAttr3LimitB) != 0; }

    std::vector<_OBJECT*> made;
};

TEST_F(AvoidanceTest, EqualUnitsDrivingAtEachOtherDoNotYieldByThisRule)
{
    _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
    _OBJECT* b = car(1040, 1000, -1, 0, 50.0f, 50);
    ASSERT_TRUE(CCollision::willObjectsCollide(*a, *b)) << "the rule, not the prediction, spares them";
    look(a);
    look(b);
    EXPECT_FALSE(yields(a));
    EXPECT_FALSE(yields(b));
    EXPECT_EQ(a->fWantedSpeed, 50.0f);
    EXPECT_EQ(b->fWantedSpeed, 50.0f);
}

// Two units of equal rank coming head-on turn aside instead: the one that looks first turns over a
// point off its way, away from the other (to its right when the other comes straight on), one
// point at a time until it reaches it.
TEST_F(AvoidanceTest, EqualUnitsComingHeadOnTurnAsideAwayFromEachOther)
{
    const struct Case {
        const char* name;
        int16_t by;        // B's y; A drives east at y 1000, B west from x 1040
        bool bLooks;       // B looks first, else A
        float sideOfWay;   // where the detour lies across the looker's way: + its right, - its left
    } cases[] = {
        {"straight on, A looks: A keeps right", 1000, false, 1.0f},
        {"straight on, B looks: B keeps right", 1000, true, 1.0f},
        {"B a little to A's right, A looks: A turns left", 1010, false, -1.0f},
        {"B a little to A's right, B looks: B turns left", 1010, true, -1.0f},
        {"B a little to A's left, A looks: A keeps right", 990, false, 1.0f},
        {"B a little to A's left, B looks: B keeps right", 990, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
        _OBJECT* b = car(1040, c.by, -1, 0, 50.0f, 50);
        _OBJECT* looker = c.bLooks ? b : a;
        const float heading = c.bLooks ? -1.0f : 1.0f;  // along x
        const float x0 = looker->fSubX;
        const float y0 = looker->fSubY;
        look(looker);
        EXPECT_FALSE(yields(looker)) << "it keeps its speed";
        EXPECT_EQ(looker->fWantedSpeed, 50.0f);
        ASSERT_TRUE(do_obj_isDetouring(*looker));
        const _vector2D via = pathPoints(*looker)[looker->sPathIndex - 1];
        // Both radii (12 + 12) and the margin of 8 to the side, as far ahead; right of a way
        // along +x is +y.
        EXPECT_EQ((via.y - y0) * heading, 32.0f * c.sideOfWay);
        EXPECT_EQ((via.x - x0) * heading, 32.0f);
        // The way on is kept behind the detour, and a later look adds no second one (at most it
        // turns the unit again over another point instead of this one).
        EXPECT_EQ(pathPoints(*looker)[0].x, x0 + heading * 1500.0f);
        const int16_t index = looker->sPathIndex;
        looker->lAvoidPhase = 500 - kTick;
        look(looker);
        EXPECT_EQ(looker->sPathIndex, index);
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        made.clear();
        world().deleteAllObjects();
    }
}

// The side a unit turns to must keep its way to the point clear of the units around it: with a
// unit of its own squad driving alongside on its right, it turns left of one coming straight on;
// when neither side is clear it keeps to its right as before.
TEST_F(AvoidanceTest, AUnitTurnsAsideToTheSideClearOfTheUnitsAround)
{
    const struct Case {
        const char* name;
        std::vector<int16_t> alongside;  // y of units driving east beside A (A at y 1000)
        float sideOfWay;                 // + A's right (+y), - its left
    } cases[] = {
        {"nobody beside: keeps right", {}, 1.0f},
        {"one 30 to its right: turns left", {1030}, -1.0f},
        {"one 30 to its left: keeps right", {970}, 1.0f},
        {"one 80 to its right, clear: keeps right", {1080}, 1.0f},
        {"one on each side: keeps right", {970, 1030}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
        car(1100, 1000, -1, 0, 50.0f, 50);
        for (const int16_t y : c.alongside)
            car(1000, y, 1, 0, 50.0f, 50)->lAvoidPhase = 0;
        look(a);
        ASSERT_TRUE(do_obj_isDetouring(*a));
        const _vector2D via = pathPoints(*a)[a->sPathIndex - 1];
        EXPECT_EQ(via.y - 1000.0f, 32.0f * c.sideOfWay);
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        made.clear();
        world().deleteAllObjects();
    }
}

// Two pairs of units meet head-on on neighbouring lanes (two squads driving at each other): the
// first to look turns aside toward the other lane, where the second pair comes head-on. Whatever the
// lanes and the order of their looks, no two of the four (of either side) drive through each other
// and all get past: the two of a pair turn to opposite sides of the map even when one of them
// already drives at an angle, a unit turns to the side whose way keeps clear of the others, and a
// unit whose detour leads into another one coming head-on turns aside again.
TEST_F(AvoidanceTest, TwoPairsMeetingHeadOnOnNeighbouringLanesAllPass)
{
    // When the look of A1, A2 (eastbound) and B1, B2 (westbound) is due, in ms.
    const struct Order {
        int32_t a1, a2, b1, b2;
    } orders[] = {
        {40, 40, 40, 40}, {40, 360, 520, 360}, {280, 160, 40, 40}, {40, 160, 40, 440}, {280, 40, 200, 120}, {440, 40, 200, 320},
    };
    float closest = 1e9f;
    for (const int16_t gap : {30, 40, 50, 60}) {
        for (const int16_t behind : {0, 20}) {  // how far B2 starts behind B1
            for (const Order& order : orders) {
                SCOPED_TRACE("lanes " + std::to_string(gap) + " apart, B2 " + std::to_string(behind) +
                             " behind, looks at " + std::to_string(order.a1) + " " + std::to_string(order.a2) + " " +
                             std::to_string(order.b1) + " " + std::to_string(order.b2) + " ms");
                _OBJECT* east[2] = {car(1000, 1011, 1, 0, 45.0f, 45), car(1000, int16_t(1011 + gap), 1, 0, 45.0f, 45)};
                _OBJECT* west[2] = {car(1180, 1011, -1, 0, 45.0f, 45),
                                    car(int16_t(1180 + behind), int16_t(1011 + gap), -1, 0, 45.0f, 45)};
                ASSERT_TRUE(east[0] && east[1] && west[0] && west[1]);
                for (_OBJECT* o : made)
                    o->lObjAttribs2 &= ~kNoPathSpeedLimit;  // the speed review lifts a unit that gave way again
                east[0]->lAvoidPhase = 500 - order.a1;
                east[1]->lAvoidPhase = 500 - order.a2;
                west[0]->lAvoidPhase = 500 - order.b1;
                west[1]->lAvoidPhase = 500 - order.b2;
                float nearest = 1e9f;
                bool turned = false;
                setGameTime(5000);
                for (int32_t tick = 0; tick < 250; ++tick) {
                    const int32_t start = getGameTime();
                    advanceGameTime(kTick);
                    for (_OBJECT* o : made) {
                        do_obj_avoidCollisions(o);
                        turned = turned || do_obj_isDetouring(*o);
                        MovCmdBuffer<64> queue;
                        queuePeriodicMovCmds(*o, queue.queue(), start, kTick);
                        applyMovementStep(*o, queue.queue(), kTick, start);
                    }
                    for (size_t i = 0; i < made.size(); ++i)
                        for (size_t j = i + 1; j < made.size(); ++j)
                            nearest = std::min(nearest, std::hypot(made[i]->fSubX - made[j]->fSubX,
                                                                   made[i]->fSubY - made[j]->fSubY));
                }
                EXPECT_TRUE(turned);
                // Two cars touch at 24 (collision radii of 12); the look every 500 ms may let two
                // brush each other, never drive through.
                EXPECT_GE(nearest, 16.0f) << "no two drive through each other";
                closest = std::min(closest, nearest);
                for (const _OBJECT* a : east)
                    EXPECT_GT(a->fSubX, 1250.0f) << "the eastbound get past";
                for (const _OBJECT* b : west)
                    EXPECT_LT(b->fSubX, 930.0f) << "the westbound get past";
                for (_OBJECT* o : made)
                    freeObjectPath(*o);
                made.clear();
                world().deleteAllObjects();
            }
        }
    }
    std::printf("head-on on neighbouring lanes: closest %.1f\n", double(closest));
}

// The look reads no further than the unit's own column 25 plus the widest column 25 of the
// database, which it finds again when the database changes.
TEST_F(AvoidanceTest, TheLookReachesAsFarAsTheWidestAvoidanceRadius)
{
    _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
    _OBJECT* b = car(1410, 1000, 1, 0, 30.0f, 50, kWide);
    ASSERT_TRUE(CCollision::willObjectsCollide(*a, *b)) << "400 + 12 wide, 410 apart";
    look(a);
    EXPECT_FALSE(yields(a)) << "30 + 0 is out of reach";

    types(400).load();
    a->lAvoidPhase = 500 - kTick;
    look(a);
    EXPECT_TRUE(yields(a)) << "30 + 400 reaches it";
    EXPECT_EQ(a->sYieldTarget, b->sObjNr);
    EXPECT_EQ(a->fWantedSpeed, 15.0f);
}

// The look leaves out the predictions that cannot change its choice (a unit to yield to is chosen
// and the candidate would not lower the cap). Dense lanes driving both ways at two ranks, speeds
// apart from the ranks, looks falling due at different ticks, 80 ticks of movement: every unit's
// place, speeds, cap, yield target and path step are the same tick by tick as with the plain look
// that predicts them all.
TEST_F(AvoidanceTest, TheLookGivesWhatThePlainLookPredictingEveryCandidateGives)
{
    struct State {
        float x, y, speed, wanted, cap;
        uint32_t limited;
        int16_t yieldTarget, pathIndex, pathCount;
        bool operator==(const State&) const = default;
    };
    int32_t yielded = 0;
    int32_t detoured = 0;
    const auto run = [&](bool plain) {
        setAvoidanceEveryPrediction(plain);
        for (int16_t lane = 0; lane < 6; ++lane) {
            const int32_t dx = lane % 2 == 0 ? 1 : -1;
            for (int16_t slot = 0; slot < 10; ++slot) {
                // Two ranks, speeds apart from the rank: a unit may find several it must yield to.
                const auto rank = int16_t(40 + (slot % 2) * 5);
                const auto speed = float(30 + (slot * 7 + lane) % 5 * 5);
                _OBJECT* o = car(int16_t(1000 + slot * 30 + (lane % 3) * 13), int16_t(1000 + lane * 18), dx, 0,
                                 speed, rank);
                if (!o)
                    continue;
                o->lAvoidPhase = (lane * 10 + slot) * 37 % 500;
                o->lObjAttribs2 &= ~kNoPathSpeedLimit;
            }
        }
        std::vector<State> trace;
        setGameTime(5000);
        for (int32_t tick = 0; tick < 80; ++tick) {
            const int32_t start = getGameTime();
            advanceGameTime(kTick);
            for (_OBJECT* o : made) {
                do_obj_avoidCollisions(o);
                MovCmdBuffer<64> queue;
                queuePeriodicMovCmds(*o, queue.queue(), start, kTick);
                applyMovementStep(*o, queue.queue(), kTick, start);
                // The yield target of a unit that gives way, as the target's place in the scene: the
                // object numbers differ between the runs.
                const bool limited = (o->lObjAttribs3 & kAttr3LimitB) != 0;
                const auto target = std::find_if(made.begin(), made.end(), [o, limited](const _OBJECT* t) {
                    return limited && t->sObjNr == o->sYieldTarget;
                });
                trace.push_back({o->fSubX, o->fSubY, o->fSpeed, o->fWantedSpeed, o->fAvoidSpeedLimit,
                                 o->lObjAttribs3 & kAttr3LimitB, int16_t(target - made.begin()), o->sPathIndex,
                                 o->sPathCount});
                yielded += (o->lObjAttribs3 & kAttr3LimitB) != 0;
                detoured += do_obj_isDetouring(*o);
            }
        }
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        made.clear();
        world().deleteAllObjects();
        return trace;
    };
    const std::vector<State> plain = run(true);
    yielded = 0;
    detoured = 0;
    const std::vector<State> fast = run(false);
    setAvoidanceEveryPrediction(false);
    EXPECT_GT(yielded, 100) << "units give way";
    EXPECT_GT(detoured, 10) << "units turn aside";
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i)
        ASSERT_TRUE(fast[i] == plain[i]) << "unit " << i % 60 << " at tick " << i / 60;
}

TEST_F(AvoidanceTest, AYieldingUnitIsCappedAtHalfTheSpeedOfTheUnitItWouldHit)
{
    const struct Case {
        const char* name;
        int16_t type, rankA, rankB;
        float speedA, speedB;
        float cap;         // 0: A does not yield
        bool frontYields;  // B, looking back at A, gives way (a lower rank gives way either way)
    } cases[] = {
        {"equal rank behind a slower one: half its speed", kCar, 50, 50, 50.0f, 30.0f, 15.0f, false},
        {"half its speed above column 16: column 16", kCar, 50, 50, 100.0f, 46.0f, 20.0f, false},
        {"a lower rank behind a faster-ranked one: never below 5", kCar, 40, 80, 50.0f, 8.0f, 5.0f, false},
        {"a lower rank gives way at the minimum speed", kCar, 40, 80, 50.0f, 30.0f, 5.0f, false},
        {"column 16 of 3: the minimum 5 wins", kCrawler, 50, 50, 50.0f, 30.0f, 5.0f, false},
        {"a higher rank has way", kCar, 80, 40, 50.0f, 30.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* a = car(1000, 1000, 1, 0, c.speedA, c.rankA, c.type);
        _OBJECT* b = car(1040, 1000, 1, 0, c.speedB, c.rankB);
        ASSERT_TRUE(CCollision::willObjectsCollide(*a, *b));
        look(a);
        if (c.cap == 0.0f) {
            EXPECT_FALSE(yields(a));
            EXPECT_EQ(a->fWantedSpeed, c.speedA);
        } else {
            EXPECT_TRUE(yields(a));
            EXPECT_EQ(a->fAvoidSpeedLimit, c.cap);
            EXPECT_EQ(a->fWantedSpeed, c.cap);
            EXPECT_EQ(a->sYieldTarget, b->sObjNr);
            // The cap holds against a raise until the next look finds no unit to give way to.
            EXPECT_TRUE(do_obj_stepSpeed(*a, 50.0f));
            EXPECT_EQ(a->fWantedSpeed, c.cap);
        }
        look(b);
        EXPECT_EQ(yields(b), c.frontYields);
        EXPECT_EQ(b->fWantedSpeed, c.frontYields ? 5.0f : c.speedB);
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        made.clear();
        world().deleteAllObjects();
    }
}

TEST_F(AvoidanceTest, PairsTheLookLeavesOut)
{
    const struct Case {
        const char* name;
        void (*arrange)(_OBJECT* a, _OBJECT* b);
        int16_t bx;
    } cases[] = {
        {"the other already gives way to this unit",
         [](_OBJECT* a, _OBJECT* b) {
             b->lObjAttribs3 |= kAttr3LimitB;
             b->sYieldTarget = a->sObjNr;
         },
         1040},
        {"the other stands idle", [](_OBJECT*, _OBJECT* b) { b->lObjAttribs1 |= kAttr1IdleForAvoidance; }, 1040},
        {"the other is near its destination", [](_OBJECT*, _OBJECT* b) { setObjectPath(*b, {{1200.0f, 1000.0f}}); },
         1040},
        {"both without mutual avoidance",
         [](_OBJECT* a, _OBJECT* b) {
             a->lObjAttribs2 |= kAttr2NoMutualAvoidance;
             b->lObjAttribs2 |= kAttr2NoMutualAvoidance;
         },
         1040},
        {"heights 10 apart", [](_OBJECT*, _OBJECT* b) { b->sHeight = 10; }, 1040},
        {"beyond both avoidance radii", [](_OBJECT*, _OBJECT*) {}, 1061},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
        _OBJECT* b = car(c.bx, 1000, 1, 0, 10.0f, 50);
        c.arrange(a, b);
        look(a);
        EXPECT_FALSE(yields(a));
        EXPECT_EQ(a->fWantedSpeed, 50.0f);
        for (_OBJECT* o : made)
            freeObjectPath(*o);
        made.clear();
        world().deleteAllObjects();
    }
    // The same pair without any of these: A gives way.
    _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
    car(1040, 1000, 1, 0, 10.0f, 50);
    look(a);
    EXPECT_TRUE(yields(a));
    // One unit with the bit is not enough.
    a = car(2000, 2000, 1, 0, 50.0f, 50);
    car(2040, 2000, 1, 0, 10.0f, 50);
    a->lObjAttribs2 |= kAttr2NoMutualAvoidance;
    look(a);
    EXPECT_TRUE(yields(a));
}

TEST_F(AvoidanceTest, TheLookRunsEvery500MsAndALaterLookLiftsTheCap)
{
    _OBJECT* a = car(1000, 1000, 1, 0, 50.0f, 50);
    _OBJECT* b = car(1040, 1000, 1, 0, 30.0f, 50);
    a->lAvoidPhase = 400;
    look(a);
    EXPECT_FALSE(yields(a)) << "440 ms: not yet";
    EXPECT_EQ(a->lAvoidPhase, 440);
    a->lAvoidPhase = 490;
    look(a);
    EXPECT_TRUE(yields(a));
    EXPECT_EQ(a->lAvoidPhase, 30) << "the remainder is kept";

    // The unit in front drives off: the next look finds nothing to give way to and lifts the cap.
    b->fSubX = 1400.0f;
    b->fSubY = 1000.0f;
    a->lAvoidPhase = 499;
    look(a);
    EXPECT_FALSE(yields(a));
    EXPECT_EQ(a->fWantedSpeed, 15.0f) << "the speed review raises it again, not the look";
}

TEST_F(AvoidanceTest, AnIdleUnitTakesNoPartAndStops)
{
    _OBJECT* a = create(kCar, 1, 1000, 1000);
    _OBJECT* b = car(1040, 1000, -1, 0, 30.0f, 50);
    a->sPathIndex = 0;
    a->fSpeed = 7.0f;
    a->fWantedSpeed = 0.0f;
    a->lAvoidPhase = 499;
    look(a);
    EXPECT_EQ(a->fSpeed, 0.0f);
    EXPECT_NE(a->lObjAttribs1 & kAttr1IdleForAvoidance, 0u);
    EXPECT_EQ(a->lAvoidPhase, 499) << "an idle unit does not count";
    // A driving unit clears the bit.
    b->lObjAttribs1 |= kAttr1IdleForAvoidance;
    look(b);
    EXPECT_EQ(b->lObjAttribs1 & kAttr1IdleForAvoidance, 0u);
}

TEST_F(AvoidanceTest, NearDestinationMeansWithin200UnitsOfPointZero)
{
    const struct Case {
        const char* name;
        std::vector<_vector2D> path;
        bool near;
    } cases[] = {
        {"no path", {}, false},
        {"200 units away", {{1200.0f, 1000.0f}}, true},
        {"201 units away", {{1201.0f, 1000.0f}}, false},
        {"point 0 counts, not the next point", {{1100.0f, 1000.0f}, {1500.0f, 1000.0f}}, true},
        {"far destination behind a near point", {{1500.0f, 1000.0f}, {1010.0f, 1000.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* o = create(kCar, 1, 1000, 1000);
        if (!c.path.empty())
            setObjectPath(*o, c.path);
        EXPECT_EQ(do_obj_isNearDestination(o), c.near);
        freeObjectPath(*o);
    }
    EXPECT_FALSE(do_obj_isNearDestination(nullptr));
}

}  // namespace
