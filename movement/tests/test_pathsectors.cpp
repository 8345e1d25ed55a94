// Path sectors: portals, regions, the large-unit growth, region look-ups and the node graph.
#include "asciilevel.h"
#include "movement/pathsectors.h"
#include "movement/pathsectorsdebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace zq;
using zq::test::AsciiLevel;

namespace {

struct Grid {
    AsciiLevel level;
    CPathSectors sectors;

    Grid(AsciiLevel lvl, int16_t unitClass) : level(std::move(lvl))
    {
        sectors.setLevel(&level.attributes());
        sectors.clear(unitClass);
        sectors.buildAll();
        sectors.buildNodes();
    }
};

// An open level of two by two sectors.
AsciiLevel openLevel()
{
    return AsciiLevel(32, 32);
}

}  // namespace

TEST(PathSectors, SizesFromTheLevelRoundedUp)
{
    Grid grid(AsciiLevel(33, 16), CPathSectors::kSmallUnits);
    EXPECT_EQ(grid.sectors.columns(), 3);
    EXPECT_EQ(grid.sectors.rows(), 1);
    EXPECT_EQ(grid.sectors.sectorSize(), 256);
    EXPECT_EQ(grid.sectors.sectorAt(3, 0), nullptr);
    EXPECT_EQ(grid.sectors.sectorAt(-1, 0), nullptr);
}

TEST(PathSectors, FreeEdgeGivesOnePortalInItsMiddle)
{
    Grid grid(openLevel(), CPathSectors::kSmallUnits);
    const CPathSector* first = grid.sectors.sectorAt(0, 0);
    // Each edge line runs 17 free cells (0 .. 16): one portal at cell 8, in side order.
    const _portal expected[4] = {{8, 0, _portal::kTop, 1},
                                 {8, 16, _portal::kBottom, 1},
                                 {0, 8, _portal::kLeft, 1},
                                 {16, 8, _portal::kRight, 1}};
    ASSERT_EQ(first->portals().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const _portal& p = first->portals()[i];
        EXPECT_EQ(p.x, expected[i].x) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
        EXPECT_EQ(p.side, expected[i].side) << i;
        EXPECT_EQ(p.region, expected[i].region) << i;
    }
    EXPECT_EQ(first->regionCount(), 1);

    // The last sector's bottom and right lines lie outside the level: no portal there.
    const CPathSector* last = grid.sectors.sectorAt(1, 1);
    ASSERT_EQ(last->portals().size(), 2u);
    EXPECT_EQ(last->portals()[0].side, _portal::kTop);
    EXPECT_EQ(last->portals()[1].side, _portal::kLeft);
}

TEST(PathSectors, WallSplitsAnEdgeIntoTwoPortals)
{
    AsciiLevel level(32, 32);
    level.setCell(5, 0, '#');
    Grid grid(std::move(level), CPathSectors::kSmallUnits);
    const auto& portals = grid.sectors.sectorAt(0, 0)->portals();
    ASSERT_GE(portals.size(), 2u);
    EXPECT_EQ(portals[0].x, 2);  // run 0 .. 4
    EXPECT_EQ(portals[1].x, 11); // run 6 .. 16 and the margin cell: (7 + 17) / 2 - 1
    EXPECT_EQ(portals[0].region, portals[1].region);
}

