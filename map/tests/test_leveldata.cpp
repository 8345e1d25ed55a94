// Tests of the level data: layer order, growing and shrinking stacks, effects and the derived grids.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/leveldata.h"
#include "map/levelmap.h"
#include "map/tile.h"

namespace zq {
namespace {

class LevelDataTest : public ::testing::Test {
protected:
    // A 32 x 32 image tile in tile set 0 whose one min-tile has the code byte and quarter word.
    _TILE* addTile(uint16_t attr, uint32_t quarter = 0, int16_t width = 32)
    {
        auto tile = std::make_unique<_TILE>(makeImageTile(++m_number, width, 32, true));
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        std::fill(pixels, pixels + width * 32, uint16_t(0xF000));
        std::fill(tile->minTileAttribs.begin(), tile->minTileAttribs.end(), attr);
        std::fill(tile->attribs.begin(), tile->attribs.end(), quarter);
        map.store(0).cutTile(*tile);
        _TILE* raw = tile.get();
        map.tiles(0).add(std::move(tile));
        return raw;
    }
    uint16_t numberOf(const _TILE* tile) const { return tile->minTileNumbers[0]; }

    CLevelMap map;
    CLevelData level{map};
    int32_t m_number = 0;
};

TEST_F(LevelDataTest, FloorsLieBelowAndLowerCodesMoveOthersUp)
{
    level.create(64, 64, 1);
    const uint16_t high = numberOf(addTile(5)), low = numberOf(addTile(2));
    const uint16_t floor = numberOf(addTile(MINTILE_SPECIALCODE | 10));
    level.insertMinTile(0, 0, high);
    level.insertMinTile(0, 0, low);
    EXPECT_EQ(level.layerCount(), 2);  // the full stack grew
    level.insertMinTile(0, 0, floor);
    level.insertMinTile(0, 0, high);
    ASSERT_EQ(level.getLayerCountAt(0, 0), 4);
    EXPECT_EQ(level.getTile(0, 0, 0), floor);
    EXPECT_EQ(level.getTile(1, 0, 0), low);
    EXPECT_EQ(level.getTile(2, 0, 0), high);
    EXPECT_EQ(level.getTile(3, 0, 0), high);
    EXPECT_EQ(level.codeAt(0, 0), 10);
    EXPECT_EQ(level.codeAt(1, 0), kEmptyCodeCell);
    EXPECT_EQ(level.codeAt(9, 9), kEmptyCodeCell);

    level.removeMinTile(0, 0, low);
    EXPECT_EQ(level.getTile(1, 0, 0), high);
    EXPECT_EQ(level.getTile(3, 0, 0), kNoMinTile);
    level.removeMinTile(0, 0, high);
    level.removeMinTile(0, 0, high);
    EXPECT_EQ(level.codeAt(0, 0), 0x8000 | 10);
}

TEST_F(LevelDataTest, ClearingTheTopTileEverywhereRemovesItsLayer)
{
    level.create(128, 64, 1);
    _TILE* ground = addTile(0, 0, 64);
    _TILE* hut = addTile(4, 0, 64);
    level.setTile(ground, 1, 1, nullptr);
    CMinTilePosList changed;
    level.setTile(hut, 1, 1, &changed);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(level.layerCount(), 2);
    EXPECT_TRUE(level.isTilePlaced(hut, 1, 1));
    EXPECT_FALSE(level.isTilePlaced(hut, 0, 1));
    level.clearTile(hut, 1, 1, nullptr);
    EXPECT_EQ(level.layerCount(), 1);
    EXPECT_FALSE(level.isTilePlaced(hut, 1, 1));
    EXPECT_TRUE(level.isTilePlaced(ground, 1, 1));
}

TEST_F(LevelDataTest, EffectLevelsStayWithinTheirRange)
{
    level.create(64, 64, 1);
    const uint16_t n = numberOf(addTile(0));
    struct Case {
        int16_t start;
        int32_t operation;
        uint8_t expected;
    };
    for (const Case c : {Case{30, 2, 31}, Case{1, 5, 0}, Case{0x60 | 7, 3, 0x60 | 11}, Case{0x60 | 7, 7, 0},
                         Case{12, 9, 12}}) {
        level.setOverrideEffect(c.start);
        level.insertMinTile(0, 0, n);
        level.setOverrideEffect(-1);
        level.setEffectLevel(n, 0, 0, c.operation);
        uint8_t effect = 0xAA;
        EXPECT_EQ(level.getTile(0, 0, 0, &effect), n);
        EXPECT_EQ(effect, c.expected) << c.start << " op " << c.operation;
        level.removeMinTile(0, 0, n);
    }
}

TEST_F(LevelDataTest, AttributeLayersCombineAndRefuse)
{
    level.create(64, 64, 1);
    const uint16_t blocked = numberOf(addTile(0, 0x80000001u));
    const uint16_t clears = numberOf(addTile(1, kAttribClears31));
    const uint16_t locks = numberOf(addTile(0, 0x80000000u | kAttribLocks));
    level.insertMinTile(0, 0, blocked);
    EXPECT_EQ(level.attributeAt(0, 0), 0x80000001u);
    level.insertMinTile(0, 0, clears);
    EXPECT_EQ(level.attributeAt(0, 0), 0x04000001u);
    level.insertMinTile(1, 0, locks);
    level.insertMinTile(1, 0, clears);
    EXPECT_EQ(level.attributeAt(2, 0), 0x80000000u | kAttribLocks | kAttribClears31);

    const uint16_t wall = numberOf(addTile(0, 0x20000000u));
    EXPECT_TRUE(level.cellAcceptsMinTile(wall, 0, 0));  // bit 31 was cleared there
    EXPECT_FALSE(level.cellAcceptsMinTile(wall, 1, 0));
    CMinTilePosList failures;
    _TILE* wide = addTile(0, 0x20000000u, 64);
    EXPECT_FALSE(level.testTile(wide, 0, 0, &failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.positions()[0], (_MINTILE_POS{1, 0}));
    EXPECT_TRUE(level.testTile(wide, 0, 1, nullptr));
}

}  // namespace
}  // namespace zq
