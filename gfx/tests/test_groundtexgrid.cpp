// The ground texture grid: which cells a scroll or a change queues, how a cell is composed from
// the min-tile layers, and a composed cell read back under the software renderer.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/groundtexgrid.h"
#include "gfx/gameengine/mapdisplay.h"
#include "gfx/tests/brimeltest.h"
#include "gfx/tests/enginetest.h"
#include "gfx/tests/fakelevel.h"
#include "gfx/tests/golden.h"

namespace zq {
namespace {

using Layer = test::FakeLevel::Layer;

// Runs the grid on an engine whose device only notes its calls, with a fake level supplying the
// min-tiles. scroll() and the invalidate calls put cells in a queue; cacheQueued() and then
// renderQueued() compose them and empty it. The tests look at the queue or at the colours the
// device was given.
class GroundTexGrid : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        NullEngineTest::SetUp();
        engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
        engine->setLevelSource(&level);
        // The map display is set globally and points at a member, so TearDown has to take it back.
        setMapDisplay(&display);
        grid = std::make_unique<CGroundTexGrid>(*engine);
        // 1056 x 800 is the screen plus 32 pixels, one min-tile, each way. The 18 x 14 textures of
        // 64 pixels cover 1152 x 896, which leaves spare cells for positions between cell borders.
        ASSERT_EQ(grid->create(1056, 800), 0);  // a screen of 1024 x 768
        grid->reset();
    }
    void TearDown() override
    {
        // The grid was built on the engine and holds textures from its pool, so it goes before the
        // base class takes the engine down.
        grid.reset();
        setMapDisplay(nullptr);
        NullEngineTest::TearDown();
    }

    // A set makes comparisons independent of the order in which cells were queued.
    std::set<std::pair<int, int>> queued() const
    {
        std::set<std::pair<int, int>> cells;
        for (const GroundCell& cell : grid->queue())
            cells.insert({cell.column, cell.row});
        return cells;
    }

    // The colours set while the queued cells were composed.
    std::vector<std::string> composedColours()
    {
        // Earlier calls are dropped so that only the colours of this composition are returned. The
        // caches are filled and unlocked before anything is rendered from them.
        null->clearCalls();
        grid->cacheQueued();
        engine->gfxCachesUnlock();
        grid->renderQueued();
        return test::deviceColours(*null);
    }

    test::FakeLevel level;
    CMapDisplay display;
    std::unique_ptr<CGroundTexGrid> grid;
};

TEST_F(GroundTexGrid, AScreenOf1024By768GivesEighteenByFourteenTexturesOfPoolOne)
{
    EXPECT_EQ(grid->columns(), 18);
    EXPECT_EQ(grid->rows(), 14);
    const TextureRef& texture = grid->texture(0, 0);
    EXPECT_NE(texture.hTexture, 0u);
    EXPECT_EQ(texture.sPool, 1);
    EXPECT_EQ(texture.width(), 64);
    EXPECT_EQ(texture.height(), 64);
    grid->free();
    // Freeing sets the size to zero and also hands the textures back, which leaves pool 1 empty.
    EXPECT_EQ(grid->columns(), 0);
    EXPECT_EQ(engine->api().tp_getPool(1)->textures.size(), 0u);
}