TEST(PathSectors, PocketWithoutEdgeCellHasNoRegion)
{
    AsciiLevel level(32, 32);
    for (int32_t i = 3; i <= 9; ++i) {
        level.setCell(i, 3, '#');
        level.setCell(i, 9, '#');
        level.setCell(3, i, '#');
        level.setCell(9, i, '#');
    }
    Grid grid(std::move(level), CPathSectors::kSmallUnits);
    EXPECT_FALSE(grid.sectors.getRegionAt(6 * 16, 6 * 16).isSet());
    const _regionref outside = grid.sectors.getRegionAt(1 * 16, 1 * 16);
    ASSERT_TRUE(outside.isSet());
    EXPECT_EQ(outside, (_regionref{0, 0, 1}));
    // Walls and negative places have none either.
    EXPECT_FALSE(grid.sectors.getRegionAt(3 * 16, 3 * 16).isSet());
    EXPECT_FALSE(grid.sectors.getRegionAt(-5, 10).isSet());
    EXPECT_FALSE(grid.sectors.getRegionAt(10, 32 * 16).isSet());

    // The nearest region from inside the pocket lies beyond its wall.
    const _regionref nearest = grid.sectors.findNearestRegion(6 * 16, 6 * 16);
    ASSERT_TRUE(nearest.isSet());
    EXPECT_EQ(nearest.region, 1);
    int16_t dx = 0;
    int16_t dy = 0;
    grid.sectors.lastOffset(dx, dy);
    EXPECT_GE(std::max(std::abs(dx), std::abs(dy)), 4);
}

TEST(PathSectors, NoRegionWithinTheSpiralAnswersNone)
{
    // A level of solid wall but one free edge cell far away.
    AsciiLevel level(48, 48);
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 48; ++x)
            level.setCell(x, y, '#');
    }
    level.setCell(40, 31, '.');
    level.setCell(40, 32, '.');
    Grid grid(std::move(level), CPathSectors::kSmallUnits);
    ASSERT_TRUE(grid.sectors.getRegionAt(40 * 16, 32 * 16).isSet());
    EXPECT_FALSE(grid.sectors.findNearestRegion(2 * 16, 2 * 16).isSet());
    EXPECT_TRUE(grid.sectors.findNearestRegion(36 * 16, 30 * 16).isSet());
}

TEST(PathSectors, LargeUnitGrowthClosesOneCellGap)
{
    // A wall down column 8 of the first sector with a one-cell gap at row 8; a second sector
    // to the right gives the right part a free edge.
    AsciiLevel wide(32, 16);
    for (int32_t y = 0; y < 16; ++y) {
        if (y != 8)
            wide.setCell(8, y, '#');
    }
    Grid small(wide, CPathSectors::kSmallUnits);
    Grid large(wide, CPathSectors::kLargeUnits);
    const _regionref smallLeft = small.sectors.getRegionAt(4 * 16, 4 * 16);
    const _regionref smallRight = small.sectors.getRegionAt(12 * 16, 4 * 16);
    EXPECT_EQ(smallLeft, smallRight);
    const _regionref largeLeft = large.sectors.getRegionAt(4 * 16, 4 * 16);
    const _regionref largeRight = large.sectors.getRegionAt(12 * 16, 4 * 16);
    EXPECT_FALSE(largeLeft.isSet());  // the left part touches no sector edge that stays free
    EXPECT_TRUE(largeRight.isSet());
    EXPECT_NE(largeLeft, largeRight);
    EXPECT_EQ(large.sectors.unitClass(), 3);
}

TEST(PathSectors, NodesJoinMatchingPortalsAndLinkWithinRegions)
{
    Grid grid(openLevel(), CPathSectors::kSmallUnits);
    const _pathnodesystem& nodes = grid.sectors.nodes();
    // 4 + 3 + 3 + 2 portals, of which the four on inner edges are shared.
    ASSERT_EQ(nodes.getNodeCount(), 8);
    const _pathnode* top = nodes.pathNode(0);
    EXPECT_EQ(top->cellX, 8);
    EXPECT_EQ(top->cellY, 0);
    EXPECT_EQ(top->refs[0], (_regionref{0, 0, 1}));
    EXPECT_FALSE(top->refs[1].isSet());
    EXPECT_EQ(top->links.size(), 3u);

    const _pathnode* shared = nodes.pathNode(1);
    EXPECT_EQ(shared->cellX, 8);
    EXPECT_EQ(shared->cellY, 16);
    EXPECT_EQ(shared->refs[0], (_regionref{0, 0, 1}));
    EXPECT_EQ(shared->refs[1], (_regionref{0, 1, 1}));
    EXPECT_FALSE(shared->refs[2].isSet());
    EXPECT_EQ(shared->links.size(), 5u);  // 3 in the upper sector, 2 in the lower
    for (const _node* link : shared->links)
        EXPECT_NE(link, shared);
}

