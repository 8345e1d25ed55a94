// Path extraction over distance fields: direction order and ties, 4, 8 and 16 directions, the
// opposite rule, blocked diagonals and the point limit.
#include "movement/pathextraction.h"
#include "routefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace zq;
using zq::test::AsciiLevel;
using zq::test::RouteFixture;

namespace {

// A hand-made field: everything unreached, then the listed cells set.
struct HandField {
    CRouteMap route;

    HandField(int32_t w, int32_t h)
    {
        route.createMap(w, h);
        route.fillRect(0, 0, w - 1, h - 1, kDistUnreached);
    }
    void set(int32_t x, int32_t y, uint16_t d) { route.set(x, y, d); }
};

std::vector<std::pair<int32_t, int32_t>> cellsOf(const CRouteMap& route)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t i = 0; i < route.pointCount; ++i)
        cells.emplace_back(int32_t(route.points[i].x) / 16, int32_t(route.points[i].y) / 16);
    return cells;
}

using Cells = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace

TEST(PathExtraction, TableOrderAndOpposites)
{
    EXPECT_EQ(kPathSteps[1].dx, 0);
    EXPECT_EQ(kPathSteps[1].dy, -1);
    EXPECT_EQ(kPathSteps[8].weight, 2.2f);
    EXPECT_EQ(kPathSteps[0].weight, 1.4f);
    const int32_t pairs[8][2] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {8, 15}, {9, 14}, {10, 13}, {11, 12}};
    for (const auto& p : pairs) {
        EXPECT_EQ(oppositePathStep(p[0]), p[1]);
        EXPECT_EQ(oppositePathStep(p[1]), p[0]);
        EXPECT_EQ(kPathSteps[p[0]].dx, -kPathSteps[p[1]].dx);
        EXPECT_EQ(kPathSteps[p[0]].dy, -kPathSteps[p[1]].dy);
    }
}

TEST(PathExtraction, EqualScoresTakeTheLowerIndexUpBeatsLeft)
{
    HandField f(10, 10);
    f.set(5, 5, 9);  // goal
    f.set(5, 4, 1);  // up: start
    f.set(4, 5, 1);  // left: start as well, same score
    f.route.directions = 4;
    ASSERT_TRUE(extractPath(f.route, 5, 5));
    EXPECT_EQ(cellsOf(f.route), (Cells{{5, 5}, {5, 4}}));
    EXPECT_EQ(f.route.points[0].x, 80.0f);
}

TEST(PathExtraction, DirectionCountsOnAnOpenField)
{
    RouteFixture f(AsciiLevel(16, 16));
    f.run(3, 3);
    const struct {
        int16_t directions;
        Cells expected;
    } cases[] = {
        // From (9, 6) to (3, 3) over a field built with diagonals: straight steps only, a staircase.
        {4, {{9, 6}, {6, 6}, {6, 5}, {5, 5}, {5, 4}, {4, 4}, {4, 3}, {3, 3}}},
        // Diagonals score (d - 3) / 1.4 and win; then straight left.
        {8, {{9, 6}, {6, 3}, {3, 3}}},
        // Knight steps (2, 1) score best on this slope.
        {16, {{9, 6}, {3, 3}}},
    };
    for (const auto& c : cases) {
        f.route.directions = c.directions;
        ASSERT_TRUE(extractPath(f.route, 9, 6)) << c.directions;
        EXPECT_EQ(cellsOf(f.route), c.expected) << c.directions;
        EXPECT_EQ(f.dist(3, 3), kDistStart);
    }
}

TEST(PathExtraction, OppositeOfThePreviousStepIsNeverTaken)
{
    // The goal steps right into a dead end whose best neighbour would be back left.
    HandField f(12, 8);
    f.set(3, 3, 1);
    f.set(4, 3, 3);
    f.set(5, 3, 5);
    f.set(6, 3, 7);
    f.set(6, 4, 20);  // the goal below the corridor's end
    f.route.directions = 4;
    ASSERT_TRUE(extractPath(f.route, 6, 4));
    EXPECT_EQ(cellsOf(f.route), (Cells{{6, 4}, {6, 3}, {3, 3}}));

    HandField trap(12, 8);
    trap.set(3, 3, 1);
    trap.set(6, 3, 7);   // goal
    trap.set(7, 3, 5);   // right: descends
    trap.set(8, 3, 9);   // then only uphill onward; back left would be opposite
    trap.route.directions = 4;
    EXPECT_FALSE(extractPath(trap.route, 6, 3));
}

