// Tests of the min-tile layers, position lists, stores and the level map's min-tile lookup.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/level/levelmap.h"
#include "map/tiles/mintilelayer.h"
#include "map/tiles/mintileposlist.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tile.h"
#include "platform/testsupport/queuedmsgbox.h"

namespace zq {
namespace {

TEST(MinTileLayer, UsedCountFollowsSetCell)
{
    CMinTileLayer layer;
    layer.setCell(0, 0, 5, 1);  // never created: ignored
    EXPECT_EQ(layer.used, 0);
    layer.create(4, 3);
    layer.setCell(1, 1, 7, 2);
    // Overwriting a filled cell must not count it twice; only a change between empty and filled
    // moves the count.
    layer.setCell(1, 1, 8, 2);
    EXPECT_EQ(layer.used, 1);
    // One step outside on the left, on the right (x equals the width) and below (y equals the
    // height). A write that wrapped into a neighbouring row would raise the count.
    layer.setCell(-1, 0, 7, 0);
    layer.setCell(4, 0, 7, 0);
    layer.setCell(0, 3, 7, 0);
    EXPECT_EQ(layer.used, 1);
    layer.setCell(1, 1, kNoMinTile, 0);
    EXPECT_EQ(layer.used, 0);
    EXPECT_EQ(layer.tileAt(1, 1), kNoMinTile);
}

TEST(MinTileLayer, ResizeKeepsTheSharedCells)
{
    // Numbers run row by row from 0 to 11 and the effect is the column plus 1, so cell (1, 2)
    // holds 9 with effect 2.
    CMinTileLayer layer;
    layer.create(4, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            layer.setCell(x, y, uint16_t(y * 4 + x), uint8_t(x + 1));
    // Narrower and taller at once. Cells must move by coordinate: (0, 1) lies at index 4 in the
    // old width but at index 2 in the new one. The count falls to 2 x 3 = 6.
    layer.resize(2, 5);
    EXPECT_EQ(layer.width, 2);
    EXPECT_EQ(layer.height, 5);
    EXPECT_EQ(layer.used, 6);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(layer.tileAt(x, y), y < 3 ? uint16_t(y * 4 + x) : kNoMinTile) << x << "," << y;
            EXPECT_EQ(layer.effectAt(x, y), y < 3 ? uint8_t(x + 1) : 0) << x << "," << y;
        }
    }
    layer.clear();
    EXPECT_EQ(layer.used, 0);
    EXPECT_EQ(layer.tileAt(0, 0), kNoMinTile);
}

TEST(MinTilePosList, RectangleKeepsEachPositionOnce)
{
    CMinTilePosList list;
    // Without a presence array nothing filters repeats, so both copies stay.
    list.add({1, 1});
    list.add({1, 1});
    EXPECT_EQ(list.size(), 2u);

    // Both edges belong to the rectangle: columns 2 to 5 and rows 3 to 4 make 4 x 2 = 8 bits.
    // Setting it also empties the list.
    list.setRect(_rect(2, 3, 5, 4));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.presence()->bitCount(), 8);
    // The bit index is (y - top) * width + (x - left): (3, 4) gives 5, (0, 0) gives -14 and (2, 5)
    // gives 8, one past the last bit.
    list.add({3, 4});
    list.add({3, 4});
    list.add({0, 0});  // before the rectangle: negative index
    list.add({2, 5});  // past the last bit
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.positions()[0], (_MINTILE_POS{3, 4}));

    // Bit 0 stands for (0, 0), which counts once although it is both marked here and added below.
    CBitArray bits(4);
    bits.set(0);
    list.assign(&bits, _rect(0, 0, 1, 1));
    list.add({0, 0});
    list.add({1, 0});
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    EXPECT_EQ(list.presence(), nullptr);
}

// A 64 x 64 image tile (four cells) with every pixel of the tile set to a value.
_TILE filledTile(uint16_t pixel, int16_t height = 64)
{
    _TILE tile = makeImageTile(1, 64, height, true);
    auto* pixels = reinterpret_cast<uint16_t*>(tile.image->pData);
    std::fill(pixels, pixels + 64 * height, pixel);
    return tile;
}

void fillCell(_TILE& tile, int32_t index, uint16_t pixel)
{
    uint16_t* block = CMinTiles::getDataPtr(tile, index);
    ASSERT_NE(block, nullptr);
    // The block pointer is the cell's top left pixel inside the whole image, so the next row of
    // the cell lies a full tile width further on, not 32 pixels.
    for (int32_t row = 0; row < 32; ++row)
        std::fill(block + row * tile.width, block + row * tile.width + 32, pixel);
}

