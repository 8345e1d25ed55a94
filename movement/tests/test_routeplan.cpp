// How the route server plans on a level of rooms: the search led along the doorways settles far
// fewer cells than a search of every reachable cell and finds a path as short, and the cost map is
// worked out sector by sector as the search reaches it, to the same cells whichever sectors came
// first.
#include "routeserverfixture.h"

#include "objects/records/routesize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zq;
using zq::test::RouteServerTest;

namespace {

// 96 x 64 cells: rooms of 32 cells whose walls have one doorway of four cells each, the ones a
// path from the top left to the bottom right takes far from the straight line.
std::vector<std::string> roomLevel()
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
    // Plans a move of o to (x, y) in one flush; with flood, a step between the search and the goal
    // leaves the search without a goal, so it settles every reachable cell. Answers the cells
    // searched.
    int64_t plan(_OBJECT& o, int32_t x, int32_t y, bool flood, bool search = true)
    {
        server.queueStep(o, kRouteDueNow, RA_CMD_STEPBEGIN);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_SETORIGIN_OBJPOS);
        server.queueStep2(o, kRouteDueNow, RA_CMD_SETERRORHANDLING, 1, 1);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_CLEAR);
        server.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETDESTINATION, x, y);
        server.queueStep(o, kRouteDueNow, RA_CMD_IP_PREPAREMAPS);
        if (search) {
            server.queueStep(o, kRouteDueNow, RA_CMD_IP_FILLMAP);
            if (flood)
                server.queueStep2(o, kRouteDueNow, RA_CMD_IP_SETSECONDARYDEST, 0, 0);
            server.queueStep2(o, kRouteDueNow, RA_CMD_IP_GETDESTINATION, 0, 0);
            server.queueStep(o, kRouteDueNow, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
            server.queueStep(o, kRouteDueNow, RA_CMD_IP_COPYPATH);
        }
        const int64_t before = server.cellsSearched();
        server.run(CRouteServer::kFlush);
        EXPECT_TRUE(server.isEmpty());
        return server.cellsSearched() - before;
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

}  // namespace
