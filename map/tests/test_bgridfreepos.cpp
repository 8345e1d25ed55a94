// Tests of free building-grid positions: a free cell answers itself, an occupied one the first
// free spiral cell inside the map's margin, a full grid none.
#include "map/bgridfreepos.h"
#include "map/buildinggrid.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

class BgridFreePosTest : public ::testing::Test {
protected:
    BgridFreePosTest()
    {
        grid.create(1024, 512);  // 17 x 17 cells of 64 x 32
        setBuildingGrid(&grid);
    }
    ~BgridFreePosTest() override { setBuildingGrid(nullptr); }
    void occupy(int32_t column, int32_t row, int16_t building = 7) { grid.cells().set(column, row, uint16_t(building)); }

    CBuildingGrid grid;
};

TEST_F(BgridFreePosTest, AFreeCellAnswersThePointItself)
{
    int32_t x = 0;
    int32_t y = 0;
    do_bgrid_findFreePos(500, 200, x, y);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 200);
    EXPECT_TRUE(do_bgrid_isFree(500, 200));
}

TEST_F(BgridFreePosTest, AnOccupiedCellGivesAFreeNeighbourInsideTheMargin)
{
    occupy(500 / 64, 200 / 32);
    int32_t x = 0;
    int32_t y = 0;
    do_bgrid_findFreePos(500, 200, x, y);
    EXPECT_NE(x, kNoFreePos);
    EXPECT_TRUE(do_bgrid_isFree(x, y));
    EXPECT_LE(std::abs(x - 500), 64);
    EXPECT_LE(std::abs(y - 200), 32);
    // Near the map's corner only cells 64 units inside count.
    occupy(0, 0);
    do_bgrid_findFreePos(10, 10, x, y);
    EXPECT_GE(x, kFreePosMapMargin);
    EXPECT_GE(y, kFreePosMapMargin);
}

TEST_F(BgridFreePosTest, AFullGridAnswersNone)
{
    for (int32_t row = 0; row < grid.cells().getHeight(); ++row)
        for (int32_t column = 0; column < grid.cells().getWidth(); ++column)
            occupy(column, row);
    int32_t x = 0;
    int32_t y = 0;
    do_bgrid_findFreePos(500, 200, x, y);
    EXPECT_EQ(x, kNoFreePos);
    EXPECT_EQ(y, kNoFreePos);
}

}  // namespace
}  // namespace zq
