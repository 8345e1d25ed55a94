// How the route server plans on a level of rooms: the search led along the doorways settles far
// fewer cells than a search of every reachable cell and finds a path as short, and the cost map is
// worked out sector by sector as the search reaches it, to the same cells whichever sectors came
// first.
#include "routeserverfixture.h"

#include "movement/routeportalestimate.h"
#include "objects/records/routesize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

using namespace zq;
using zq::test::RouteServerTest;

namespace {

// 96 x 64 cells: rooms of 32 cells whose walls have one doorway of four cells each, the ones a
// path from the top left to the bottom right takes far from the straight line (moved: other
// doorways in the same walls).
std::vector<std::string> roomLevel(bool moved = false)
{
    std::vector<std::string> rows(64, std::string(96, '.'));
    for (int32_t i = 0; i < 96; ++i)
        rows[32][size_t(i)] = '#';
    for (int32_t y = 0; y < 64; ++y) {
        rows[size_t(y)][32] = '#';
        rows[size_t(y)][64] = '#';
    }
    const auto door = [&](int32_t x, int32_t y, bool across) {
        for (int32_t k = 0; k < 4; ++k)
            rows[size_t(across ? y : y + k)][size_t(across ? x + k : x)] = '.';
    };
    if (moved) {
        door(32, 4, false);
        door(64, 26, false);
        door(70, 32, true);
        door(32, 40, false);
        door(64, 56, false);
        door(24, 32, true);
        door(56, 32, true);
        return rows;
    }
    door(32, 26, false);  // left wall of the top middle room, low
    door(64, 4, false);   // right wall of the top middle room, high
    door(84, 32, true);   // floor of the top right room, right
    door(32, 56, false);  // the bottom rooms' wall, low
    door(64, 38, false);
    door(6, 32, true);    // floor of the top left room
    door(40, 32, true);   // floor of the top middle room
    return rows;
}

double pathLength(const std::vector<_vector2D>& path, float fromX, float fromY)
{
    if (path.empty())
        return 0.0;
    double length = std::hypot(path.back().x - fromX, path.back().y - fromY);
    for (size_t i = 1; i < path.size(); ++i)
        length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return length;
}

class RoutePlanTest : public RouteServerTest {
protected:
    // Plans a move of o to (x, y) in one flush (on the fixture's server or another); with flood, a
    // step between the search and the goal leaves the search without a goal, so it settles every
    // reachable cell. Answers the cells searched.
    int64_t plan(_OBJECT& o, int32_t x, int32_t y, bool flood, bool search = true)
    {
        return planOn(server, o, x, y, flood, search);
    }
    static int64_t planOn(CRouteServer& on, _OBJECT& o, int32_t x, int32_t y, bool flood, bool search = true)
    {
        on.queueStep(o, kRouteDueNow, RA_CMD_STEPBEGIN);
        on.queueStep(o, kRouteDueNow, RA_CMD_IP_SETORIGIN_OBJPOS);
        on.queueStep2(o, kRouteDueNow, RA_CMD_SETERRORHANDLING, 1, 1);
        on.queueStep(o, kRouteDueNow, RA_CMD_IP_CLEAR);
        on.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETDESTINATION, x, y);
        on.queueStep(o, kRouteDueNow, RA_CMD_IP_PREPAREMAPS);
        if (search) {
            on.queueStep(o, kRouteDueNow, RA_CMD_IP_FILLMAP);
            if (flood)
                on.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETSECONDARYDEST, 0, 0);
            on.queueStep2(o, kRouteDueNow, RA_CMD_IP_GETDESTINATION, 0, 0);
            on.queueStep(o, kRouteDueNow, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
            on.queueStep(o, kRouteDueNow, RA_CMD_IP_COPYPATH);
        }
        const int64_t before = on.cellsSearched();
        on.run(CRouteServer::kFlush);
        EXPECT_TRUE(on.isEmpty());
        return on.cellsSearched() - before;
    }