TEST_F(GroundTexGrid, ScrollingQueuesTheCellsThatComeIntoViewAndTheirTexturesWrap)
{
    // A cell is 64 pixels wide, so 640, 320 starts at column 10, row 5. The first call queues all
    // cells in view, columns 10 to 27 and rows 5 to 18.
    EXPECT_TRUE(grid->scroll(640, 320));
    EXPECT_EQ(grid->queue().size(), size_t(18 * 14));
    EXPECT_EQ(grid->queue().front(), (GroundCell{10, 5}));
    EXPECT_EQ(grid->queue()[1], (GroundCell{10, 6}));  // column by column
    grid->renderQueued();
    EXPECT_FALSE(grid->scroll(640, 320));
    EXPECT_TRUE(grid->queue().empty());

    std::vector<uint32_t> leftColumn, kept;
    for (int r = 5; r < 19; ++r) {
        leftColumn.push_back(grid->texture(10, r).hTexture);
        kept.push_back(grid->texture(11, r).hTexture);
    }
    // One cell to the right, column 10 leaves and column 28 enters. 28 modulo 18 is 10, so the new
    // column takes over the textures of the old one while column 11 keeps its own.
    EXPECT_TRUE(grid->scroll(640 + 64, 320));
    std::set<std::pair<int, int>> expected;
    for (int r = 5; r < 19; ++r)
        expected.insert({28, r});
    EXPECT_EQ(queued(), expected);
    for (int r = 5; r < 19; ++r) {
        EXPECT_EQ(grid->texture(28, r).hTexture, leftColumn[size_t(r - 5)]);
        EXPECT_EQ(grid->texture(11, r).hTexture, kept[size_t(r - 5)]);
    }
    grid->renderQueued();
    // 714 / 64 is still 11, so the same columns are in view.
    EXPECT_TRUE(grid->scroll(640 + 64 + 10, 320));  // less than a cell: nothing to compose
    EXPECT_TRUE(grid->queue().empty());
}

TEST_F(GroundTexGrid, ACellIsQueuedOnceAndOnlyInsideTheGrid)
{
    // The first scroll queues the whole view. Rendering it empties the queue, so later checks see
    // only what the test adds.
    grid->scroll(0, 0);
    grid->renderQueued();
    grid->invalidate(3, 4);
    grid->invalidate(3, 4);
    grid->invalidate(18, 0);  // one column beyond the grid
    grid->invalidate(-1, 0);
    EXPECT_EQ(queued(), (std::set<std::pair<int, int>>{{3, 4}}));
    // Changes are reported in min-tiles, two to a cell each way: (7, 9) halves to (3, 4) and (9,
    // 1) to (4, 0).
    display.addChangedCell(7, 9);  // the min-tile's cell (3, 4) again
    display.addChangedCell(9, 1);
    grid->invalidateChanged();
    EXPECT_EQ(queued(), (std::set<std::pair<int, int>>{{3, 4}, {4, 0}}));
    // invalidateChanged() also empties the display's list, so a change is not queued again next
    // time.
    EXPECT_TRUE(display.changedCells().empty());
}

TEST_F(GroundTexGrid, AnEmptyMinTileIsGreyAndCoveredOrHiddenLayersAreNotDrawn)
{
    const uint16_t a = level.addTile(0), covering = level.addTile(MINTILE_OPAQUE);
    const uint16_t hidden = level.addTile(MINTILE_EMPTY), upper = level.addTile(0);
    // The covering tile hides the first layer and the empty tile is skipped, so layers two, four
    // and five remain. They give white, 0xFFEFEFEF for effect 0x22 and 0xFFDFDFDF for effect 0x44.
    level.setLayers(0, 0, {{a, 0x44}, {covering, 0}, {hidden, 0x02}, {upper, 0x22}, {a, 0x44}});
    level.setLayers(1, 1, {{0xFFF0, 0}});  // a number that names nothing
    grid->scroll(0, 0);
    grid->renderQueued();
    grid->invalidate(0, 0);
    // Min-tiles (0, 0), (0, 1), (1, 0), (1, 1): the covering tile in white and the upper one in
    // its effect's grey, then two empty squares; the tile that names nothing draws nothing.
    EXPECT_EQ(composedColours(), (std::vector<std::string>{"0xFFFFFFFF", "0xFFEFEFEF", "0xFFDFDFDF", "0xFF808080",
                                                           "0xFF808080"}));
}

