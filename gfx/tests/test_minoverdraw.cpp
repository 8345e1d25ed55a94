// Min-tile overdraw on the null device: which upper-layer min-tiles the recorded rectangles queue,
// and when the replay draws them again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/tests/brimeltest.h"
#include "gfx/tests/enginetest.h"
#include "gfx/tests/fakelevel.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {
namespace {

using Layer = test::FakeLevel::Layer;

constexpr uint16_t kCovering = MINTILE_OPAQUE;
constexpr uint32_t kObjectColour = 0xFF112233;

class MinTileOverdraw : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        // The base class makes the engine, so it has to run before anything below touches it.
        NullEngineTest::SetUp();
        engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
        engine->setLevelSource(&level);
        engine->createMinTileGrid(28, 22);
        engine->setAttr(GFXF_REGISTERRECTS);
        // Every cell built by buildCell has this opaque tile as its lowest layer.
        ground = level.addTile(kCovering);
    }

    // A map cell (3, 2) of height 5 (base key 84) with the given layers over the ground.
    void buildCell(std::vector<Layer> upper)
    {
        upper.insert(upper.begin(), Layer{ground, 0});
        level.setLayers(3, 2, upper);
        // The base key follows the same formula as the tile keys: (5 + 2 x 8) x 4 = 84.
        level.setHeight(3, 2, 5);
    }

    // Records objects at a layer as rectangles of screen pixels, then builds the queue.
    void recordObjects(int16_t layer, const std::vector<std::vector<int32_t>>& rects)
    {
        engine->beginPipe();
        engine->setLayer(layer);
        engine->setColor(kObjectColour);
        for (const auto& r : rects)
            engine->drawRect(r[0], r[1], r[2], r[3]);
        // A last layer change above every object. During the replay, tiles waiting in front of the
        // objects are drawn at this step.
        engine->setLayer(0x7FFF);
        engine->endPipe();
        // The queue is built from the recorded rectangles, so recording must have ended. The
        // queued tiles are then cached before any replay needs them.
        engine->initMinTileQueue();
        for (const MinTileOverdrawEntry& entry : engine->minTileQueue())
            engine->cacheMinTile(entry.tile);
        engine->gfxCachesUnlock();
    }

    uint32_t mark(int32_t x, int32_t y) { return engine->overdrawGrid()->get(x, y); }

    std::vector<std::string> colours() const { return test::deviceColours(*null); }

    test::FakeLevel level;
    uint16_t ground = 0;
};

TEST_F(MinTileOverdraw, AnObjectAtOrAboveTheBaseKeyQueuesNothing)
{
    buildCell({{level.addTile(10), 0}});  // key (10 + 2 x 8) x 4 = 104
    // Cells are 32 pixels wide and high, so 96 to 127 by 64 to 95 is exactly cell (3, 2). Layer 84
    // equals the base key, and that already counts as not being behind the cell, even though the
    // tile's key 104 is higher.
    recordObjects(84, {{96, 64, 127, 95}});
    EXPECT_TRUE(engine->minTileQueue().empty());
    EXPECT_EQ(mark(3, 2), OVERDRAW_PENDING);  // a lower object may still need it
}

