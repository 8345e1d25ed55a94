// Tests of the level data: layer order, growing and shrinking stacks, effects and the derived grids.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/gameengine/mapdisplay.h"
#include "map/level/leveldata.h"
#include "map/level/leveldrawsource.h"
#include "map/level/levelmap.h"
#include "map/level/minimapimage.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "objects/world/mainpool.h"

namespace zq {
namespace {

// Checks how min-tiles stack up in the cells of a level and what is derived from the stacks:
// height codes, attribute words, layer queries, drawing data and the mini-map. Tests create the
// level, make tiles with addTile, which cuts them into numbered min-tiles in the map's store, and
// then insert those numbers singly or place whole tiles and groups. Cells are 32 units wide and
// high, while the attribute grid has two columns and two rows to a cell. The level works on the
// fixture's map, so tiles made after create can be used as well.
class LevelDataTest : public ::testing::Test {
protected:
    // A 32 x 32 image tile in tile set 0 whose one min-tile has the code byte and quarter word.
    _TILE* addTile(uint16_t attr, uint32_t quarter = 0, int16_t width = 32)
    {
        auto tile = std::make_unique<_TILE>(makeImageTile(++m_number, width, 32, true));
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        std::fill(pixels, pixels + width * 32, uint16_t(0xF000));
        // Code and quarter words are filled in before cutTile, so the min-tiles it makes carry
        // them.
        std::fill(tile->minTileAttribs.begin(), tile->minTileAttribs.end(), attr);
        std::fill(tile->attribs.begin(), tile->attribs.end(), quarter);
        map.store(0).cutTile(*tile);
        // The map takes the tile over in the next step; the raw pointer stays usable as long as
        // the fixture's map lives.
        _TILE* raw = tile.get();
        map.tiles(0).add(std::move(tile));
        return raw;
    }
    // Only the first min-tile is returned, so for a tile wider than 32 this stands for its left
    // cell.
    uint16_t numberOf(const _TILE* tile) const { return tile->minTileNumbers[0]; }
    _TILE* addTileAt(int16_t x, int16_t y)
    {
        _TILE* tile = addTile(0);
        tile->x = x;
        tile->y = y;
        return tile;
    }