    std::vector<uint16_t> costCells() const
    {
        const CAddMap& cost = *server.costMap();
        return {cost.data(), cost.data() + cost.getWidth() * cost.getHeight()};
    }
};

// The path costs at most 4 % more than the one a search of every reachable cell finds (over the
// 1,000 paths of the benchmark level the lengths come out the same on average).
TEST_F(RoutePlanTest, TheSearchFollowsTheDoorwaysAndFindsAPathAsShortAsAFullSearch)
{
    useLevel(roomLevel());
    const struct {
        const char* name;
        float fromX, fromY;
        int32_t toX, toY;
    } cases[] = {
        {"through three rooms", 5 * 16 + 8, 5 * 16 + 8, 90 * 16 + 8, 58 * 16 + 8},
        {"back again", 90 * 16 + 8, 58 * 16 + 8, 5 * 16 + 8, 5 * 16 + 8},
        {"into the next room", 20 * 16 + 8, 50 * 16 + 8, 50 * 16 + 8, 10 * 16 + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT& led = addObject(c.fromX, c.fromY);
        _OBJECT& flooded = addObject(c.fromX, c.fromY);
        const int64_t ledCells = plan(led, c.toX, c.toY, false);
        const _curvepoint goal = server.goal();
        const int32_t goalCell = int32_t(goal.y) / 16 * 96 + int32_t(goal.x) / 16;
        const int32_t ledCost = server.routeMap()->data()[goalCell];
        const int64_t floodCells = plan(flooded, c.toX, c.toY, true);
        const int32_t floodCost = server.routeMap()->data()[goalCell];
        EXPECT_LE(ledCost, floodCost * 26 / 25) << floodCost;
        EXPECT_EQ(server.goal().x, goal.x);
        EXPECT_EQ(server.goal().y, goal.y);
        EXPECT_LT(ledCells * 2, floodCells);
        const double a = pathLength(pathOf(led), c.fromX, c.fromY);
        const double b = pathLength(pathOf(flooded), c.fromX, c.fromY);
        ASSERT_GT(b, 0.0);
        EXPECT_LE(a, b * 1.05);  // equal costs may take other shapes
    }
}

// The cost map a search worked out as it went equals the one of a plan that worked out every
// sector in corridor order: walls, the corridor's own walls, the band three cells deep around
// obstacles (none beside the corridor's walls), a large unit's grown walls.
TEST_F(RoutePlanTest, TheCostMapIsWorkedOutAsTheSearchGoesToTheSameCellsInAnyOrder)
{
    useLevel(roomLevel());
    const struct {
        const char* name;
        int16_t size;
    } cases[] = {{"small unit", 1}, {"large unit", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT& a = addObject(5 * 16 + 8, 5 * 16 + 8);
        _OBJECT& b = addObject(5 * 16 + 8, 5 * 16 + 8);
        setRouteSize(a, c.size);
        setRouteSize(b, c.size);
        plan(a, 90 * 16 + 8, 58 * 16 + 8, false);
        // The search reached part of the corridor only.
        const std::vector<uint16_t> raw(pathWorld.costMap.data(),
                                        pathWorld.costMap.data() + 96 * 64);
        EXPECT_NE(std::find(raw.begin(), raw.end(), kCostUnprepared), raw.end());
        const std::vector<uint16_t> searched = costCells();
        EXPECT_EQ(std::find(searched.begin(), searched.end(), kCostUnprepared), searched.end());
        plan(b, 90 * 16 + 8, 58 * 16 + 8, false, false);
        const std::vector<uint16_t> whole = costCells();
        ASSERT_EQ(searched.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(searched[i], whole[i]) << "cell " << i % 96 << ", " << i / 96;

        const auto at = [&](int32_t x, int32_t y) { return whole[size_t(y * 96 + x)]; };
        EXPECT_EQ(at(32, 10), kCostBlocked);  // the wall
        EXPECT_EQ(at(31, 10), c.size > 1 ? kCostBlocked : kCostBand);
        EXPECT_EQ(at(29, 10), kCostBand);      // three cells from the wall
        EXPECT_EQ(at(25, 10), kCostFree);      // beyond the band
        EXPECT_EQ(at(20, 20), kCostFree);      // the middle of the room
        EXPECT_EQ(at(1, 10), kCostBlocked);    // the level's border
    }
}

// A lone corridor sector with a pillar near its left edge: its four sides are the corridor's walls
// (two cells), the pillar's band runs three cells deep, and no band lies within the corridor walls'
// reach (four cells from a side, five for a large unit), where the pillar's band is cleared too.
TEST_F(RoutePlanTest, TheBandIsClearedAlongTheCorridorsWallsOnly)
{
    zq::test::AsciiLevel level(64, 64);
    for (int32_t y = 24; y <= 25; ++y) {
        for (int32_t x = 22; x <= 23; ++x)
            level.setCell(x, y, '#');
    }
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large unit" : "small unit");
        CAddMap cost;
        cost.createMap(64, 64);
        const std::vector<_corridorentry> corridor = {
            {1, 1, _corridorentry::kTop | _corridorentry::kBottom | _corridorentry::kLeft | _corridorentry::kRight}};
        CRouteCostSectors sectors;
        CRouteCostSectors::Layers layers;
        layers.large = large;
        sectors.begin(cost, level.attributes(), corridor, layers);
        sectors.prepare(20 * 64 + 20);
        const int32_t deep = large ? 5 : 4;
        for (int32_t ly = 0; ly < 16; ++ly) {
            for (int32_t lx = 0; lx < 16; ++lx) {
                const bool wall = lx < 2 || ly < 2 || lx > 13 || ly > 13 || ((lx == 6 || lx == 7) && (ly == 8 || ly == 9));
                const bool nearPillar = lx >= 3 && lx <= 10 && ly >= 5 && ly <= 12;
                const bool cleared = (ly >= 2 && ly <= deep) || (ly >= 15 - deep && ly <= 13) ||
                                     (lx >= 2 && lx <= deep) || (lx >= 15 - deep && lx <= 13);
                const uint16_t expected = wall ? kCostBlocked : nearPillar && !cleared ? kCostBand : kCostFree;
                ASSERT_EQ(cost.data()[(16 + ly) * 64 + 16 + lx], expected) << "cell " << lx << ", " << ly;
            }
        }
    }
}

// What the server keeps of a level (the portal points of its grids, its searches' lists) is made
// anew with the next level on the same grids: a server that planned on another level before plans
// exactly as one that never did, cell for cell.
TEST_F(RoutePlanTest, AServerPlansOnTheNextLevelAsAFreshServerDoes)
{
    const struct {
        const char* name;
        float fromX, fromY;
        int32_t toX, toY;
        int16_t size;
    } cases[] = {
        {"small unit through the rooms", 5 * 16 + 8, 5 * 16 + 8, 90 * 16 + 8, 58 * 16 + 8, 1},
        {"large unit back again", 90 * 16 + 8, 58 * 16 + 8, 5 * 16 + 8, 5 * 16 + 8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useLevel(roomLevel());
        _OBJECT& before = addObject(c.fromX, c.fromY);
        setRouteSize(before, c.size);
        ASSERT_GT(plan(before, c.toX, c.toY, false), 0);

        useLevel(roomLevel(true));
        _OBJECT& kept = addObject(c.fromX, c.fromY);
        _OBJECT& fresh = addObject(c.fromX, c.fromY);
        setRouteSize(kept, c.size);
        setRouteSize(fresh, c.size);
        const int64_t keptCells = plan(kept, c.toX, c.toY, false);
        CRouteServer other;
        other.setLevel(&pathWorld, &level->attributes());
        const int64_t freshCells = planOn(other, fresh, c.toX, c.toY, false);
        EXPECT_EQ(keptCells, freshCells);
        const std::vector<_vector2D> a = pathOf(kept);
        const std::vector<_vector2D> b = pathOf(fresh);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x) << i;
            EXPECT_EQ(a[i].y, b[i].y) << i;
        }
    }
}

}  // namespace