// Layers beyond the gathered limit and the information display's layers are not drawn.
TEST_F(GroundTexGrid, TheInformationDisplayHidesLayersFromTwentyOneOn)
{
    const uint16_t plain = level.addTile(0);
    level.layers = 24;
    // The tile is not marked opaque, so it hides nothing below it and each drawn layer adds
    // exactly one colour. Counting colours thus counts layers.
    std::vector<Layer> layers(23, Layer{plain, 0x22});
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 0; r < 2; ++r)
            level.setLayers(c, r, layers);
    grid->scroll(0, 0);
    grid->renderQueued();
    grid->setMinTileInfo(true);
    // composedColours() composes only what is queued, so the cell is queued again after each
    // change of setting.
    grid->invalidate(0, 0);
    // A cell holds four min-tiles, which gives 4 x 21 = 84 colours here and 4 x 23 = 92 with the
    // information display off.
    EXPECT_EQ(composedColours().size(), size_t(4 * 21));
    grid->setMinTileInfo(false);
    grid->invalidate(0, 0);
    EXPECT_EQ(composedColours().size(), size_t(4 * 23));
    // A level of more layers than are gathered: the first 128 of each min-tile are drawn.
    level.layers = CGroundTexGrid::kMaxLayers + 2;
    layers.assign(size_t(level.layers), Layer{plain, 0x22});
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 0; r < 2; ++r)
            level.setLayers(c, r, layers);
    grid->invalidate(0, 0);
    EXPECT_EQ(composedColours().size(), size_t(4 * CGroundTexGrid::kMaxLayers));
}

class GroundTexGridGolden : public test::GLEngineTest {
protected:
    GroundTexGridGolden() : GLEngineTest(128, 64) {}
};

TEST_F(GroundTexGridGolden, AComposedCellEqualsItsGolden)
{
    // The test uses an opaque tile and one with transparent pixels, and sets up a min-tile cache
    // for each of the two formats.
    engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
    engine->gfxCachesMinTileCreate(1, GFXCACHE_A1555, 256, 256);
    test::FakeLevel level;
    engine->setLevelSource(&level);
    const uint16_t ground = level.addTile(MINTILE_OPAQUE), stone = level.addTile(MINTILE_1555);
    for (int32_t i = 0; i < _MINTILE::kPixels; ++i) {
        const int32_t x = i % 32, y = i / 32;
        level.tiles[ground].pixels[i] = uint16_t(0x8000 | (x << 10) | (y << 5) | 8);
        // A disc around the middle of the tile with a radius just under 10 pixels. The pixels
        // outside are 0, so the ground below shows through them.
        const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 100;
        level.tiles[stone].pixels[i] = inside ? uint16_t(0x8000 | (28 << 10) | (28 << 5) | 4) : 0;
    }
    level.setLayers(0, 0, {{ground, 0}});
    level.setLayers(1, 0, {{ground, 0}, {stone, 0}});
    // Min-tile (1, 1) gets no layers, so the golden also covers the grey square of an empty
    // min-tile.
    level.setLayers(0, 1, {{ground, 0x4F}});  // darkened: mode 2, level 15
    CGroundTexGrid grid(*engine);
    ASSERT_EQ(grid.create(64, 0), 0);
    grid.reset();
    ASSERT_TRUE(grid.scroll(0, 0));
    // The cells are composed into their textures before the frame is recorded, because draw() only
    // puts finished textures on the screen.
    grid.cacheQueued();
    engine->gfxCachesUnlock();
    grid.renderQueued();

    CGfxEngine& e = *engine;
    e.resetBlendFx();
    e.beginPipe();
    e.sceneBegin();
    e.setViewport(0, 0, 128, 64, 0);
    grid.draw();
    e.sceneEnd();
    e.endPipe();
    e.gfxCachesUnlock();
    e.executePipe();
    e.clearPipe();
    test::expectGolden("groundcell", capture(), 128, 64);
    engine->gfxCachesMinTileClear();  // the tiles go with the level
}

}  // namespace
}  // namespace zq