TEST(MinTiles, EmptyCellsWithoutAttributesGetNoEntry)
{
    CMinTiles store;
    _TILE tile = filledTile(0);
    fillCell(tile, 3, 0x1234);
    // Each cell has four attribute words, so index 2 * 4 + 1 = 9 is the second word of cell 2. Its
    // pixels are all zero; this word alone earns it an entry.
    tile.attribs[2 * 4 + 1] = 0x10;  // a quarter of cell 2 (rows 2-3, columns 0-1)
    store.cutTile(tile);

    EXPECT_EQ(store.count, 2);
    EXPECT_EQ(tile.addedCount, 2);
    EXPECT_EQ(tile.minTileNumbers[0], kNoMinTile);
    EXPECT_EQ(tile.minTileNumbers[1], kNoMinTile);
    ASSERT_EQ(tile.minTileNumbers[2], 0);
    const _MINTILE* attributed = store.entry(0);
    EXPECT_EQ(attributed->usFlags & 0xF000, MINTILE_EMPTY | MINTILE_HASATTRIBS);
    EXPECT_EQ(attributed->attribs[0][1], 0x10u);
    EXPECT_TRUE(std::all_of(std::begin(attributed->pixels), std::end(attributed->pixels), [](uint16_t p) { return p == 0; }));
    // Numbers are given in cell order without gaps for skipped cells: cell 2 got 0 and cell 3 gets
    // 1.
    EXPECT_EQ(tile.minTileNumbers[3], 1);
    EXPECT_EQ(store.entry(1)->pixels[0], 0x1234);
}

TEST(MinTiles, OpacityKeyingAndTheEmptyCode)
{
    struct Case {
        uint16_t attr;
        uint16_t pixel;
        uint16_t expectSet;
        uint16_t expectClear;
        uint16_t expectPixel;
    };
    // In 1-5-5-5 the top bit means visible: 0x8123 has it and stays, 0x0123 lacks it and is
    // replaced by the key 0x7FFF. With MINTILE_NOPIXELS the entry's pixels are 0, yet it does not
    // count as empty.
    const Case cases[] = {
        {0, 0xF123, MINTILE_OPAQUE, MINTILE_EMPTY, 0xF123},
        {0, 0x0123, MINTILE_OPAQUE, MINTILE_EMPTY, 0x0123},  // display-format pixels count as opaque
        {MINTILE_1555, 0x8123, MINTILE_OPAQUE, MINTILE_KEYCHANGED, 0x8123},
        {MINTILE_1555, 0x0123, MINTILE_KEYCHANGED, MINTILE_OPAQUE, 0x7FFF},
        {kMinTileEmptyCode, 0xF123, MINTILE_EMPTY, MINTILE_OPAQUE, 0xF123},
        {MINTILE_NOPIXELS, 0xF123, 0, MINTILE_EMPTY, 0},
    };
    for (const Case& c : cases) {
        CMinTiles store;
        _TILE tile = filledTile(c.pixel);
        std::fill(tile.minTileAttribs.begin(), tile.minTileAttribs.end(), c.attr);
        store.cutTile(tile);
        ASSERT_EQ(store.count, 4) << std::hex << c.attr;
        const _MINTILE* e = store.entry(0);
        EXPECT_EQ(e->usFlags & c.expectSet, c.expectSet) << std::hex << c.attr << " " << c.pixel;
        EXPECT_EQ(e->usFlags & c.expectClear, 0) << std::hex << c.attr << " " << c.pixel;
        EXPECT_EQ(e->pixels[5], c.expectPixel) << std::hex << c.attr << " " << c.pixel;
    }
}