// The estimate keeps per sector region only the portals no other portal of the sector dominates,
// listed the first time a cell of the sector asks: every cell's estimate equals the cheapest over
// all of its sector's portals, whichever sectors were asked first, for goals in rooms, in a
// doorway and on a wall (no region: the straight line from the goal's sector).
TEST_F(RoutePlanTest, ThePortalEstimateKeepsTheCheapestPortalOfEveryCellInAnyOrderOfAsking)
{
    useLevel(roomLevel());
    const CPathSectors& sectors = pathWorld.smallUnits;
    std::vector<_corridorentry> corridor;
    for (int16_t sy = 0; sy < sectors.rows(); ++sy) {
        for (int16_t sx = 0; sx < sectors.columns(); ++sx)
            corridor.push_back({sx, sy, 0});
    }
    const struct {
        const char* name;
        int32_t x, y, toll;
    } goals[] = {
        {"bottom right room", 90, 58, 7},
        {"top left room, no toll", 5, 5, 0},
        {"in a doorway", 32, 27, 7},
        {"on a wall", 50, 32, 7},
    };
    for (const auto& g : goals) {
        SCOPED_TRACE(g.name);
        CRoutePortalEstimate forward;
        CRoutePortalEstimate backward;
        const bool built = forward.build(sectors, corridor, 96, g.x, g.y, g.toll);
        ASSERT_EQ(backward.build(sectors, corridor, 96, g.x, g.y, g.toll), built);
        std::vector<int32_t> asked(96 * 64);
        for (int32_t cell = 0; cell < 96 * 64; ++cell)
            asked[size_t(cell)] = forward.estimateAt(cell % 96, cell / 96);
        int32_t fromPortals = 0;
        for (int32_t cell = 96 * 64 - 1; cell >= 0; --cell) {
            const int32_t x = cell % 96;
            const int32_t y = cell / 96;
            const int32_t every = backward.estimateOverEveryPortal(x, y);
            ASSERT_EQ(backward.estimateAt(x, y), every) << "cell " << x << ", " << y;
            ASSERT_EQ(asked[size_t(cell)], every) << "cell " << x << ", " << y;
            fromPortals += every > 2 * std::max(std::abs(x - g.x), std::abs(y - g.y)) +
                                       std::min(std::abs(x - g.x), std::abs(y - g.y));
        }
        // The walls count: many cells lie further than the straight line.
        if (built) {
            EXPECT_GT(fromPortals, 96 * 64 / 4);
        }
    }
}

