// Tests of footprints on the attribute grid: the map border blocks, an object finds its own
// footprint, tested bits are collected, and the spiral search for a free spot of the start region.
#include "grouptestworld.h"
#include "map/level/currentlevel.h"
#include "objects/buildings/footprints.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

class FootprintTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        grid.create32(32, 24);
        setCurrentAttributeGrid(&grid);
    }
    void TearDown() override
    {
        setCurrentAttributeGrid(nullptr);
        GroupWorldTest::TearDown();
    }
    // The object's number + 1 in every cell of its footprint, with the extra bits.
    void stamp(const _OBJECT& object, uint32_t extra = 0)
    {
        const int32_t c = int32_t(objectMapX(object)) / 16, r = int32_t(objectMapY(object)) / 16;
        const int32_t x0 = c - object.sFootprintW / 2, y0 = r - object.sFootprintH / 2;
        grid.fillRect(x0, y0, x0 + object.sFootprintW - 1, y0 + object.sFootprintH - 1,
                      uint32_t(object.sObjNr + 1) | extra);
    }

    CMemRectBuffer grid;
};

TEST_F(FootprintTest, AFootprintTouchingTheBorderIsBlockedWithoutObject)
{
    struct Case {
        int32_t column, row, width, height;
    };
    const Case cases[] = {{0, 5, 3, 3}, {5, 0, 1, 3}, {31, 5, 3, 1}, {31, 5, 4, 1}, {5, 23, 1, 3}};
    for (const Case& c : cases) {
        const auto hit = testFootprint(nullptr, 0, c.column, c.row, c.width, c.height);
        ASSERT_TRUE(hit) << c.column << "," << c.row;
        EXPECT_EQ(hit->object, nullptr);
        EXPECT_EQ(hit->bits, kFootprintBlockingMask);
        EXPECT_EQ(hit->column, -1);
    }
    // An even size has one more cell before the centre than after it: columns 28..31 fit.
    EXPECT_FALSE(testFootprint(nullptr, kFootprintBlockingMask, 30, 5, 4, 1));
    EXPECT_FALSE(testFootprint(nullptr, kFootprintBlockingMask, 5, 5, 0, 3));  // empty
}

TEST_F(FootprintTest, AnObjectOnItsOwnFootprintFindsItself)
{
    _OBJECT* building = create(kTank, 1, 200, 150);
    building->sFootprintW = 3;
    building->sFootprintH = 2;
    stamp(*building);
    const auto hit = testFootprint(building, kFootprintBlockingMask, -1, 0, 0, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, building);
    EXPECT_EQ(hit->bits, 0u);
    EXPECT_EQ(hit->column, -1);
    // Without the object the same cells answer it too; a footprint beside it answers nothing.
    const int32_t c = int32_t(objectMapX(*building)) / 16, r = int32_t(objectMapY(*building)) / 16;
    EXPECT_EQ(testFootprint(nullptr, 0, c, r, 1, 1)->object, building);
    EXPECT_FALSE(testFootprint(nullptr, kFootprintBlockingMask, c + 4, r, 3, 2));
}

TEST_F(FootprintTest, TestedBitsAreCollectedWithTheLastCellFound)
{
    grid.set(10, 10, 0x80000000u);
    grid.set(12, 11, 0x10000000u | 0x400);
    grid.set(11, 11, 0x20000000u);  // not tested
    const auto hit = testFootprint(nullptr, kFootprintBlockingMask, 11, 11, 3, 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->bits, kFootprintBlockingMask);
    EXPECT_EQ(hit->column, 12);
    EXPECT_EQ(hit->row, 11);
    EXPECT_EQ(hit->object, getMainPoolObject(0x3FF));
}

TEST_F(FootprintTest, TheSpotSearchTestsTheStartFirstThenSpiralsOutward)
{
    int32_t column = 10, row = 10;
    EXPECT_EQ(findFreeFootprintSpot(nullptr, column, row, 1, 1), 0);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(row, 10);

    grid.set(10, 10, 0x80000000u);
    EXPECT_EQ(findFreeFootprintSpot(nullptr, column, row, 1, 1), 0);
    EXPECT_EQ(column, 10);  // the first step is one row down
    EXPECT_EQ(row, 11);

    column = 10, row = 10;
    grid.set(10, 11, 0x800000);  // free, but of another region
    EXPECT_EQ(findFreeFootprintSpot(nullptr, column, row, 1, 1), 0);
    EXPECT_EQ(column, 9);  // then one column left
    EXPECT_EQ(row, 11);
}

TEST_F(FootprintTest, TheObjectsFootprintWordsSizeTheSearch)
{
    _OBJECT* building = create(kTank, 1, 200, 150);
    building->sFootprintW = 3;
    building->sFootprintH = 3;
    grid.set(10, 11, 0x80000000u);  // inside the 3 x 3 footprints of the first four spots
    int32_t column = 10, row = 10;
    EXPECT_EQ(findFreeFootprintSpot(building, column, row, 1, 1), 0);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(row, 9);
}

TEST_F(FootprintTest, NoFreeSpotWithinTheRingsAnswersMinusOne)
{
    grid.fillRect(0, 0, 31, 23, 0x80000000u);
    int32_t column = 10, row = 10;
    EXPECT_EQ(findFreeFootprintSpot(nullptr, column, row, 1, 1), -1);
    setCurrentAttributeGrid(nullptr);
    EXPECT_EQ(findFreeFootprintSpot(nullptr, column, row, 1, 1), -1);
}

}  // namespace
