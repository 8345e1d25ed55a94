// Tests of the ground tint (the min-tile under a point, its tint bit, the suppressing attribute
// bit, the brightened average colour) and of the object's tint state; and of the approach point.
#include "behaviour/drawing/groundtint.h"
#include "behaviour/events/events.h"
#include "behaviour/orders/approachpoint.h"
#include "gfx/engine/mintile.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tiles/tile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zq;

namespace {

// A record standing at the map point.
_OBJECT objectAt(float x, float y)
{
    _OBJECT object{};
    object.sObjNr = 12;
    object.fSubX = x;
    object.fSubY = y;
    return object;
}

class GroundTintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        level.create(128, 64, 1);  // 4 x 2 cells of 32
        attributes.create32(8, 4);
        setCurrentLevelData(&level);
        setCurrentAttributeGrid(&attributes);
    }
    void TearDown() override
    {
        setCurrentLevelData(nullptr);
        setCurrentAttributeGrid(nullptr);
    }
    // Places at the 32-unit cell a min-tile of 4-4-4-4 pixels all equal to `pixel` whose bottom
    // right quarter has the attribute word.
    void place(int32_t column, int32_t row, uint16_t pixel, uint32_t quarter)
    {
        auto tile = std::make_unique<_TILE>(makeImageTile(++m_number, 32, 32, true));
        reinterpret_cast<uint16_t*>(tile->image->pData)[0] = uint16_t(m_number);  // no shared min-tile
        map.store(0).cutTile(*tile);
        const uint16_t number = tile->minTileNumbers[0];
        map.tiles(0).add(std::move(tile));
        _MINTILE* entry = map.getTileByNumber(number);
        ASSERT_NE(entry, nullptr);
        entry->usFlags = uint16_t((entry->usFlags & ~(MINTILE_1555 | MINTILE_NOPIXELS | MINTILE_EMPTY)) | MINTILE_4444);
        std::fill(std::begin(entry->pixels), std::end(entry->pixels), pixel);
        entry->attribs[1][1] = quarter;
        map.computeAverageColours();
        level.insertMinTile(column, row, number);
    }
    uint32_t tintAt(int32_t x, int32_t y)
    {
        uint32_t tint = 0xDEADBEEF;
        return getGroundTint(x, y, tint) ? tint : 0;
    }

    CLevelMap map;
    CLevelData level{map};
    CMemRectBuffer attributes;
    int32_t m_number = 0;
};

TEST_F(GroundTintTest, TheMinTileUnderThePointGivesItsBrightenedAverageColour)
{
    place(1, 0, 0xF842, kMinTileTintBit);  // average 0xF0804020
    place(2, 0, 0xF842, 0);                // no tint bit
    place(3, 0, 0xF000, kMinTileTintBit);  // black: kept as it is
    EXPECT_EQ(tintAt(40, 10), 0xF0FF7F3Fu);
    EXPECT_EQ(tintAt(63, 31), 0xF0FF7F3Fu);
    EXPECT_EQ(tintAt(31, 10), 0u);  // no min-tile
    EXPECT_EQ(tintAt(70, 10), 0u);
    EXPECT_EQ(tintAt(100, 10), 0xF0000000u);
    EXPECT_EQ(tintAt(-40, 10), 0u);     // outside the map
    EXPECT_EQ(tintAt(40, 5000), 0u);
    attributes.set(2, 0, kAttribNoTintBit);  // the cell's first attribute cell suppresses it
    EXPECT_EQ(tintAt(40, 10), 0u);
    setCurrentLevelData(nullptr);
    attributes.set(2, 0, 0);
    EXPECT_EQ(tintAt(40, 10), 0u);
}

TEST_F(GroundTintTest, LeavingTintedGroundFires504OnceAndKeepsTheTintWords)
{
    place(1, 0, 0xF842, kMinTileTintBit);
    _OBJECT record = objectAt(40.0f, 10.0f);
    _OBJECT* unit = &record;
    firedEvents().clear();
    do_obj_updateGroundTint(unit);
    do_obj_updateGroundTint(unit);
    EXPECT_TRUE(unit->lObjAttribs4 & kAttr4GroundTint);
    EXPECT_EQ(unit->lTint[0], 0x00FF7F3Fu);
    EXPECT_EQ(unit->lTint[1], 0x80FF7F3Fu);
    EXPECT_EQ(unit->lTint[2], 0x00FF7F3Fu);
    unit->fSubX += 60.0f;  // onto untinted ground
    do_obj_updateGroundTint(unit);
    do_obj_updateGroundTint(unit);
    EXPECT_FALSE(unit->lObjAttribs4 & kAttr4GroundTint);
    EXPECT_EQ(unit->lTint[1], 0x80FF7F3Fu);
    const std::vector<std::pair<int32_t, int32_t>> want{{unit->sObjNr, kEventGroundTintOn},
                                                        {unit->sObjNr, kEventGroundTintOff}};
    EXPECT_EQ(firedEvents(), want);
}

TEST_F(GroundTintTest, TheApproachPointLiesTheDistanceShortOfTheTarget)
{
    _OBJECT record = objectAt(100.0f, 90.0f);
    record.sAnchorY = 10;
    const _OBJECT* unit = &record;
    const int32_t ix = 100, iy = 100;
    EXPECT_EQ(do_obj_getApproachPoint(unit, ix + 300, iy, 100), (MapPoint{ix + 200, iy}));
    EXPECT_EQ(do_obj_getApproachPoint(unit, ix, iy + 50, 100), (MapPoint{ix, iy - 50}));  // behind
    EXPECT_EQ(do_obj_getApproachPoint(unit, ix + 30, iy + 40, 0), (MapPoint{ix + 30, iy + 40}));
    EXPECT_EQ(do_obj_getApproachPoint(unit, ix, iy, 100), (MapPoint{ix, iy}));  // no direction
    EXPECT_TRUE(do_obj_getApproachPoint(nullptr, 0, 0, 0).isNone());
}

}  // namespace