// Every cell of a corridor sector takes the cheapest way through its own region's portals (and
// the straight line in the goal's region), however many regions walls cut the sector into and
// however far its portals lie from the goal, on a level whose size is no multiple of a sector's,
// also left of, above, right of and below the map and in the one sector left out of the corridor.
TEST_F(RoutePlanTest, EveryCellOfASectorTakesItsOwnRegionsCheapestPortalWhateverTheSectorsShape)
{
    // 90 x 60 cells; the sector at cells (32..47, 16..31) cut by walls every `step` columns, and
    // across its middle when asked (the walls reach two cells into the sectors around).
    const auto comb = [](int32_t step, bool across) {
        std::vector<std::string> rows(60, std::string(90, '.'));
        for (int32_t y = 14; y < 34; ++y) {
            for (int32_t x = 32 + step - 1; x < 48; x += step)
                rows[size_t(y)][size_t(x)] = '#';
        }
        if (across) {
            for (int32_t x = 30; x < 50; ++x)
                rows[24][size_t(x)] = '#';
        }
        return rows;
    };
    const struct {
        const char* name;
        std::vector<std::string> rows;
        int32_t goalX, goalY, toll;
        int32_t regions;  // at least, in the cut sector of the small units' grid (0: not asked)
        int32_t beyond;   // cells at least whose estimate does not fit in 16 bits
    } cases[] = {
        {"a sector cut into four regions", comb(4, false), 80, 50, 7, 4, 0},
        {"a sector cut into sixteen regions", comb(2, true), 80, 50, 7, 16, 0},
        {"the goal in one of sixteen regions", comb(2, true), 34, 18, 7, 16, 0},
        {"tolls beyond sixteen bits", roomLevel(), 90, 58, 20000, 0, 96 * 64 / 4},
        {"tolls beyond sixteen bits in a cut sector", comb(4, false), 80, 50, 70000, 4, 40},
    };
    for (const auto& c : cases) {
        useLevel(c.rows);
        const int32_t width = int32_t(c.rows[0].size());
        const int32_t height = int32_t(c.rows.size());
        if (c.regions > 0) {
            ASSERT_GE(pathWorld.smallUnits.sectorAt(2, 1)->regionCount(), c.regions) << c.name;
        }
        for (const bool large : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (large ? ", large units" : ", small units"));
            const CPathSectors& sectors = large ? pathWorld.largeUnits : pathWorld.smallUnits;
            std::vector<_corridorentry> corridor;
            for (int16_t sy = 0; sy < sectors.rows(); ++sy) {
                for (int16_t sx = 0; sx < sectors.columns(); ++sx) {
                    if (sx != 0 || sy != sectors.rows() - 1)
                        corridor.push_back({sx, sy, 0});
                }
            }
            CRoutePortalEstimate estimate;
            // The large units' grid grows the comb's walls over the goal's cell: no region there.
            const bool built = estimate.build(sectors, corridor, width, c.goalX, c.goalY, c.toll);
            if (!large) {
                ASSERT_TRUE(built);
            }
            // Asked in a scattered order first, so that sectors are worked out from any cell.
            const int32_t across = width + 40;
            const int32_t cells = across * (height + 40);
            std::vector<int32_t> asked(static_cast<size_t>(cells));
            for (int32_t k = 0; k < cells; ++k) {
                const int32_t cell = int32_t((int64_t(k) * 7919) % cells);
                asked[size_t(cell)] = estimate.estimateAt(cell % across - 20, cell / across - 20);
            }
            int32_t beyond16Bits = 0;
            for (int32_t cell = 0; cell < cells; ++cell) {
                const int32_t x = cell % across - 20;
                const int32_t y = cell / across - 20;
                const int32_t every = estimate.estimateOverEveryPortal(x, y);
                ASSERT_EQ(asked[size_t(cell)], every) << "cell " << x << ", " << y;
                ASSERT_EQ(estimate.estimateAt(x, y), every) << "cell " << x << ", " << y;
                beyond16Bits += every > INT16_MAX;
            }
            EXPECT_GE(beyond16Bits, c.beyond);
        }
    }
}

