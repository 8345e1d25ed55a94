// The wavefront search against a reference Dijkstra, budgets, seeding, enclosed goals, the
// distance cap and the cost-map operations.
#include "routefixture.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::AsciiLevel;
using zq::test::RouteFixture;

namespace {

// Rows are indexed by y from the top and characters by x, so rows[y][x] is cell (x, y). The plain
// flag decides how strictly the field is compared: equality with the reference is demanded only
// where it is set.
struct MapCase {
    const char* name;
    std::vector<std::string> rows;
    bool plain;  // no walls or costs inside the border
};

// The list is built on the first call and kept, so the returned reference stays valid for callers.
// Two tests start from (3, 3) on every map here, so a new map must leave that cell free.
const std::vector<MapCase>& mapCases()
{
    // In the maze the way from (3, 3) runs right along row 3 to column 9, down to row 7 and out
    // through the gap at (7, 8), so the wave has to turn back on itself. In the diagonal gap the
    // walls (4, 2), (5, 3), (6, 4), (7, 5) touch only at their corners and span every row inside
    // the border, so the cells to their upper right can be entered only by slipping between two
    // corners.
    static const std::vector<MapCase> cases = {
        {"open", std::vector<std::string>(12, std::string(14, '.')), true},
        {"wall",
         {"..............", "..............", "..............", "......#.......", "......#.......",
          "......#.......", "......#.......", "..............", "..............", ".............."},
         false},
        {"costs",
         {"..............", "..............", "....9999......", "....9999......", "....1111......",
          "..............", "...5..........", ".............."},
         false},
        {"maze",
         {"................", "................", "..##########....", "..........#.....", "..#######.#.....",
          "..#.....#.#.....", "..#.###.#.#.....", "..#...#...#.....", "..#####.###.....", "................",
          "................"},
         false},
        {"diagonal gap",
         {"..........", "..........", "....#.....", ".....#....", "......#...", ".......#..", "..........",
          ".........."},
         false},
    };
    return cases;
}

}  // namespace

TEST(RouteSearch, FieldAgainstReferenceDijkstra)
{
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(c.name);
        AsciiLevel level(c.rows);
        RouteFixture f(level);
        const int32_t sx = 3;
        const int32_t sy = 3;
        ASSERT_EQ(f.run(sx, sy), CRouteSearch::Result::Finished);
        const std::vector<int32_t> ref = f.reference(sx, sy);
        const int32_t w = level.width();
        for (int32_t y = kRouteBorder; y < level.height() - kRouteBorder; ++y) {
            for (int32_t x = kRouteBorder; x < w - kRouteBorder; ++x) {
                const int32_t r = ref[size_t(y * w + x)];
                const uint16_t d = f.dist(x, y);
                // A negative reference value means that no path exists, and the search must then
                // have left the cell untouched.
                if (r < 0) {
                    EXPECT_EQ(d, kDistUnreached) << x << "," << y;
                    continue;
                }
                ASSERT_LT(d, kDistUnreached) << x << "," << y;
                // The field may be longer than the shortest path around walls and costs, but never
                // shorter, since that would mean a step through a wall or an uncounted cost.
                EXPECT_GE(d, r) << x << "," << y;
                if (c.plain) {
                    EXPECT_EQ(d, r) << x << "," << y;
                }
            }
        }
    }
}

TEST(RouteSearch, BudgetsGiveTheSameFieldAsOneRun)
{
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(c.name);
        AsciiLevel level(c.rows);
        RouteFixture whole(level);
        whole.run(3, 3);
        // A budget of 1 interrupts the search as often as possible, so any state lost between two
        // calls would show up as a different distance.
        for (int32_t budget : {1, 7, 100}) {
            RouteFixture sliced(level);
            sliced.run(3, 3, budget);
            for (int32_t y = 0; y < level.height(); ++y) {
                for (int32_t x = 0; x < level.width(); ++x)
                    ASSERT_EQ(sliced.dist(x, y), whole.dist(x, y)) << budget << ": " << x << "," << y;
            }
        }
    }
}