TEST(PathSectors, FloodReachesTheTargetRegionWithDistances)
{
    Grid grid(openLevel(), CPathSectors::kSmallUnits);
    _pathnodesystem& nodes = grid.sectors.nodes();
    _pathnode* start = findPathNodeAt(nodes, _regionref{0, 0, 1});
    ASSERT_NE(start, nullptr);
    _pathnode* reached = findPathNodeFrom(nodes, start, _regionref{1, 1, 1});
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(reached->holds(_regionref{1, 1, 1}));
    // Breadth first from (8, 0): (8, 16) at 16, then (16, 23) (its run ends at the level's edge)
    // at 16 + sqrt(113), truncated.
    EXPECT_EQ(start->floodDistance, 0);
    EXPECT_EQ(reached->cellX, 16);
    EXPECT_EQ(reached->cellY, 23);
    EXPECT_EQ(reached->floodDistance, 26);

    // A region that no node holds is never reached.
    EXPECT_EQ(findPathNodeFrom(nodes, start, _regionref{5, 5, 1}), nullptr);
    EXPECT_EQ(findPathNodeAt(nodes, _regionref{5, 5, 1}), nullptr);
}

// The flat copy of the nodes answers as the nodes do: the node of every region, and for floods
// between regions the node reached, which nodes the flood took and their flood distances; for both
// unit classes, and again after the grid is built from another level.
TEST(PathSectors, TheNodeIndexFindsAndFloodsAsTheNodesDo)
{
    // Rooms with doorways, a pillar and a closed-off corner (regions no flood reaches).
    const auto rooms = [](bool other) {
        AsciiLevel level(96, 64);
        for (int32_t y = 0; y < 64; ++y) {
            if (y < 20 || y > 24)
                level.setCell(other ? 40 : 24, y, '#');
            if (y % 16 != 9)
                level.setCell(70, y, '#');
        }
        for (int32_t x = 0; x < 96; ++x) {
            if (x % 20 > 3)
                level.setCell(x, other ? 14 : 30, '#');
        }
        for (int32_t k = 0; k < 6; ++k) {
            level.setCell(50 + k, 40, '#');
            level.setCell(50, 40 + k, '#');
            level.setCell(45 + k / 2, 8 + k % 3, '#');
        }
        return level;
    };
    for (const int16_t unitClass : {CPathSectors::kSmallUnits, CPathSectors::kLargeUnits}) {
        for (const bool other : {false, true}) {
            SCOPED_TRACE(testing::Message() << "unit class " << unitClass << (other ? ", other level" : ""));
            Grid grid(rooms(false), unitClass);
            AsciiLevel next = rooms(true);
            if (other) {
                // The same grid built again from another level.
                grid.sectors.setLevel(&next.attributes());
                grid.sectors.clear(unitClass);
                grid.sectors.buildAll();
                grid.sectors.buildNodes();
            }
            _pathnodesystem& nodes = grid.sectors.nodes();
            const _pathnodeindex& index = grid.sectors.nodeIndex();
            ASSERT_EQ(index.size(), nodes.getNodeCount());
            std::vector<_regionref> regions;
            for (size_t i = 0; i < nodes.getNodes().size(); ++i) {
                for (const _regionref& ref : nodes.pathNode(i)->refs) {
                    if (ref.isSet() && std::find(regions.begin(), regions.end(), ref) == regions.end())
                        regions.push_back(ref);
                }
            }
            regions.push_back({3, 2, 9});  // a region no node holds
            ASSERT_GT(regions.size(), 20u);
            // Every third region, and the one no node holds.
            std::vector<_regionref> targets;
            for (size_t t = 0; t + 1 < regions.size(); t += 3)
                targets.push_back(regions[t]);
            targets.push_back(regions.back());
            CPathNodeFlood flood;
            int32_t floods = 0;
            int32_t found = 0;
            for (const _regionref& from : regions) {
                _pathnode* start = findPathNodeAt(nodes, from);
                ASSERT_EQ(index.nodeOf(from), start ? nodes.indexOf(start) : -1);
                if (!start)
                    continue;
                for (const _regionref& to : targets) {
                    const int32_t startIndex = nodes.indexOf(start);
                    const _pathnode* reached = findPathNodeFrom(nodes, start, to);
                    const int32_t flat = flood.flood(index, startIndex, to);
                    ++floods;
                    ASSERT_EQ(flat, reached ? nodes.indexOf(reached) : -1);
                    found += flat >= 0;
                    for (size_t i = 0; i < nodes.getNodes().size(); ++i) {
                        const _pathnode* node = nodes.pathNode(i);
                        ASSERT_EQ(flood.reached(int32_t(i)), node->reached()) << i;
                        if (node->reached()) {
                            ASSERT_EQ(flood.distance(int32_t(i)), node->floodDistance) << i;
                        }
                    }
                }
            }
            EXPECT_GT(found, floods / 2);
            EXPECT_LT(found, floods);
        }
    }
}