// Walls through the middle of sectors split them into two regions each: a cell of such a wall
// (no region) takes the cheapest portal of either region, every other cell its own region's.
TEST_F(RoutePlanTest, AWallCellOfASplitSectorTakesTheCheapestPortalOfAnyOfItsRegions)
{
    std::vector<std::string> rows(64, std::string(96, '.'));
    for (int32_t y = 0; y < 64; ++y) {
        if (y < 20 || y > 23)
            rows[size_t(y)][40] = '#';
    }
    for (int32_t x = 0; x < 96; ++x) {
        if ((x < 10 || x > 13) && (x < 70 || x > 73))
            rows[24][size_t(x)] = '#';
    }
    useLevel(rows);
    const CPathSectors& sectors = pathWorld.smallUnits;
    std::vector<_corridorentry> corridor;
    for (int16_t sy = 0; sy < sectors.rows(); ++sy) {
        for (int16_t sx = 0; sx < sectors.columns(); ++sx)
            corridor.push_back({sx, sy, 0});
    }
    for (const auto& [gx, gy] : {std::pair<int32_t, int32_t>{90, 58}, {36, 5}}) {
        SCOPED_TRACE(testing::Message() << "goal " << gx << ", " << gy);
        CRoutePortalEstimate estimate;
        ASSERT_TRUE(estimate.build(sectors, corridor, 96, gx, gy, 7));
        int32_t wallCells = 0;
        for (int32_t cell = 0; cell < 96 * 64; ++cell) {
            const int32_t x = cell % 96;
            const int32_t y = cell / 96;
            ASSERT_EQ(estimate.estimateAt(x, y), estimate.estimateOverEveryPortal(x, y)) << "cell " << x << ", " << y;
            wallCells += rows[size_t(y)][size_t(x)] == '#';
        }
        EXPECT_GT(wallCells, 100);
    }
}