TEST(MinTiles, RecutKeepsTheNumberAndReleaseFreesIt)
{
    CMinTiles store;
    _TILE tile = filledTile(0xF001);
    tile.flags = TILEF_RECOMPUTECODES;
    store.cutTile(tile);
    ASSERT_EQ(store.count, 4);
    EXPECT_TRUE(store.entry(2)->usFlags & MINTILE_SPECIALCODE);

    fillCell(tile, 2, 0xF002);
    // The cell already has a number, so its entry is rewritten in place; a new number would leave
    // users of the old one with the former pixels.
    store.cutMinTile(tile, 2, false);
    EXPECT_EQ(store.count, 4);
    EXPECT_EQ(tile.minTileNumbers[2], 2);
    EXPECT_EQ(store.entry(2)->pixels[0], 0xF002);

    tile.attribs[0] = 7;
    tile.minTileAttribs[0] = 0x0005;
    store.cutMinTile(tile, 0, true);
    EXPECT_EQ(store.entry(0)->attribs[0][0], 7u);
    // The flag word is compared whole, so any other flag left over from the first cut would fail
    // here.
    EXPECT_EQ(store.entry(0)->usFlags, MINTILE_HASATTRIBS | 0x0005);

    // Releasing clears both sides: the store's entry, and the tile's number, attributes and pixels
    // for that cell.
    store.releaseMinTile(tile, 0);
    EXPECT_EQ(store.entry(0), nullptr);
    EXPECT_EQ(tile.minTileNumbers[0], kNoMinTile);
    EXPECT_EQ(tile.attribs[0], 0u);
    EXPECT_EQ(CMinTiles::getDataPtr(tile, 0)[0], 0);
    EXPECT_EQ(store.count, 4);  // released numbers are not reused
}

TEST(MinTiles, DataPointerOutsideTheTileReportsTheIndex)
{
    platform::ScopedQueuedMessageBox boxes;
    _TILE tile = filledTile(1);
    EXPECT_EQ(CMinTiles::getDataPtr(tile, 4), nullptr);
    const auto shown = boxes.box.shown();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 tests for a beginning, which leaves the rest of the message open.
    EXPECT_EQ(shown[0].text.rfind("CMinTiles::getDataPtr: sMinTileNr out of range: 4", 0), 0u);

    // A tile without an image answers null silently, so the count of boxes stays at 1.
    _TILE noImage = makeImageTile(2, 64, 64, false);
    EXPECT_EQ(CMinTiles::getDataPtr(noImage, 0), nullptr);
    EXPECT_EQ(boxes.box.shown().size(), 1u);
}

TEST(MinTiles, AverageColoursBy4444AndMissingPixels)
{
    CLevelMap map;
    CMinTiles& store = map.store(0);
    // Numbers start at the base, so cell 0 is number 10 and cell 3 is number 13.
    store.base = 10;
    _TILE tile = filledTile(0x8000 | 0x7C00);  // 1-5-5-5 red, visible
    std::fill(tile.minTileAttribs.begin(), tile.minTileAttribs.end(), MINTILE_1555);
    tile.minTileAttribs[3] = MINTILE_NOPIXELS;
    store.cutTile(tile);
    map.computeAverageColours();
    // Five-bit red 31 becomes 31 * 8 = 0xF8 under full alpha. Number 13 has no pixels and gets a
    // fixed colour instead of an average.
    EXPECT_EQ(map.averageColour(10), 0xFFF80000u);
    EXPECT_EQ(map.averageColour(13), 0x40000000u);

    store.convertTo4444();
    EXPECT_EQ(store.entry(0)->usFlags & (MINTILE_1555 | MINTILE_4444), MINTILE_4444);
    // Read as 4-4-4-4, 0xF0F0 has alpha and green 15, red and blue 0; each nibble moves to the top
    // of its byte, giving 0xF000F000.
    std::fill(std::begin(store.entry(0)->pixels), std::end(store.entry(0)->pixels), uint16_t(0xF0F0));
    map.computeAverageColours();
    EXPECT_EQ(map.averageColour(10), 0xF000F000u);
}

TEST(LevelMap, TileByNumberStopsAtTheFirstEmptyStore)
{
    CLevelMap map;
    _TILE a = filledTile(0xF000), b = filledTile(0xF000);
    map.store(0).cutTile(a);
    // Store 2 would cover numbers 4 to 7, so 5 would be its entry 1 if the search got past the
    // empty store 1.
    map.store(2).base = 4;
    map.store(2).cutTile(b);
    EXPECT_EQ(map.getTileByNumber(3), map.store(0).entry(3));
    EXPECT_EQ(map.getTileByNumber(5), nullptr);  // slot 1 is empty: slot 2 is never reached
    map.store(0).releaseMinTile(a, 1);
    EXPECT_EQ(map.getTileByNumber(1), nullptr);
    EXPECT_EQ(map.getTileByNumber(-1), nullptr);
}

}  // namespace
}  // namespace zq