    // level is built on map and must be declared after it, so that it is constructed later and
    // destroyed earlier.
    CLevelMap map;
    CLevelData level{map};
    int32_t m_number = 0;
};

TEST_F(LevelDataTest, FloorsLieBelowAndLowerCodesMoveOthersUp)
{
    level.create(64, 64, 1);
    const uint16_t high = numberOf(addTile(5)), low = numberOf(addTile(2));
    const uint16_t floor = numberOf(addTile(MINTILE_SPECIALCODE | 10));
    // The level starts with a single layer. The second insert needs another one, and since code 2
    // sorts below code 5 the tile already there moves up.
    level.insertMinTile(0, 0, high);
    level.insertMinTile(0, 0, low);
    EXPECT_EQ(level.layerCount(), 2);  // the full stack grew
    // The special code puts the floor at the bottom although its 10 is larger than 2 and 5. A tile
    // with an equal code goes in beside its twin, so high is there twice.
    level.insertMinTile(0, 0, floor);
    level.insertMinTile(0, 0, high);
    ASSERT_EQ(level.getLayerCountAt(0, 0), 4);
    EXPECT_EQ(level.getTile(0, 0, 0), floor);
    EXPECT_EQ(level.getTile(1, 0, 0), low);
    EXPECT_EQ(level.getTile(2, 0, 0), high);
    EXPECT_EQ(level.getTile(3, 0, 0), high);
    // The cell's code comes from the floor, without the special bit. Once the other tiles are
    // gone, bit 15 is set as well, as the end of this test shows.
    EXPECT_EQ(level.codeAt(0, 0), 10);
    EXPECT_EQ(level.codeAt(1, 0), kEmptyCodeCell);
    EXPECT_EQ(level.codeAt(9, 9), kEmptyCodeCell);

    level.removeMinTile(0, 0, low);
    EXPECT_EQ(level.getTile(1, 0, 0), high);
    EXPECT_EQ(level.getTile(3, 0, 0), kNoMinTile);
    // Each call takes out one copy, so two calls are needed before the floor lies alone.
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
    // One position is listed per min-tile: the 64 wide hut covers cells (1, 1) and (2, 1).
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(level.layerCount(), 2);
    EXPECT_TRUE(level.isTilePlaced(hut, 1, 1));
    // Cell (1, 1) does hold a part of the hut, but a tile counts as placed only where its own
    // first min-tile lies.
    EXPECT_FALSE(level.isTilePlaced(hut, 0, 1));
    // These were the last tiles in layer 1, so the level gives the layer up; the ground in layer 0
    // stays.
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
    // The low five bits are the level, the bits above them the kind. Operation 2 adds 2, so 30
    // stops at 31; 5 lowers and stops at 0; 3 adds 4, so 7 becomes 11 and the kind stays; 7 clears
    // the whole byte; 9 changes nothing.
    for (const Case c : {Case{30, 2, 31}, Case{1, 5, 0}, Case{0x60 | 7, 3, 0x60 | 11}, Case{0x60 | 7, 7, 0},
                         Case{12, 9, 12}}) {
        level.setOverrideEffect(c.start);
        level.insertMinTile(0, 0, n);
        // The override applies to every insert while it is set, so -1 switches it off directly
        // after the one it is meant for.
        level.setOverrideEffect(-1);
        level.setEffectLevel(n, 0, 0, c.operation);
        // The odd start value shows that getTile really writes the effect.
        uint8_t effect = 0xAA;
        EXPECT_EQ(level.getTile(0, 0, 0, &effect), n);
        EXPECT_EQ(effect, c.expected) << c.start << " op " << c.operation;
        // The cell is emptied so that the next case finds its tile in layer 0 again.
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
    // The upper tile removes bit 31 of the word below and adds its own flag: 0x80000001 becomes
    // 0x04000001.
    EXPECT_EQ(level.attributeAt(0, 0), 0x04000001u);
    level.insertMinTile(1, 0, locks);
    level.insertMinTile(1, 0, clears);
    // Attribute column 2 belongs to cell 1. The locking tile below keeps its bit 31 although the
    // same clearing tile lies on it.
    EXPECT_EQ(level.attributeAt(2, 0), 0x80000000u | kAttribLocks | kAttribClears31);

    const uint16_t wall = numberOf(addTile(0, 0x20000000u));
    EXPECT_TRUE(level.cellAcceptsMinTile(wall, 0, 0));  // bit 31 was cleared there
    EXPECT_FALSE(level.cellAcceptsMinTile(wall, 1, 0));
    CMinTilePosList failures;
    // The wide tile covers cells 0 and 1. Cell 0 accepts it since bit 31 is gone there, so the one
    // failure is (1, 0).
    _TILE* wide = addTile(0, 0x20000000u, 64);
    EXPECT_FALSE(level.testTile(wide, 0, 0, &failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.positions()[0], (_MINTILE_POS{1, 0}));
    EXPECT_TRUE(level.testTile(wide, 0, 1, nullptr));
}


TEST_F(LevelDataTest, CellLayerInfoLooksFromTheTopDown)
{
    level.create(64, 64, 1);
    const uint16_t floor = numberOf(addTile(MINTILE_SPECIALCODE | 2));
    const uint16_t hut = numberOf(addTile(6));
    // An empty cell gives -1 here, but the floor query answers 0, so that 0 alone does not prove a
    // floor.
    EXPECT_EQ(level.getCellLayerInfo(0, 0).occupied, -1);
    EXPECT_EQ(level.getTopFloorLayer(0, 0), 0);
    level.insertMinTile(0, 0, floor);
    level.setOverrideEffect(5);
    level.insertMinTile(0, 0, hut);
    level.setOverrideEffect(-1);
    CellLayerInfo info = level.getCellLayerInfo(0, 0);
    // occupied is one past the top used layer: the hut lies in layer 1.
    EXPECT_EQ(info.occupied, 2);
    EXPECT_EQ(info.blocking, 0);  // the hut carries an effect
    EXPECT_EQ(info.floor, 0);
    // The second hut has no effect and lands in layer 2, so the search from the top stops there;
    // the first, with effect 5, was passed over.
    level.insertMinTile(0, 0, hut);
    EXPECT_EQ(level.getTopBlockingLayer(0, 0), 2);
    EXPECT_EQ(level.getTopFloorLayer(0, 0), 0);
}

TEST_F(LevelDataTest, TheDrawSourceReadsLayersHeightsAndMinTiles)
{
    level.create(64, 64, 1);
    const uint16_t floor = numberOf(addTile(MINTILE_SPECIALCODE | 2));
    const uint16_t hut = numberOf(addTile(6));
    level.insertMinTile(0, 0, floor);
    level.setOverrideEffect(5);
    level.insertMinTile(0, 0, hut);
    level.setOverrideEffect(-1);
    CLevelDrawSource source(level);
    EXPECT_EQ(source.layerCount(), 2);
    // The source hands the effect out as a 16-bit word, where the level itself uses a byte.
    uint16_t effect = 0;
    EXPECT_EQ(source.tile(1, 0, 0, &effect), hut);
    EXPECT_EQ(effect, 5);
    EXPECT_EQ(source.layerCountAt(0, 0), 2);
    const GfxCellLayers layers = source.cellLayers(0, 0);
    EXPECT_EQ(layers.end, 2);
    // Compared with the level's own answers, because the source has to report the level's state
    // and not a reading of its own.
    EXPECT_EQ(layers.covering, level.getCellLayerInfo(0, 0).blocking);
    EXPECT_EQ(source.heightWord(0, 0), level.codeAt(0, 0));
    EXPECT_EQ(source.heightWord(1, 1), kEmptyCodeCell);  // bit 15: nothing over objects
    EXPECT_EQ(source.minTile(hut), map.getTileByNumber(hut));
    EXPECT_EQ(source.minTile(kNoMinTile), nullptr);
}

TEST_F(LevelDataTest, ReplaceTileSwapsDifferingCellsAndListsThemForTheDrawing)
{
    CMapDisplay display;
    // The level reports replaced cells to the registered display. It is a local, so it must be
    // unregistered before the test returns.
    setMapDisplay(&display);
    level.create(128, 64, 1);
    _TILE* old = addTile(3, 0, 64);
    _TILE* fresh = addTile(3, 0, 64);
    // The top byte of the flags is the effect a placed tile starts with, here 7.
    fresh->flags = 0x07000000u;
    level.setTile(old, 1, 1, nullptr);
    // Replacing a tile by itself leaves the numbers as they are, so nothing is listed for drawing.
    level.replaceTile(old, old, 1, 1);
    EXPECT_TRUE(display.changedCells().empty());
    level.replaceTile(old, fresh, 1, 1);
    EXPECT_TRUE(level.isTilePlaced(fresh, 1, 1));
    EXPECT_FALSE(level.isTilePlaced(old, 1, 1));
    EXPECT_EQ(display.takeChangedCells(), (std::vector<MapDisplayCell>{{1, 1}, {2, 1}}));
    uint8_t effect = 0;
    level.getTile(0, 2, 1, &effect);
    EXPECT_EQ(effect, 7);
    // The new min-tiles take the places of the old ones, so no layer is added.
    EXPECT_EQ(level.layerCount(), 1);

    CMinTilePosList changed;
    // Operation 2 adds 2 to the effect: 7 becomes 9.
    level.adjustTileEffect(fresh, 1, 1, 2, &changed);
    level.getTile(0, 2, 1, &effect);
    EXPECT_EQ(effect, 9);
    EXPECT_EQ(changed.size(), 2u);
    setMapDisplay(nullptr);
}

TEST_F(LevelDataTest, GroupsPlaceTheirTilesAndSubGroupsFromTheBoundsOrigin)
{
    level.create(256, 256, 1);
    _TILE* a = addTileAt(32, 32);
    _TILE* b = addTileAt(96, 64);
    _TILE* c = addTileAt(64, 32);
    _TILE* hidden = addTileAt(128, 32);
    CTileGroup sub("s"), invisible("i"), group("g");  // the parent goes first
    group.addTile(a);
    group.addTile(b);
    sub.addTile(c);
    invisible.addTile(hidden);
    invisible.flags = TILEGROUP_INVISIBLE;
    group.subGroups = {&sub, &invisible};

    // The bounds start at (32, 32), which maps to cell (2, 2). Tile b is (64, 32) further on, so
    // it goes to (2 + 2, 2 + 1) = (4, 3). With false as last argument the invisible sub-group is
    // skipped.
    level.setTileGroup(group, 2, 2, nullptr, false);
    EXPECT_TRUE(level.isTilePlaced(a, 2, 2));
    EXPECT_TRUE(level.isTilePlaced(b, 4, 3));
    EXPECT_TRUE(level.isTilePlaced(c, 3, 2));
    EXPECT_FALSE(level.isTilePlaced(hidden, 5, 2));
    CMinTilePosList changed;
    level.adjustTileGroupEffect(group, 2, 2, 1, &changed, true);
    // With true the invisible sub-group takes part. Its position is listed too, although its tile
    // has not been placed.
    EXPECT_EQ(changed.size(), 4u);
    uint8_t effect = 0;
    level.getTile(0, 4, 3, &effect);
    EXPECT_EQ(effect, 1);

    // Each tile is toggled by its own state, so one call can clear some and place others.
    level.toggleTileGroup(group, 2, 2, nullptr, true);  // placed tiles go, the hidden one comes
    EXPECT_FALSE(level.isTilePlaced(a, 2, 2));
    EXPECT_FALSE(level.isTilePlaced(c, 3, 2));
    EXPECT_TRUE(level.isTilePlaced(hidden, 5, 2));
    level.clearTileGroup(group, 2, 2, nullptr, true);
    EXPECT_FALSE(level.isTilePlaced(hidden, 5, 2));
}

TEST_F(LevelDataTest, GroupTestChecksEveryPart)
{
    level.create(256, 128, 1);
    const uint16_t wall = numberOf(addTile(0, 0x80000000u));
    level.insertMinTile(2, 1, wall);
    level.insertMinTile(4, 1, wall);
    _TILE* a = addTile(0, 0x20000000u);
    _TILE* b = addTile(0, 0x20000000u);
    // 64 units are two cells, so with the group at (2, 1) this tile meets the second wall at (4,
    // 1).
    b->x = 64;
    CTileGroup group("g");
    group.addTile(a);
    group.addTile(b);
    CMinTilePosList failures;
    EXPECT_FALSE(level.testTileGroup(group, 2, 1, &failures, false));
    // Both walls are listed: the test goes on after the first refusal, so a caller gets every
    // blocked position.
    EXPECT_EQ(failures.positions(), (std::vector<_MINTILE_POS>{{2, 1}, {4, 1}}));
    EXPECT_TRUE(level.testTileGroup(group, 1, 0, nullptr, false));
}

TEST_F(LevelDataTest, OccupancyTestFindsTheFirstSelectableObject)
{
    std::vector<_OBJECT> records(4);
    setMainPool(records.data(), int32_t(records.size()));
    level.create(128, 64, 1);
    // The attribute word holds the object number plus one, so that 0 can mean no object: 3 stands
    // for record 2. The search answers with the same plus-one form.
    level.insertMinTile(2, 1, numberOf(addTile(0, 3)));  // object 2
    level.insertMinTile(3, 1, numberOf(addTile(0, 0x80000002u)));  // object 1, top bits ignored
    EXPECT_EQ(findObjectInAttributeRect(level, 0, 0, 8, 4), 0);
    // Until a record is selectable its cells are passed over, which is why the search before this
    // line gave 0.
    records[1].bSelectable = 1;
    EXPECT_EQ(findObjectInAttributeRect(level, 0, 0, 8, 4), 2);
    records[2].bSelectable = 1;
    EXPECT_EQ(findObjectInAttributeRect(level, 0, 0, 8, 4), 3);  // column by column: 3 comes first
    // The rectangle is in attribute cells. Columns 6 and 7 belong to level cell 3, so object 2 in
    // columns 4 and 5 is left out.
    EXPECT_EQ(findObjectInAttributeRect(level, 6, 0, 2, 4), 2);
    setMainPool(nullptr, 0);
}


TEST_F(LevelDataTest, MiniMapImageBlendsShownLayersIntoTopBitPixels)
{
    level.create(128, 32, 1);
    const uint16_t ground = numberOf(addTile(0));
    const uint16_t empty = numberOf(addTile(kMinTileEmptyCode));
    // The averages are computed after the tiles exist and before the first colour is asked for.
    map.computeAverageColours();
    level.insertMinTile(0, 0, ground);
    level.insertMinTile(1, 0, ground);
    level.setOverrideEffect(5);
    level.insertMinTile(1, 0, ground);  // an effect that is not kind 3 is left out
    // 0x60 is kind 3 in the bits above the five level bits.
    level.setOverrideEffect(0x60 | 4);
    level.insertMinTile(2, 0, ground);  // kind 3 is shown
    level.setOverrideEffect(-1);
    level.insertMinTile(3, 0, empty);

    const uint32_t one = miniMapCellColour(level, 0, 0, true);
    EXPECT_NE(one & 0xFFFFFF, 0u);
    EXPECT_EQ(miniMapCellColour(level, 1, 0, true), one);
    EXPECT_EQ(miniMapCellColour(level, 2, 0, true), one);
    EXPECT_EQ(miniMapCellColour(level, 3, 0, true), 0u);

    CMemRectBuffer image;
    image.create16(8, 2);
    // At 1/16 a cell of 32 units becomes 2 pixels, so four cells by one fill the 8 x 2 image.
    renderMiniMapImage(level, image, 0, 0, 4, 1, 1.0f / 16, true);
    // Each 8-bit channel is cut to its upper five bits and packed below the top bit.
    const uint16_t pixel = uint16_t(0x8000 | ((one >> 19) & 31) << 10 | ((one >> 11) & 31) << 5 | ((one >> 3) & 31));
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(image.get(x, 0), pixel) << x;
        EXPECT_EQ(image.get(x, 1), pixel) << x;
    }
    // The fourth cell has no colour, but its pixels still get the top bit.
    EXPECT_EQ(image.get(6, 0), 0x8000u);
    renderMiniMapImage(level, image, 0, 0, 1, 1, 1.0f / 16, false);
    EXPECT_EQ(image.get(0, 0) & 0x8000u, 0x8000u);
}

}  // namespace
}  // namespace zq
