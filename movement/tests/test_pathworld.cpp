// Prepathing: both grids and the route maps built from level data, the progress line, and levels
// too small for the maps' border.
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "movement/pathworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

namespace {

// Shared by the whole file, because capture has no access to the fixture. It only grows, so a test
// that matches one message must empty it first.
std::string g_log;

void capture(const char* text)
{
    g_log += text;
}

class PathWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        setLogOutputHook(&capture);
        // Each reading is 7 later than the last, so a duration taken from two readings is exactly
        // 7 on any machine.
        world.setClock([this] { return ticks += 7; });
    }
    // The hook outlives the fixture, so it is taken out before another test can log into g_log.
    void TearDown() override { setLogOutputHook(nullptr); }

    CPathWorld world;
    int32_t ticks = 0;
};

}  // namespace

TEST_F(PathWorldTest, BuildsBothGridsFromLevelData)
{
    CLevelMap map;
    CLevelData level(map);
    // One route cell covers 16 units: 1024 / 16 = 64 and 768 / 16 = 48.
    level.create(1024, 768, 0);  // 64 x 48 route cells
    CMemRectBuffer& attributes = level.attributeGrid();
    ASSERT_EQ(attributes.getWidth(), 64);
    ASSERT_EQ(attributes.getHeight(), 48);
    // The wall in column 30 stops at row 39, so rows 40 to 47 still join both sides.
    for (int32_t y = 0; y < 40; ++y)
        attributes.set(30, y, 0x80000000u);

    ASSERT_TRUE(world.prepath(attributes, "Levels\\sample"));
    EXPECT_TRUE(world.isReady());
    // Matches the whole log: one line, with the clock read twice. A third reading in between would
    // give 14 ms.
    EXPECT_EQ(g_log, "    ok. (7 ms)\n");
    EXPECT_EQ(world.routeMap.getWidth(), 64);
    EXPECT_EQ(world.costMap.getHeight(), 48);
    EXPECT_EQ(world.routeMap.get(1, 1), kDistQueued);
    EXPECT_EQ(world.costMap.get(63, 47), kCostBlocked);
    // Sectors are 16 cells wide: 64 / 16 = 4 columns and 48 / 16 = 3 rows.
    EXPECT_EQ(world.smallUnits.columns(), 4);
    EXPECT_EQ(world.smallUnits.rows(), 3);
    EXPECT_EQ(world.smallUnits.unitClass(), 1);
    EXPECT_EQ(world.largeUnits.unitClass(), 3);
    EXPECT_GT(world.smallUnits.nodes().getNodeCount(), 0);
    EXPECT_GT(world.largeUnits.nodes().getNodeCount(), 0);
    // Position 100 falls in cell 6, which is free; the next check lands on the wall at cell (30,
    // 10).
    EXPECT_TRUE(world.smallUnits.getRegionAt(100, 100).isSet());
    EXPECT_FALSE(world.smallUnits.getRegionAt(30 * 16, 10 * 16).isSet());

    world.clear();
    EXPECT_FALSE(world.isReady());
    EXPECT_FALSE(world.routeMap.hasCells());
    EXPECT_EQ(world.smallUnits.columns(), 0);
}

TEST_F(PathWorldTest, TooSmallLevelBuildsNothingAndSaysWhich)
{
    // One side of 4 is enough to refuse a level, however long the other is.
    const struct {
        int32_t w, h;
    } cases[] = {{4, 20}, {20, 4}, {0, 0}};
    for (const auto& c : cases) {
        CMemRectBuffer attributes;
        attributes.create32(c.w, c.h);
        g_log.clear();
        EXPECT_FALSE(world.prepath(attributes, "Levels\\narrow")) << c.w << "x" << c.h;
        EXPECT_FALSE(world.isReady());
        EXPECT_NE(g_log.find("\"Levels\\narrow\""), std::string::npos) << g_log;
        EXPECT_FALSE(world.routeMap.hasCells());
    }
    CMemRectBuffer smallest;
    // A border two cells thick on both sides leaves one inner cell: 5 - 2 - 2 = 1.
    smallest.create32(5, 5);
    EXPECT_TRUE(world.prepath(smallest, "five"));
}

// A client makes the route maps without prepathing: the borders are set, the inside is free, and a
// level too small for the border gets none.
TEST_F(PathWorldTest, RouteMapsAloneHaveTheirBorders)
{
    ASSERT_TRUE(world.createRouteMaps(10, 8));
    EXPECT_FALSE(world.isReady());
    EXPECT_EQ(world.routeMap.get(0, 0), kDistQueued);
    // Second cell from the far edges: 10 - 2 = 8 and 8 - 2 = 6.
    EXPECT_EQ(world.routeMap.get(8, 6), kDistQueued);
    EXPECT_EQ(world.routeMap.get(5, 4), 0u);
    EXPECT_EQ(world.costMap.get(9, 7), kCostBlocked);
    EXPECT_EQ(world.costMap.get(2, 2), kCostFree);

    // The refused call must also drop the 10 by 8 maps made above.
    EXPECT_FALSE(world.createRouteMaps(4, 20));
    EXPECT_FALSE(world.routeMap.hasCells());
    EXPECT_FALSE(world.costMap.hasCells());
}