TEST(RouteSearch, UnfinishedSearchResumesAndThenStaysFinished)
{
    RouteFixture f(AsciiLevel(12, 12));
    f.prepare();
    f.search.seed(f.route, f.cost, 5, 5);
    // Three units of budget cannot cover this grid, so the call has to stop with cells still
    // waiting, which checkBlock2Do then reports.
    EXPECT_EQ(f.search.search(f.route, f.cost, 3), CRouteSearch::Result::Unfinished);
    EXPECT_TRUE(f.search.checkBlock2Do(f.cost));
    EXPECT_EQ(f.search.search(f.route, f.cost, 1000), CRouteSearch::Result::Finished);
    // Searching again after the end must be harmless: it reports Finished once more and the
    // distances checked below still hold.
    EXPECT_EQ(f.search.search(f.route, f.cost, 1000), CRouteSearch::Result::Finished);
    EXPECT_EQ(f.dist(5, 5), kDistStart);
    // On free ground a straight step adds 2 and a diagonal one 3. From the start's 1 that gives 1
    // + 2 = 3 here and 1 + 3 = 4 at (6, 6), where two straight steps would give 5.
    EXPECT_EQ(f.dist(6, 5), 3);
    EXPECT_EQ(f.dist(6, 6), 4);
}

TEST(RouteSearch, WalledStartSeedsFromTheFirstFreeRing)
{
    // The start (5, 4) is free itself, but its four straight neighbours are walls. The diagonal
    // neighbours such as (4, 3) are free and still must not be seeded.
    AsciiLevel level({"............", "............", "............", ".....#......", "....#.#.....",
                      ".....#......", "............", "............", "............"});
    RouteFixture f(level);
    f.prepare();
    f.search.seed(f.route, f.cost, 5, 4);
    const int32_t w = level.width();
    EXPECT_EQ(f.dist(5, 4), kDistStart);
    // Ring 2: up is (5, 2), free; the search stops at that first seed.
    EXPECT_EQ(f.search.costlyRead(), 1);
    // The write index is that of the last filled slot, so the first entry sits in slot 1. With w =
    // 12 it holds 2 * 12 + 5 = 29.
    EXPECT_EQ(f.search.costlyWrite(), 1);
    EXPECT_EQ(f.search.costlyList()[1], 2 * w + 5);
    EXPECT_EQ(f.search.cheapWrite(), 0);

    // Ring 1 takes every free straight neighbour.
    RouteFixture open(AsciiLevel(12, 12));
    open.prepare();
    open.search.seed(open.route, open.cost, 5, 5);
    EXPECT_EQ(open.search.costlyWrite(), 4);
    EXPECT_EQ(open.search.costlyList()[1], 4 * 12 + 5);  // up, down, left, right
    EXPECT_EQ(open.search.costlyList()[4], 5 * 12 + 6);
}

TEST(RouteSearch, EnclosedGoalStaysUnreached)
{
    AsciiLevel level({"............", "............", "............", "......###...", "......#.#...",
                      "......###...", "............", "............"});
    RouteFixture f(level);
    // A goal that cannot be reached is no error for the search: it ends normally, and the caller
    // has to look at the distance.
    EXPECT_EQ(f.run(3, 3), CRouteSearch::Result::Finished);
    EXPECT_EQ(f.dist(7, 4), kDistUnreached);
    EXPECT_LT(f.dist(9, 4), kDistUnreached);
}

TEST(RouteSearch, DistanceIsCappedBelowUnreached)
{
    // A one-cell corridor: 32 cells of cost 500 and one of 317 sum to exactly 0x4000 - 1 steps
    // from the start's 1, so the last cell lands on 0x4000 without the cap.
    const int32_t length = 36;
    AsciiLevel level({std::string(size_t(length + 6), '#'), std::string(size_t(length + 6), '#'),
                      "##" + std::string(size_t(length + 2), '.') + "##", std::string(size_t(length + 6), '#'),
                      std::string(size_t(length + 6), '#')});
    RouteFixture f(level);
    for (int32_t i = 0; i < 32; ++i)
        f.setCost(3 + i, 2, 500);
    // Cell 34 ends at 1 + 32 * 502 = 16065, as each step costs 2 plus the cell's 500. This cell
    // adds 2 + 317 = 319, which makes 16384, or 0x4000.
    f.setCost(35, 2, 317);
    EXPECT_EQ(f.run(2, 2), CRouteSearch::Result::Finished);
    EXPECT_EQ(f.dist(34, 2), 1 + 32 * 502);
    EXPECT_EQ(f.dist(35, 2), kDistLimit);
    EXPECT_EQ(f.dist(36, 2), kDistUnreached);  // nothing can pull from the capped cell
}

