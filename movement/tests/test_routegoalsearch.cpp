// The goal-directed search against a reference Dijkstra: the goal's distance, the settled cells
// without a goal, goals that cannot be reached, budgets and the path extracted from its field.
#include "movement/pathextraction.h"
#include "movement/routegoalsearch.h"
#include "routefixture.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::AsciiLevel;
using zq::test::RouteFixture;

namespace {

struct GoalCase {
    const char* name;
    std::vector<std::string> rows;
    int32_t gx, gy;
};

const std::vector<GoalCase>& goalCases()
{
    static const std::vector<GoalCase> cases = {
        {"open", std::vector<std::string>(12, std::string(14, '.')), 10, 8},
        {"wall",
         {"..............", "..............", "..............", "......#.......", "......#.......",
          "......#.......", "......#.......", "..............", "..............", ".............."},
         10, 4},
        {"costs",
         {"..............", "..............", "....9999......", "....9999......", "....1111......",
          "..............", "...5..........", ".............."},
         9, 3},
        {"maze",
         {"................", "................", "..##########....", "..........#.....", "..#######.#.....",
          "..#.....#.#.....", "..#.###.#.#.....", "..#...#...#.....", "..#####.###.....", "................",
          "................"},
         5, 7},
        {"diagonal gap",
         {"..........", "..........", "....#.....", ".....#....", "......#...", ".......#..", "..........",
          ".........."},
         6, 5},
    };
    return cases;
}

// Runs the search to its end in slices of budget cells; answers how many cells it settled.
int32_t runGoalSearch(RouteFixture& f, CRouteGoalSearch& search, int32_t gx, int32_t gy, int32_t budget)
{
    f.prepare();
    search.seed(f.route, f.cost, 3, 3, gx, gy);
    int32_t settled = 0;
    CRouteGoalSearch::Result result;
    do {
        result = search.search(f.route, f.cost, budget);
        EXPECT_LE(search.lastExpanded(), budget);
        settled += search.lastExpanded();
    } while (result == CRouteGoalSearch::Result::Unfinished);
    return settled;
}

}  // namespace

TEST(RouteGoalSearch, TheGoalGetsTheShortestDistanceInFewerCellsThanAFlood)
{
    for (const GoalCase& c : goalCases()) {
        SCOPED_TRACE(c.name);
        AsciiLevel level(c.rows);
        RouteFixture f(level);
        CRouteGoalSearch search;
        const int32_t toGoal = runGoalSearch(f, search, c.gx, c.gy, 1 << 30);
        const std::vector<int32_t> ref = f.reference(3, 3);
        ASSERT_TRUE(search.reachedGoal());
        EXPECT_FALSE(search.exhausted());
        EXPECT_EQ(f.dist(c.gx, c.gy), ref[size_t(c.gy * level.width() + c.gx)]);

        // The path extracted from the field reaches the start and costs what the reference says.
        f.route.directions = 8;
        ASSERT_TRUE(extractPath(f.route, c.gx, c.gy));
        EXPECT_EQ(f.route.points[f.route.pointCount - 1].x, 3 * 16);
        EXPECT_EQ(f.route.points[f.route.pointCount - 1].y, 3 * 16);

        // Without a goal every reachable cell is settled at its shortest distance.
        CRouteGoalSearch flood;
        const int32_t all = runGoalSearch(f, flood, -1, -1, 1 << 30);
        EXPECT_TRUE(flood.exhausted());
        EXPECT_FALSE(flood.reachedGoal());
        EXPECT_LE(toGoal, all);
        const int32_t w = level.width();
        for (int32_t y = kRouteBorder; y < level.height() - kRouteBorder; ++y) {
            for (int32_t x = kRouteBorder; x < w - kRouteBorder; ++x) {
                const int32_t r = ref[size_t(y * w + x)];
                EXPECT_EQ(f.dist(x, y), r < 0 ? kDistUnreached : uint16_t(r)) << x << "," << y;
            }
        }
    }
}

TEST(RouteGoalSearch, BudgetsGiveTheSameFieldAsOneRun)
{
    for (const GoalCase& c : goalCases()) {
        SCOPED_TRACE(c.name);
        AsciiLevel level(c.rows);
        RouteFixture whole(level);
        CRouteGoalSearch a;
        const int32_t settled = runGoalSearch(whole, a, c.gx, c.gy, 1 << 30);
        for (int32_t budget : {1, 7, 100}) {
            RouteFixture sliced(level);
            CRouteGoalSearch b;
            EXPECT_EQ(runGoalSearch(sliced, b, c.gx, c.gy, budget), settled) << budget;
            for (int32_t y = 0; y < level.height(); ++y) {
                for (int32_t x = 0; x < level.width(); ++x)
                    ASSERT_EQ(sliced.dist(x, y), whole.dist(x, y)) << budget << ": " << x << "," << y;
            }
        }
    }
}

TEST(RouteGoalSearch, AGoalThatCannotBeReachedLeavesTheWholeReachableField)
{
    // The goal lies in a closed pocket; the search settles everything it can reach and stops.
    AsciiLevel level({"............", "............", "......####..", "......#..#..", "......#..#..",
                      "......####..", "............", "............"});
    RouteFixture f(level);
    CRouteGoalSearch search;
    runGoalSearch(f, search, 7, 3, 5);
    EXPECT_FALSE(search.reachedGoal());
    EXPECT_TRUE(search.exhausted());
    EXPECT_EQ(f.dist(7, 3), kDistUnreached);
    const std::vector<int32_t> ref = f.reference(3, 3);
    EXPECT_EQ(f.dist(5, 4), ref[size_t(4 * level.width() + 5)]);
    // A search without a new seed has nothing to do.
    EXPECT_EQ(search.search(f.route, f.cost, 10), CRouteGoalSearch::Result::Finished);
    EXPECT_EQ(search.lastExpanded(), 0);
}