namespace {

// The flood from the node of `from` toward `to` answers as the node system's: the node reached,
// which nodes were taken and their flood distances. False (with failures) when not.
bool floodsAsTheNodesDo(CPathNodeFlood& flood, CPathSectors& sectors, const _regionref& from, const _regionref& to)
{
    _pathnodesystem& nodes = sectors.nodes();
    _pathnode* start = findPathNodeAt(nodes, from);
    if (!start)
        return true;
    const _pathnode* reached = findPathNodeFrom(nodes, start, to);
    const int32_t flat = flood.flood(sectors.nodeIndex(), nodes.indexOf(start), to);
    EXPECT_EQ(flat, reached ? nodes.indexOf(reached) : -1);
    if (flat != (reached ? nodes.indexOf(reached) : -1))
        return false;
    for (size_t i = 0; i < nodes.getNodes().size(); ++i) {
        const _pathnode* node = nodes.pathNode(i);
        EXPECT_EQ(flood.reached(int32_t(i)), node->reached()) << i;
        if (flood.reached(int32_t(i)) != node->reached())
            return false;
        if (node->reached()) {
            EXPECT_EQ(flood.distance(int32_t(i)), node->floodDistance) << i;
            if (flood.distance(int32_t(i)) != node->floodDistance)
                return false;
        }
    }
    return true;
}

std::vector<_regionref> regionsOf(CPathSectors& sectors)
{
    std::vector<_regionref> regions;
    for (size_t i = 0; i < sectors.nodes().getNodes().size(); ++i) {
        for (const _regionref& ref : sectors.nodes().pathNode(i)->refs) {
            if (ref.isSet() && std::find(regions.begin(), regions.end(), ref) == regions.end())
                regions.push_back(ref);
        }
    }
    return regions;
}

}  // namespace