TEST_F(MinTileOverdraw, OnlyTheOnePlainTileInFrontIsQueuedAndDrawnWhiteInModeZero)
{
    const uint16_t upper = level.addTile(10);
    buildCell({{upper, 0}});
    // Layer 83 is the highest that still lies behind base key 84. The rectangle covers only part
    // of the cell, which is enough to queue it.
    recordObjects(83, {{100, 70, 110, 80}});
    ASSERT_EQ(engine->minTileQueue().size(), 1u);
    const MinTileOverdrawEntry& entry = engine->minTileQueue().front();
    EXPECT_EQ(entry.x, 3);
    EXPECT_EQ(entry.y, 2);
    EXPECT_EQ(entry.key, 104);
    EXPECT_EQ(entry.tile, level.minTile(upper));
    // A single plain tile covers the object by itself, so the ground is not queued with it.
    EXPECT_EQ(entry.direct, 1);
    EXPECT_EQ(mark(3, 2), OVERDRAW_DONE);

    // Forgets the device calls made so far, so that the colours below come from the replay alone:
    // first the object, then the tile over it.
    null->clearCalls();
    engine->flushPipe();
    engine->flushMinTiles();
    EXPECT_TRUE(engine->minTileQueue().empty());
    EXPECT_EQ(engine->layer(), -512);
    EXPECT_EQ(colours(), (std::vector<std::string>{"0xFF112233", "0xFFFFFFFF"}));
    EXPECT_EQ(engine->deviceBlendMode(), 0);
}

TEST_F(MinTileOverdraw, ACellWithoutUpperTilesIsMarkedAndQueuesNothing)
{
    buildCell({{level.addTile(10), 0}});
    // The high bit of the height marks a cell without upper tiles. It decides on its own: the
    // layers still hold a tile with key 104, and nothing is queued.
    level.setHeight(3, 2, 0x8005);
    recordObjects(0, {{96, 64, 127, 95}});
    EXPECT_TRUE(engine->minTileQueue().empty());
    EXPECT_EQ(mark(3, 2), OVERDRAW_NOTHING);
}

TEST_F(MinTileOverdraw, OverlappingObjectsExamineEachSharedCellOnce)
{
    buildCell({{level.addTile(10), 0}});
    // The first rectangle touches cells 2 to 4 by 1 to 3, the second only (3, 2). The mark left by
    // the first keeps the second from reading the height again or queuing the tile twice.
    recordObjects(83, {{90, 60, 130, 100}, {100, 66, 120, 90}});
    EXPECT_EQ((level.heightReads[{3, 2}]), 1);
    EXPECT_EQ(engine->minTileQueue().size(), 1u);
}

TEST_F(MinTileOverdraw, AnEffectOrASecondTileInFrontQueuesEveryLayerAndTheReplayDrawsThemInLayerSteps)
{
    // Ground opaque (0x800): key -0x7FFF; a tile with an effect code in front at key 104.
    level.tiles[ground].usFlags |= MINTILE_SPECIALCODE;
    buildCell({{level.addTile(10), 0x22}});
    recordObjects(83, {{96, 64, 127, 95}});
    // An effect tile blends with what is beneath it, so the ground is queued too, lowest layer
    // first.
    ASSERT_EQ(engine->minTileQueue().size(), 2u);
    EXPECT_EQ(engine->minTileQueue()[0].key, -0x7FFF);
    EXPECT_EQ(engine->minTileQueue()[1].key, 104);
    // Entries that are not direct wait for the layer change that reaches their key, which keeps
    // ground, object and effect tile in order.
    EXPECT_EQ(engine->minTileQueue()[0].direct, 0);
    EXPECT_EQ(engine->minTileQueue()[1].direct, 0);

    null->clearCalls();
    engine->flushPipe();
    // The first setLayer draws the opaque ground (mode 0, full alpha), the object follows, and the
    // last setLayer draws the effect tile (mode 1, level 2: grey 0xEF).
    EXPECT_EQ(colours(), (std::vector<std::string>{"0xFFFFFFFF", "0xFF112233", "0xFFEFEFEF"}));
    // flushPipe alone has used up the queue; no flushMinTiles was needed.
    EXPECT_TRUE(engine->minTileQueue().empty());
}