// The distances the portal graph gives every portal of the corridor are the cheapest over the
// links of the corridor's sector regions (octile steps plus the toll of a narrow portal entered),
// as a plain relaxation of every pair until nothing changes finds them: for both unit grids, with
// and without the toll, over the whole level and over a corridor of a few sectors.
TEST_F(RoutePlanTest, ThePortalGraphGivesEveryPortalItsCheapestDistanceToTheGoal)
{
    useLevel(roomLevel());
    const auto octile = [](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        const int32_t dx = std::abs(ax - bx);
        const int32_t dy = std::abs(ay - by);
        return 2 * std::max(dx, dy) + std::min(dx, dy);
    };
    const struct {
        const char* name;
        bool large;
        bool narrowCorridor;
        int32_t x, y, toll;
    } cases[] = {
        {"small units, whole level", false, false, 90, 58, 7},
        {"small units, no toll", false, false, 5, 5, 0},
        {"large units, whole level", true, false, 90, 58, 7},
        {"large units, goal in a doorway", true, false, 33, 27, 7},
        {"small units, a few sectors", false, true, 20, 50, 7},
        {"large units, a few sectors", true, true, 20, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPathSectors& sectors = c.large ? pathWorld.largeUnits : pathWorld.smallUnits;
        std::vector<_corridorentry> corridor;
        for (int16_t sy = 0; sy < sectors.rows(); ++sy) {
            for (int16_t sx = 0; sx < sectors.columns(); ++sx) {
                // The few sectors: the left two columns and the top row.
                if (!c.narrowCorridor || sx < 2 || sy == 0)
                    corridor.push_back({sx, sy, 0});
            }
        }
        CRoutePortalEstimate estimate;
        ASSERT_TRUE(estimate.build(sectors, corridor, 96, c.x, c.y, c.toll));
        const std::vector<CRoutePortalEstimate::PortalDistance> portals = estimate.portalDistances();
        ASSERT_GT(portals.size(), 10u);
        // One distance per portal cell, relaxed over every pair of portals of one sector region.
        const auto cellOf = [](const CRoutePortalEstimate::PortalDistance& p) { return p.y * 1000 + p.x; };
        std::map<int32_t, int32_t> dist;
        for (const auto& p : portals)
            dist[cellOf(p)] = INT32_MAX;
        const _regionref goal = sectors.getRegionAtCell(c.x, c.y);
        ASSERT_TRUE(goal.isSet());
        for (const auto& p : portals) {
            if (p.sectorX == goal.sx && p.sectorY == goal.sy && p.region == goal.region)
                dist[cellOf(p)] = std::min(dist[cellOf(p)], octile(p.x, p.y, c.x, c.y) + p.toll);
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& p : portals) {
                const int32_t from = dist[cellOf(p)];
                if (from == INT32_MAX)
                    continue;
                for (const auto& q : portals) {
                    if (q.sectorX != p.sectorX || q.sectorY != p.sectorY || q.region != p.region || cellOf(q) == cellOf(p))
                        continue;
                    const int32_t through = from + octile(p.x, p.y, q.x, q.y) + q.toll;
                    if (through < dist[cellOf(q)]) {
                        dist[cellOf(q)] = through;
                        changed = true;
                    }
                }
            }
        }
        int32_t reached = 0;
        for (const auto& p : portals) {
            EXPECT_EQ(p.dist, dist[cellOf(p)]) << "portal " << p.x << ", " << p.y << " of sector " << p.sectorX
                                                << ", " << p.sectorY;
            reached += p.dist != INT32_MAX;
        }
        EXPECT_GT(reached, int32_t(portals.size()) / 2);
    }
}

