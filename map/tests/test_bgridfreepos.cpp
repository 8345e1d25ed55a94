// Tests of free building-grid positions: a free cell answers itself, an occupied one the first
// free spiral cell strictly inside the map's margin, a full grid none; a cell held by the
// non-blocking type counts as free, on a client through the host-number map.
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "map/search/bgridfreepos.h"
#include "map/search/mappoint.h"
#include "objects/messages/objectmessages.h"
#include "objects/world/mainpool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zq {
namespace {

class BgridFreePosTest : public ::testing::Test {
protected:
    BgridFreePosTest()
    {
        g_mapPixelSize = {1024, 512};
        grid.create(1024, 512);  // 17 x 17 cells of 64 x 32
        setBuildingGrid(&grid);
        for (int16_t i = 0; i < 4; ++i) {
            records[i] = _OBJECT{};
            records[i].sObjNr = i;
            records[i].lUniqueId = 100 + i;
            records[i].sGroup = 5;
        }
        records[3].sGroup = kNonBlockingBuildType;
        setMainPool(records, 4);
    }
    ~BgridFreePosTest() override
    {
        setBuildingGrid(nullptr);
        setMainPool(nullptr, 0);
        setObjectMessages(nullptr);
        g_mapPixelSize = {};
    }
    void occupy(int32_t column, int32_t row, int16_t building = 1) { grid.cells().set(column, row, uint16_t(building)); }
    void occupyAll()
    {
        for (int32_t row = 0; row < grid.cells().getHeight(); ++row)
            for (int32_t column = 0; column < grid.cells().getWidth(); ++column)
                occupy(column, row);
    }
    MapPoint find(int32_t x, int32_t y)
    {
        MapPoint p;
        do_bgrid_findFreePos(x, y, p.x, p.y);
        return p;
    }

    CBuildingGrid grid;
    _OBJECT records[4];
};

TEST_F(BgridFreePosTest, AFreeCellAnswersThePointItself)
{
    EXPECT_TRUE(do_bgrid_isFree(500, 200));
    EXPECT_EQ(find(500, 200), (MapPoint{500, 200}));
}

TEST_F(BgridFreePosTest, AnOccupiedCellGivesAFreeNeighbourInsideTheMargin)
{
    occupy(500 / 64, 200 / 32);
    EXPECT_FALSE(do_bgrid_isFree(500, 200));
    const MapPoint p = find(500, 200);
    ASSERT_NE(p.x, kNoFreePos);
    EXPECT_TRUE(do_bgrid_isFree(p.x, p.y));
    EXPECT_LE(std::abs(p.x - 500), 64);
    EXPECT_LE(std::abs(p.y - 200), 32);
    // Near the map's corner only cells more than 64 units inside count.
    occupy(0, 0);
    const MapPoint corner = find(10, 10);
    EXPECT_GT(corner.x, kFreePosMapMargin);
    EXPECT_GT(corner.y, kFreePosMapMargin);
}

TEST_F(BgridFreePosTest, AFullGridOrAPointOutsideTheMapAnswersNone)
{
    EXPECT_TRUE(find(-1, 200).isNone());
    EXPECT_TRUE(find(1024, 200).isNone());
    EXPECT_TRUE(find(500, 512).isNone());
    EXPECT_TRUE(find(500, kNoFreePos).isNone());
    occupyAll();
    EXPECT_TRUE(find(500, 200).isNone());
}

TEST_F(BgridFreePosTest, TheMarginComparisonIsStrictOnEveryEdge)
{
    // Only the cells next to the wanted one are free; the candidate one cell away lands exactly
    // on the margin (never taken) or one unit inside it (taken).
    struct Case {
        int32_t x, y, freeColumn, freeRow;
        MapPoint want;
    };
    const Case cases[] = {
        {128, 200, 1, 200 / 32, {kNoFreePos, kNoFreePos}},  // left: 64
        {129, 200, 1, 200 / 32, {65, 200}},
        {1024 - 128, 200, 960 / 64, 200 / 32, {kNoFreePos, kNoFreePos}},  // right: width - 64
        {1024 - 129, 200, 959 / 64, 200 / 32, {1024 - 65, 200}},
        {500, 96, 500 / 64, 64 / 32, {kNoFreePos, kNoFreePos}},  // top: 64
        {500, 97, 500 / 64, 65 / 32, {500, 65}},
    };
    for (const Case& c : cases) {
        occupyAll();
        grid.cells().set(c.freeColumn, c.freeRow, uint16_t(kBuildGridFree));
        EXPECT_EQ(find(c.x, c.y), c.want) << c.x << "," << c.y;
    }
}

TEST_F(BgridFreePosTest, TheNonBlockingTypeCountsAsFree)
{
    occupy(500 / 64, 200 / 32, 3);
    EXPECT_TRUE(do_bgrid_isFree(500, 200));
    EXPECT_EQ(find(500, 200), (MapPoint{500, 200}));
    records[3].lUniqueId = -1;  // a freed record holds nothing
    EXPECT_FALSE(do_bgrid_isFree(500, 200));
    occupy(500 / 64, 200 / 32, 9);  // a number without a record
    EXPECT_FALSE(do_bgrid_isFree(500, 200));
}

TEST_F(BgridFreePosTest, AClientMapsTheHostNumberFirst)
{
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    layer.session().client = true;
    CNetMsgObjectMessages messages{layer};
    setObjectMessages(&messages);
    occupy(500 / 64, 200 / 32, 40);  // host number 40
    EXPECT_FALSE(do_bgrid_isFree(500, 200));
    layer.dispatcher().mapObject(40, 3);
    EXPECT_TRUE(do_bgrid_isFree(500, 200));
    layer.dispatcher().mapObject(40, 1);
    EXPECT_FALSE(do_bgrid_isFree(500, 200));
}

}  // namespace
}  // namespace zq