// A flood keeps what it worked out per start node: one flood object answers as the node system
// for every start and target, after the grid is built again from another level in the same place,
// and on a level with more starts than it keeps floods for (the least recently used make room,
// and a start asked again after its flood went is flooded afresh).
TEST(PathSectors, KeptFloodsAnswerAsTheNodesDoAfterARebuildAndWhenTheyMakeRoom)
{
    const auto walls = [](int32_t width, int32_t height, int32_t shift) {
        AsciiLevel level(width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const bool wallX = (x + shift) % 40 == 0 && (y + shift) % 40 > 5;
                const bool wallY = (y + 2 * shift) % 40 == 0 && (x + shift) % 40 < 30;
                if (wallX || wallY)
                    level.setCell(x, y, '#');
            }
        }
        return level;
    };
    for (const int16_t unitClass : {CPathSectors::kSmallUnits, CPathSectors::kLargeUnits}) {
        SCOPED_TRACE(testing::Message() << "unit class " << unitClass);
        {
            Grid grid(walls(96, 64, 0), unitClass);
            CPathNodeFlood flood;
            AsciiLevel next = walls(96, 64, 13);
            for (const bool rebuilt : {false, true}) {
                SCOPED_TRACE(rebuilt ? "built again" : "first build");
                if (rebuilt) {
                    grid.sectors.setLevel(&next.attributes());
                    grid.sectors.clear(unitClass);
                    grid.sectors.buildAll();
                    grid.sectors.buildNodes();
                }
                const std::vector<_regionref> regions = regionsOf(grid.sectors);
                ASSERT_GT(regions.size(), 20u);
                for (const _regionref& from : regions) {
                    for (size_t t = 0; t < regions.size(); t += 5)
                        ASSERT_TRUE(floodsAsTheNodesDo(flood, grid.sectors, from, regions[t]));
                }
            }
        }
        {
            Grid grid(walls(96, 64, 7), unitClass);
            const size_t nodeCount = grid.sectors.nodes().getNodes().size();
            const std::vector<_regionref> regions = regionsOf(grid.sectors);
            ASSERT_GT(regions.size(), 20u);
            // Room for five floods.
            CPathNodeFlood flood(5 * nodeCount);
            for (const bool again : {false, true}) {
                for (size_t r = 0; r < regions.size(); ++r) {
                    ASSERT_TRUE(floodsAsTheNodesDo(flood, grid.sectors, regions[r], regions[(r * 7) % regions.size()]));
                    ASSERT_LE(flood.keptFloods(), 5);
                }
                EXPECT_EQ(flood.keptFloods(), 5) << (again ? "again" : "first");
            }
        }
    }
}

TEST(PathSectors, WallAcrossTheLevelSeparatesTheGraph)
{
    auto reaches = [](bool gap) {
        AsciiLevel level(32, 16);
        for (int32_t y = 0; y < 16; ++y) {
            if (!gap || y != 4)
                level.setCell(20, y, '#');
        }
        Grid grid(std::move(level), CPathSectors::kSmallUnits);
        _pathnodesystem& nodes = grid.sectors.nodes();
        _pathnode* start = findPathNodeAt(nodes, grid.sectors.getRegionAt(2 * 16, 2 * 16));
        const _regionref target = grid.sectors.getRegionAt(28 * 16, 2 * 16);
        return start && target.isSet() && findPathNodeFrom(nodes, start, target) != nullptr;
    };
    EXPECT_TRUE(reaches(true));
    EXPECT_FALSE(reaches(false));
}

TEST(PathSectors, DebugViewDrawsNodesOnTheScreenWithTheirLinks)
{
    struct Canvas : IPathDebugCanvas {
        int32_t rects = 0;
        int32_t lines = 0;
        int32_t firstX = -1;
        int32_t firstY = -1;
        void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override
        {
            if (rects++ == 0) {
                firstX = x0;
                firstY = y0;
            }
            EXPECT_EQ(x1 - x0, 5);
            EXPECT_EQ(y1 - y0, 5);
        }
        void line(int32_t, int32_t, int32_t, int32_t) override { ++lines; }
    };
    Grid grid(openLevel(), CPathSectors::kSmallUnits);
    Canvas all;
    drawPathSectorsDebug(grid.sectors, 0, 0, 512, 512, all);
    EXPECT_EQ(all.rects, 8);
    EXPECT_EQ(all.firstX, 8 * 16);
    EXPECT_EQ(all.firstY, 0);
    int32_t links = 0;
    for (size_t i = 0; i < 8; ++i)
        links += int32_t(grid.sectors.nodes().pathNode(i)->links.size());
    EXPECT_EQ(all.lines, links);

    Canvas part;
    drawPathSectorsDebug(grid.sectors, 100, 0, 100, 100, part);  // only (8, 0) at x 128
    EXPECT_EQ(part.rects, 1);
    EXPECT_EQ(part.firstX, 28);
}