// The estimate keeps its portal points and links per grid across plans: after the grid is built
// again from another level it answers as a fresh estimate does, for the same goal and corridor.
TEST_F(RoutePlanTest, ThePortalEstimateAnswersAsAFreshOneAfterTheGridIsBuiltAgain)
{
    useLevel(roomLevel());
    CRoutePortalEstimate kept;
    std::vector<_corridorentry> corridor;
    for (int16_t sy = 0; sy < pathWorld.smallUnits.rows(); ++sy) {
        for (int16_t sx = 0; sx < pathWorld.smallUnits.columns(); ++sx)
            corridor.push_back({sx, sy, 0});
    }
    ASSERT_TRUE(kept.build(pathWorld.smallUnits, corridor, 96, 90, 58, 7));
    const std::vector<CRoutePortalEstimate::PortalDistance> before = kept.portalDistances();

    useLevel(roomLevel(true));
    CRoutePortalEstimate fresh;
    ASSERT_TRUE(kept.build(pathWorld.smallUnits, corridor, 96, 90, 58, 7));
    ASSERT_TRUE(fresh.build(pathWorld.smallUnits, corridor, 96, 90, 58, 7));
    const std::vector<CRoutePortalEstimate::PortalDistance> a = kept.portalDistances();
    const std::vector<CRoutePortalEstimate::PortalDistance> b = fresh.portalDistances();
    ASSERT_EQ(a.size(), b.size());
    bool changed = a.size() != before.size();
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
        EXPECT_EQ(a[i].dist, b[i].dist) << i;
        changed = changed || a[i].x != before[i].x || a[i].y != before[i].y || a[i].dist != before[i].dist;
    }
    EXPECT_TRUE(changed);  // the other doorways move the portals
    for (int32_t cell = 0; cell < 96 * 64; ++cell)
        ASSERT_EQ(kept.estimateAt(cell % 96, cell / 96), fresh.estimateAt(cell % 96, cell / 96)) << cell;
}

// Among cells of equal path length the search takes the one nearest the goal first: it settles
// hardly more cells than the path has across open ground and through the rooms' doorways, whichever
// way the goal lies, instead of widening over the cells of equal length around the way.
TEST_F(RoutePlanTest, TheSearchRunsStraightAtTheGoalAmongCellsOfEqualPathLength)
{
    // At most: open ground a quarter more cells than the path's steps, rooms five times them
    // (taken in the order the neighbours lie, 155 and 491 / 274 cells of these cases).
    const struct {
        const char* name;
        bool rooms;
        int32_t fromX, fromY, toX, toY;
        int64_t most;
    } cases[] = {
        {"open ground, up left", false, 85, 50, 10, 10, 75 + 75 / 4},
        {"open ground, down right", false, 10, 10, 85, 50, 75 + 75 / 4},
        {"rooms, through three", true, 5, 5, 90, 58, 5 * 85},
        {"rooms, back again", true, 90, 58, 5, 5, 5 * 85},
        {"rooms, into the next", true, 20, 50, 50, 10, 5 * 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useLevel(c.rooms ? roomLevel() : std::vector<std::string>(64, std::string(96, '.')));
        _OBJECT& o = addObject(float(c.fromX * 16 + 8), float(c.fromY * 16 + 8));
        const int64_t cells = plan(o, c.toX * 16 + 8, c.toY * 16 + 8, false);
        EXPECT_LE(cells, c.most);
        ASSERT_FALSE(pathOf(o).empty());
    }
}