TEST_F(MinTileOverdraw, TwoTilesInFrontOrA4444TileQueueAllLayers)
{
    struct Case {
        std::vector<Layer> upper;
        size_t queued;
    };
    const Case cases[] = {
        {{{level.addTile(10), 0}, {level.addTile(12), 0}}, 3},   // two in front
        {{{level.addTile(10 | MINTILE_4444), 0}}, 2},              // one 4444 tile
        {{{level.addTile(1), 0}, {level.addTile(12), 0}}, 1},    // key 72 lies behind: only the one
    };
    for (const Case& c : cases) {
        // A new grid has every cell pending. Without it the cell would still carry the mark of the
        // previous case and be skipped.
        engine->createMinTileGrid(28, 22);
        buildCell(c.upper);
        recordObjects(83, {{96, 64, 127, 95}});
        EXPECT_EQ(engine->minTileQueue().size(), c.queued) << c.upper.size();
        // Empties the queue and then the recorded rectangles, so the next case counts only its own
        // tiles.
        engine->flushMinTiles();
        engine->clearPipe();
    }
}

TEST_F(MinTileOverdraw, RectanglesMoveByTheScrollAndTheGridByWholeScrollUnits)
{
    level.setLayers(5, 2, {{ground, 0}, {level.addTile(10), 0}});
    level.setHeight(5, 2, 5);
    // Only whole units of 64 pixels move the grid: 70 holds one, which is 2 cells, and 10 holds
    // none.
    engine->setScroll(70, 10, 64);  // origin (64 / 32, 0)
    // The left edge is 96 - 70 + 64 = 90 on the screen and 90 + 70 = 160 on the map, which is cell
    // 5; the top edge is 54 + 10 = 64, row 2. The queue names map cell 5, while the mark sits in
    // grid cell 5 - 2 = 3.
    recordObjects(83, {{96 - 70 + 64, 64 - 10, 127 - 70 + 64, 95 - 10}});
    ASSERT_EQ(engine->minTileQueue().size(), 1u);
    EXPECT_EQ(engine->minTileQueue().front().x, 5);
    EXPECT_EQ(mark(3, 2), OVERDRAW_DONE);
}

TEST_F(MinTileOverdraw, TheDebugOverlayDrawsGreyInModeFourAndTheSwitchRefillsTheGrid)
{
    buildCell({{level.addTile(10), 0}});
    recordObjects(83, {{96, 64, 127, 95}});
    // Switched on after the queue was built: it changes how the tile is drawn, not which tiles are
    // chosen.
    engine->setMinTileOverdrawDebug(true);
    null->clearCalls();
    engine->flushPipe();
    EXPECT_EQ(colours(), (std::vector<std::string>{"0xFF112233", "0xFF808080"}));
    EXPECT_EQ(engine->deviceBlendMode(), 4);

    EXPECT_EQ(mark(3, 2), OVERDRAW_DONE);
    // Changing the switch sets the marks back to pending, so cells already done are examined
    // again.
    engine->setMaskBufferEnabled(true);
    EXPECT_EQ(mark(3, 2), OVERDRAW_PENDING);
    EXPECT_TRUE(engine->testAttr(GFXF_MASKBUFFER));
    engine->setMaskBufferEnabled(false);
    EXPECT_FALSE(engine->testAttr(GFXF_MASKBUFFER));
}

// Uses no fixture, because the fixture makes a grid itself and would hide whether init does.
TEST(GameEngineOverdraw, InitMakesTheGridForTheScreenWithAMargin)
{
    auto device = std::make_unique<zqgapi_bm_null>();
    CGfxEngineBrimel engine(std::move(device));
    ASSERT_EQ(engine.init(nullptr, false, 1024, 768, 0, 0, false, 32, 1), 0);
    ASSERT_NE(engine.overdrawGrid(), nullptr);
    // For 1024 x 768 this gives 35 x 27 cells: 64 pixels of margin in each direction and one extra
    // cell.
    EXPECT_EQ(engine.overdrawGrid()->getWidth(), (1024 + 64) / 32 + 1);
    EXPECT_EQ(engine.overdrawGrid()->getHeight(), (768 + 64) / 32 + 1);
    EXPECT_EQ(engine.overdrawGrid()->get(0, 0), OVERDRAW_PENDING);
}

}  // namespace
}  // namespace zq