TEST(RouteSearch, OneLongRunReusesReadSlotsInsteadOfFillingTheLists)
{
    // One call over 400 x 400 free cells appends far more than 30,000 cells; the lists only ever
    // hold the front of the wave, so the search finishes.
    AsciiLevel level(400, 400);
    RouteFixture f(level);
    EXPECT_EQ(f.run(200, 200, 3000000), CRouteSearch::Result::Finished);
    // The corners are far from the distance cap: (390, 390) is 190 diagonal steps away, about 1 +
    // 190 * 3 = 571.
    EXPECT_LT(f.dist(390, 390), kDistUnreached);
    EXPECT_LT(f.dist(3, 3), kDistUnreached);
}

TEST(CostMap, TerrainClassGrowMarksAndRectangles)
{
    AsciiLevel level({"..........", "..........", "...#......", "......c...", "..........", "..........",
                      ".........."});
    CAddMap cost;
    cost.createMap(level.width(), level.height());
    EXPECT_EQ(cost.get(0, 0), kCostBlocked);
    EXPECT_EQ(cost.get(2, 2), 0u);
    // The clip's corners are inclusive. On this 10 x 7 grid (2, 2) to (7, 4) is exactly the area
    // inside the two-cell border.
    cost.setClip(2, 2, 7, 4);
    cost.rebuildFromTerrain(level.attributes());
    EXPECT_EQ(cost.get(3, 2), kCostBlocked);
    // The rebuild takes over walls only; the class cell stays free until blockTerrainClass is
    // called, so the order of the two calls matters.
    EXPECT_EQ(cost.get(6, 3), 0u);
    cost.blockTerrainClass(level.attributes());
    EXPECT_EQ(cost.get(6, 3), kCostBlocked);

    cost.resetClip();
    cost.grow(1);
    // (4, 3) touches the wall (3, 2) only diagonally, so all eight neighbours count.
    EXPECT_EQ(cost.get(4, 3), 1u);  // beside the wall
    EXPECT_EQ(cost.get(5, 4), 1u);  // beside the class cell
    EXPECT_EQ(cost.get(3, 2), kCostBlocked);
    EXPECT_EQ(cost.get(2, 3), 1u);  // beside the border too

    cost.setClip(3, 3, 5, 5);
    cost.clearCells();
    EXPECT_EQ(cost.get(4, 3), 0u);
    // (6, 3) lies one column right of the clip, so clearing leaves it alone.
    EXPECT_EQ(cost.get(6, 3), kCostBlocked);

    cost.blockRect(9, 6, 8, 5);
    EXPECT_EQ(cost.get(8, 5), kCostBlocked);
    cost.blockRect(-5, -5, 100, 100);  // limited to the grid
    EXPECT_EQ(cost.get(9, 6), kCostBlocked);
}

TEST(CostMap, RecentPointsMarkCellsUntilAnEndEntry)
{
    CAddMap cost;
    cost.createMap(12, 12);
    // World units are divided by 16 to get cells: x = 5 * 16 + 3 = 83 falls in column 5. A
    // negative x alone does not end the list, as (9, 9) behind the -3 entry is still marked; the
    // -1 entry does.
    const _curvepoint points[] = {{5 * 16 + 3, 6 * 16, 0}, {-3.0f, 40, 0}, {9 * 16, 9 * 16, 0}, {-1, 0, 0},
                                  {3 * 16, 3 * 16, 0}};
    cost.markRecentPoints(points, 5, false);
    EXPECT_EQ(cost.get(5, 6), 1u);
    EXPECT_EQ(cost.get(9, 9), 1u);
    EXPECT_EQ(cost.get(3, 3), 0u);  // behind the end entry
    // With the last argument true the cells around the point are marked too: (4, 5) and (6, 7) are
    // diagonal neighbours of (5, 6).
    cost.markRecentPoints(points, 1, true);
    EXPECT_EQ(cost.get(4, 5), 1u);
    EXPECT_EQ(cost.get(6, 7), 1u);
    // The expected value keeps all bits of kCostBlocked, so a mark must never turn a blocked cell
    // into a passable one.
    EXPECT_EQ(cost.get(0, 0), kCostBlocked | 1u);
}

