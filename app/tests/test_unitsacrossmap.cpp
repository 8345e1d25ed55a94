// End to end, headless: units of the sample types for two parties sent across the generated sample
// level's ground, through the level loader, the route map and path sectors, the game's route server,
// the move order and the game tick that moves them; arrival, walkable ground and repeatability.
#include "app/tests/recordhash.h"
#include "app/tests/samplemovement.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zq {
namespace {

// A run advances the game by 2500 steps of 40, 100000 in all, and takes a hash after each 100th
// step, which makes 25 hashes.
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 2500;
constexpr int32_t kHashEvery = 100;

// One unit to create at (x, y) for a party, and the point (tx, ty) it is sent to. Both points must
// be walkable, or run() reports a bad order.
struct Order {
    int16_t party, type;
    int16_t x, y;
    int16_t tx, ty;
};

// West to east and back, through the ridge's gap and round the pond.
const Order kOrders[] = {
    {1, 1, 150, 300, 1850, 1700},  {1, 1, 150, 700, 1800, 1500},  {1, 2, 200, 1000, 1850, 980},
    {1, 2, 250, 1500, 1700, 300},  {1, 3, 300, 1900, 1500, 200},  {2, 1, 1900, 200, 150, 1800},
    {2, 1, 1850, 900, 300, 1000},  {2, 2, 1800, 1300, 200, 400},  {2, 2, 1900, 1850, 250, 250},
    {2, 3, 1600, 1000, 400, 1950},
};

// Failures are collected as text because run() returns a value, and gtest's ASSERT macros work
// only in functions returning void.
struct RunResult {
    std::vector<uint64_t> hashes;
    std::vector<std::string> failures;
};

// Text for a unit that did not arrive; snprintf cuts it at 159 characters.
std::string describe(const _OBJECT& u)
{
    char text[160];
    std::snprintf(text, sizeof text, "unit %d at %.2f, %.2f: index %d, speed %.2f, wanted %.2f, next point %d, %d",
                  int(u.sObjNr), double(u.fSubX), double(u.fSubY), int(u.sPathIndex), double(u.fSpeed),
                  double(u.fWantedSpeed), int(u.sMapPointX), int(u.sMapPointY));
    return text;
}

class UnitsAcrossMap : public test::SampleLevelTest {
protected:
    // Builds a fresh world from the same argument on each call, so that two calls can be compared
    // hash by hash.
    RunResult run()
    {
        RunResult result;
        test::SampleMovementWorld sample{11};
        if (!sample.failure.empty()) {
            result.failures.push_back(sample.failure);
            return result;
        }
        test::SampleGround& level = sample.level;
        std::vector<_OBJECT*> units;
        std::vector<const Order*> orders;
        for (const Order& order : kOrders) {
            _OBJECT* unit = createMainObject(sample.world, order.party, order.type, order.x, order.y);
            if (!unit || !level.walkable(order.x, order.y) || !level.walkable(order.tx, order.ty)) {
                result.failures.push_back("bad order " + std::to_string(order.x) + "," + std::to_string(order.y));
                continue;
            }
            unit->fGpeSpeedFactor = 1.0f;
            do_obj_setMoveTarget(*unit, order.tx, 0, order.ty, 0, nullptr, nullptr);
            // Both lists grow together and a bad order enters neither, so index i names the same
            // unit and order in the loops below.
            units.push_back(unit);
            orders.push_back(&order);
        }
        // (-1, -1) means that no route has been seen. It is more than 32 away from each target, so
        // such a unit can pass only by standing on its target.
        std::vector<_vector2D> routeEnds(units.size(), _vector2D{-1.0f, -1.0f});
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            sample.tick(kTick);
            for (size_t i = 0; i < units.size(); ++i) {
                _OBJECT* unit = units[i];
                // Element 0 of the path is the route's end. It is noted after each tick while the
                // route exists, since it can't be read once the unit has arrived.
                if (unit->sPathIndex > 0 && pathPoints(*unit))
                    routeEnds[i] = pathPoints(*unit)[0];
                if (!level.walkable(unit->fSubX, unit->fSubY))
                    result.failures.push_back("unit " + std::to_string(unit->sObjNr) + " off walkable ground at tick " +
                                              std::to_string(tick));
            }
            if (tick % kHashEvery == 0) {
                // Multiplying by 31 before adding makes the sum depend on the units' order, so two
                // units with swapped states give another hash.
                uint64_t h = 0;
                for (const _OBJECT* unit : units)
                    h = h * 31 + test::recordHash(*unit);
                result.hashes.push_back(h);
            }
        }
        for (size_t i = 0; i < units.size(); ++i) {
            const _OBJECT& u = *units[i];
            const Order& order = *orders[i];
            // The tick frees a route once its end is reached.
            const _vector2D& end = routeEnds[i];
            // A unit has arrived within 0.5 of its target, or within 0.5 of its route's end if
            // that end is at most 32 from the target. For the target (1850, 1700), a route ending
            // at (1840, 1700) is accepted and one ending at (1810, 1700) is not.
            const bool atTarget = std::hypot(u.fSubX - order.tx, u.fSubY - order.ty) <= 0.5f;
            const bool atRouteEnd = std::hypot(u.fSubX - end.x, u.fSubY - end.y) <= 0.5f &&
                                    std::hypot(end.x - order.tx, end.y - order.ty) <= 32.0f;
            if (!(atTarget || atRouteEnd) || u.sPathIndex != 0)
                result.failures.push_back(describe(u));
        }
        // A unit that is still under way holds its route, so the routes are released here while
        // the sample world still exists.
        for (_OBJECT* unit : units)
            freeObjectPath(*unit);
        return result;
    }
};

TEST_F(UnitsAcrossMap, EveryUnitArrivesOnWalkableGroundAndTwoRunsAgree)
{
    const RunResult first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    const RunResult second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    // Without this check two empty hash lists would compare equal and prove nothing.
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