TEST(PathExtraction, NoDiagonalBetweenTwoUnreachedCells)
{
    HandField f(10, 10);
    f.set(5, 5, 30);  // goal
    f.set(4, 4, 1);   // diagonal up-left: the start, but (5, 4) and (4, 5) are unreached
    f.route.directions = 8;
    EXPECT_FALSE(extractPath(f.route, 5, 5));
    f.set(5, 4, 20);
    ASSERT_TRUE(extractPath(f.route, 5, 5));  // around by the straight cell
    EXPECT_EQ(cellsOf(f.route), (Cells{{5, 5}, {5, 4}, {4, 4}}));
    f.set(4, 5, 20);
    ASSERT_TRUE(extractPath(f.route, 5, 5));
    EXPECT_EQ(cellsOf(f.route), (Cells{{5, 5}, {4, 4}}));
}

TEST(PathExtraction, TurningPointLimit)
{
    // A staircase of n alternating steps right and up records a point at every cell.
    auto staircase = [](int32_t steps) {
        const int32_t size = steps / 2 + 8;
        auto f = std::make_unique<HandField>(size, size);
        int32_t x = 3;
        int32_t y = size - 4;
        std::vector<std::pair<int32_t, int32_t>> cells{{x, y}};
        for (int32_t i = 0; i < steps; ++i) {
            if (i % 2 == 0)
                ++x;
            else
                --y;
            cells.emplace_back(x, y);
        }
        // The goal is the first cell, the start the last.
        for (size_t i = 0; i < cells.size(); ++i)
            f->set(cells[i].first, cells[i].second, uint16_t(1 + 2 * (cells.size() - 1 - i)));
        f->route.directions = 8;
        return std::make_pair(std::move(f), cells.front());
    };
    auto [ok, goal] = staircase(1022);
    ASSERT_TRUE(extractPath(ok->route, goal.first, goal.second));
    EXPECT_EQ(ok->route.pointCount, 1023);
    auto [tooLong, goal2] = staircase(1023);
    EXPECT_FALSE(extractPath(tooLong->route, goal2.first, goal2.second));
}

TEST(PathExtraction, UnreachedGoalAndDebugCells)
{
    RouteFixture f(AsciiLevel(12, 12));
    f.run(3, 3);
    std::vector<int32_t> cells;
    f.route.directions = 8;
    ASSERT_TRUE(extractPath(f.route, 8, 8, &cells));
    ASSERT_EQ(cells.size(), size_t(f.route.pointCount));
    EXPECT_EQ(cells.front(), 8 * 12 + 8);
    EXPECT_EQ(cells.back(), 3 * 12 + 3);
    EXPECT_EQ(f.cost.get(8, 8), 0u);  // the cost map keeps no marks

    f.route.set(8, 8, kDistUnreached);
    EXPECT_FALSE(extractPath(f.route, 8, 8));
    EXPECT_FALSE(extractPath(f.route, -1, 8));
}

// A cell at the grid's edge (steps beyond it unusable) extracts as the same cell set well inside a
// larger grid (unreached beyond it): random fields of reached and unreached cells on small grids,
// where most cells lie at an edge, give the same turning points either way, for 4, 8 and 16
// directions.
TEST(PathExtraction, CellsAtTheGridsEdgeChooseAsCellsInsideIt)
{
    uint32_t seed = 7;
    const auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    constexpr int32_t kPad = 3;
    int32_t extracted = 0;
    for (int32_t round = 0; round < 600; ++round) {
        const int32_t w = 4 + int32_t(next(6));
        const int32_t h = 4 + int32_t(next(6));
        HandField small(w, h);
        HandField padded(w + 2 * kPad, h + 2 * kPad);
        // Distances falling toward a start cell, a few cells left unreached, a little noise.
        const int32_t sx = int32_t(next(uint32_t(w)));
        const int32_t sy = int32_t(next(uint32_t(h)));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t dx = std::abs(x - sx);
                const int32_t dy = std::abs(y - sy);
                uint16_t d = uint16_t(kDistStart + 2 * std::max(dx, dy) + std::min(dx, dy) + int32_t(next(3)));
                if (x == sx && y == sy)
                    d = kDistStart;
                else if (next(5) == 0)
                    d = kDistUnreached;
                small.set(x, y, d);
                padded.set(x + kPad, y + kPad, d);
            }
        }
        const int32_t gx = int32_t(next(uint32_t(w)));
        const int32_t gy = int32_t(next(uint32_t(h)));
        const int32_t directions = round % 3 == 0 ? 4 : round % 3 == 1 ? 8 : 16;
        small.route.directions = directions;
        padded.route.directions = directions;
        const bool a = extractPath(small.route, gx, gy);
        const bool b = extractPath(padded.route, gx + kPad, gy + kPad);
        ASSERT_EQ(a, b) << "round " << round;
        if (!a)
            continue;  // a walk in circles ends at another step count on the larger grid
        Cells shifted = cellsOf(padded.route);
        for (auto& [x, y] : shifted) {
            x -= kPad;
            y -= kPad;
        }
        ASSERT_EQ(cellsOf(small.route), shifted) << "round " << round;
        extracted += a;
    }
    EXPECT_GT(extracted, 200);
}
