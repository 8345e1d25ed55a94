// Tests of the attribute-grid searches: the free 5 x 5 block near a point and the first masked
// cell along a line.
#include "map/level/currentlevel.h"
#include "map/search/attribsearch.h"
#include "zqgen_lib/geometry/line.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zq {
namespace {

class AttribSearchTest : public ::testing::Test {
protected:
    AttribSearchTest()
    {
        grid.create32(64, 48);  // 1024 x 768 map units
        setCurrentAttributeGrid(&grid);
    }
    ~AttribSearchTest() override { setCurrentAttributeGrid(nullptr); }
    void block(int32_t column, int32_t row) { grid.set(column, row, kAttribBlockedBit); }
    bool blockClear(const MapPoint& p)
    {
        const int32_t cx = p.x / 16, cy = p.y / 16;
        if (cx < 2 || cy < 2 || cx + 2 >= grid.getWidth() || cy + 2 >= grid.getHeight())
            return false;
        return grid.checkRectTopBit(cx - 2, cy - 2, cx + 2, cy + 2);
    }

    CMemRectBuffer grid;
};

TEST_F(AttribSearchTest, AClearBlockAnswersThePointsOwnCell)
{
    EXPECT_EQ(do_map_findFreeBlock(100, 200), (MapPoint{96, 192}));
    grid.set(6, 12, 0x7FFFFFFF);  // every bit but the blocking one
    EXPECT_EQ(do_map_findFreeBlock(100, 200), (MapPoint{96, 192}));
}

TEST_F(AttribSearchTest, ABlockedCellMovesTheBlockAlongTheSpiralInStepsOfFive)
{
    block(6 + 2, 12 - 2);  // the corner of the own block
    const MapPoint p = do_map_findFreeBlock(100, 200);
    EXPECT_NE(p, (MapPoint{96, 192}));
    EXPECT_EQ((p.x / 16 - 6) % 5, 0);
    EXPECT_EQ((p.y / 16 - 12) % 5, 0);
    EXPECT_TRUE(blockClear(p));
}

TEST_F(AttribSearchTest, ABlockReachingOutsideTheGridIsNotClear)
{
    // Cell (1, 1): its block reaches column and row -1; the answer keeps 4 cells inside.
    const MapPoint p = do_map_findFreeBlock(16, 16);
    EXPECT_NE(p, (MapPoint{16, 16}));
    EXPECT_GE(p.x / 16, 4);
    EXPECT_GE(p.y / 16, 4);
    EXPECT_TRUE(blockClear(p));
}

TEST_F(AttribSearchTest, NoClearBlockFallsBackToTheStartingCell)
{
    grid.fillRect(0, 0, 63, 47, kAttribBlockedBit);
    EXPECT_EQ(do_map_findFreeBlock(-40, 200), (MapPoint{-32, 192}));  // truncated toward zero
    setCurrentAttributeGrid(nullptr);
    EXPECT_EQ(do_map_findFreeBlock(100, 200), (MapPoint{96, 192}));
}

TEST_F(AttribSearchTest, TheLineCheckAnswersTheFirstMaskedCellsCentre)
{
    block(5, 0);
    block(10, 0);
    grid.set(3, 3, 0x4000);
    struct Case {
        uint32_t mask;
        int32_t x1, y1, x2, y2;
        MapPoint want;
    };
    const Case cases[] = {
        {0x80000000u, 0, 0, 300, 0, {88, 8}},       // the first of two blocked cells
        {0x80000000u, 300, 0, 0, 0, {168, 8}},      // walked the other way round
        {0x80000000u, 90, 5, 300, 0, {88, 8}},      // starting in a blocked cell
        {0x80000000u, 0, 16, 300, 16, {}},          // a clear row
        {0, 0, 0, 300, 0, {}},                      // mask 0 finds nothing
        {0x4000, 0, 0, 100, 100, {56, 56}},         // any bit of the mask counts
        {0x80000000u, -500, 0, -100, 0, {}},        // outside the grid: the outside value
        {0x80000000u, 0, 0, 2000, 0, {88, 8}},      // leaving the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(do_map_checkLine(c.mask, c.x1, c.y1, c.x2, c.y2), c.want) << c.x1 << "," << c.y1;
    setCurrentAttributeGrid(nullptr);
    EXPECT_TRUE(do_map_checkLine(0x80000000u, 0, 0, 300, 0).isNone());
}

// The answer of a full walk over every cell of the line, as CLine::traverse visits them.
MapPoint walkEveryCell(CMemRectBuffer& grid, uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MapPoint found;
    CLine(float(x1 / 16), float(y1 / 16), float(x2 / 16), float(y2 / 16))
        .traverse(
            [&](int32_t cx, int32_t cy) {
                if (found.isNone() && (grid.get(cx, cy) & mask))
                    found = {cx * 16 + 8, cy * 16 + 8};
                return true;
            },
            false);
    return found;
}

TEST_F(AttribSearchTest, TheLineCheckStopsAtTheFirstHitAndSkipsTheWalkOutsideTheGrid)
{
    block(20, 20);
    block(40, 10);
    grid.set(7, 30, 0x4000);
    uint32_t seed = 12345;
    const auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(range)) - range / 4;
    };
    // Outside value 0, then 255: lines that leave or miss the grid, with masks that do and do not
    // share a bit with the outside value.
    for (bool outside255 : {false, true}) {
        if (outside255)
            grid.setOutsideValue255();
        for (int32_t i = 0; i < 3000; ++i) {
            const int32_t x1 = next(2048), y1 = next(1536), x2 = next(2048), y2 = next(1536);
            for (uint32_t mask : {kAttribBlockedBit, 0x4000u, 0x80000001u})
                ASSERT_EQ(do_map_checkLine(mask, x1, y1, x2, y2), walkEveryCell(grid, mask, x1, y1, x2, y2))
                    << x1 << "," << y1 << " -> " << x2 << "," << y2 << " outside255 " << outside255 << " mask " << mask;
        }
        if (!outside255) {
            // End points far off the map: only the cells inside the grid are walked.
            EXPECT_EQ(do_map_checkLine(kAttribBlockedBit, -2000000000, 328, 2000000000, 328), (MapPoint{328, 328}));
            EXPECT_TRUE(do_map_checkLine(kAttribBlockedBit, 2000000000, 2000000000, 1000000000, -2000000000).isNone());
        }
    }
    // Outside cells that hit: the first of them in walking order.
    EXPECT_EQ(do_map_checkLine(0x80000001u, -2000000000, 8, 0, 8), (MapPoint{-2000000000 / 16 * 16 + 8, 8}));
    EXPECT_EQ(do_map_checkLine(0x80000001u, 8, 40, 2000000000, 40), (MapPoint{64 * 16 + 8, 40}));
}

}  // namespace
}  // namespace zq