// The grow against its plain form (mark every free cell beside an obstacle, then set the marks),
// over seeded maps and clip rectangles that reach the grid's edges, grown again and again so that
// the values laid down before count as obstacles.
TEST(CostMap, GrowEqualsMarkingThenSetting)
{
    // Two passes keep the growth to one ring. If the first pass wrote the value at once, each new
    // cell would count as an obstacle for the next one and the scan would flood the clip.
    const auto plainGrow = [](CAddMap& map, uint16_t value) {
        const _rect c = map.getClip();
        const int32_t w = map.getWidth();
        uint16_t* cells = map.data();
        // Neighbours are limited by the grid and not by the clip, so an obstacle just outside the
        // clip still grows into it.
        const auto obstacleNear = [&](int32_t x, int32_t y) {
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx || dy) && map.isInside(x + dx, y + dy)) {
                        const uint16_t n = cells[(y + dy) * w + x + dx];
                        if (n != 0 && n != kCostGrowMark)
                            return true;
                    }
                }
            }
            return false;
        };
        for (int32_t y = std::max(c.y0, 0); y <= c.y1 && y < map.getHeight(); ++y)
            for (int32_t x = std::max(c.x0, 0); x <= c.x1 && x < w; ++x)
                if (cells[y * w + x] == 0 && obstacleNear(x, y))
                    cells[y * w + x] = kCostGrowMark;
        // This pass also converts marks that were in the clip before the call, even those with no
        // obstacle beside them.
        for (int32_t y = std::max(c.y0, 0); y <= c.y1 && y < map.getHeight(); ++y)
            for (int32_t x = std::max(c.x0, 0); x <= c.x1 && x < w; ++x)
                if (cells[y * w + x] == kCostGrowMark)
                    cells[y * w + x] = value;
    };
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        // The unsigned product wraps, which is the generator's modulus. The fixed seed gives the
        // same maps on every run, and the shift drops the low bits, which repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % n);
    };
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int32_t w = 5 + next(30);
        const int32_t h = 5 + next(30);
        CAddMap a;
        a.create16(w, h);
        for (int32_t i = 0; i < w * h; ++i) {
            const int32_t r = next(20);
            // Of 20 draws, one gives a block, one a cost of 500, one a leftover grow mark, and the
            // other 17 a free cell.
            a.data()[i] = r == 0 ? kCostBlocked : r == 1 ? 500 : r == 2 ? kCostGrowMark : 0;
        }
        CAddMap b;
        b.create16(w, h);
        std::copy(a.data(), a.data() + w * h, b.data());
        for (int32_t k = 0; k < 4; ++k) {
            // The corner ranges from -2 to w + 1, so a clip may hang over an edge or miss the grid
            // entirely. The second corner is never before the first.
            const int32_t x0 = next(w + 4) - 2;
            const int32_t y0 = next(h + 4) - 2;
            const int32_t x1 = x0 + next(w + 2);
            const int32_t y1 = y0 + next(h + 2);
            const uint16_t value = k == 0 ? kCostBlocked : kCostBand;
            a.setClip(x0, y0, x1, y1);
            b.setClip(x0, y0, x1, y1);
            a.grow(value);
            plainGrow(b, value);
            // The whole grid is compared, so a write outside the clip fails as well.
            for (int32_t i = 0; i < w * h; ++i)
                ASSERT_EQ(a.data()[i], b.data()[i]) << k << ": " << i % w << "," << i / w;
        }
    }
}
