// Tests of the game's graphics engine: the texture caches its start-up makes for the texture
// budget, and their release when the device is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/meshes/mesh.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/tests/brimeltest.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq {
namespace {

// Counts of the caches by kind, sprite caches first and min-tile caches after them. The rows of
// the budget test fill it by position, so the order of the fields is part of that table, and the
// defaulted comparison checks all six at once.
struct CacheCounts {
    int32_t normal = 0, alpha4444 = 0, alpha8888 = 0;
    int32_t tileNormal = 0, tile1555 = 0, tile4444 = 0;
    bool operator==(const CacheCounts&) const = default;
};

class GfxEngineBrimelTest : public ::testing::Test {
protected:
    // Reports go to a sink that drops them; TearDown takes it out again with nullptr so that it
    // does not outlive the test.
    void SetUp() override { gapiSetReportSink([](const std::string&) {}); }
    void TearDown() override
    {
        // Both settings are statics that outlive the engine. Without this reset, a test that
        // leaves them alone would start with the budget of whichever test ran before it.
        CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
        CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
        gapiSetReportSink(nullptr);
    }

    // An engine whose device reports the given texture memory, initialised.
    std::unique_ptr<CGfxEngineBrimel> startEngine(uint32_t gpuBytes)
    {
        // The memory size is set while the test still holds the device: the engine takes ownership
        // in the next step, and init works out its cache counts from this size.
        auto device = std::make_unique<zqgapi_bm_null>();
        device->lGpuMemBytes = gpuBytes;
        auto engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        // EXPECT is used because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns one. A failed init is reported, but the engine is
        // still handed back.
        EXPECT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        return engine;
    }

    // Tallies the engine's caches by kind, adding each comparison as 0 or 1. A sprite cache must
    // also have the fixed texture size on both sides. A cache of a kind not listed here adds to no
    // field, so it shows up only as a total that is too low.
    static CacheCounts count(const CGfxEngineBrimel& engine)
    {
        CacheCounts counts;
        for (const auto& cache : engine.pureGfxCaches()) {
            EXPECT_EQ(cache->width(), CGfxEngineBrimel::kPureGfxTextureSize);
            EXPECT_EQ(cache->height(), CGfxEngineBrimel::kPureGfxTextureSize);
            counts.normal += cache->kind() == GFXCACHE_NORMAL;
            counts.alpha4444 += cache->kind() == GFXCACHE_A4444;
            counts.alpha8888 += cache->kind() == GFXCACHE_A8888;
        }
        for (const auto& cache : engine.minTileCaches()) {
            counts.tileNormal += cache->kind() == GFXCACHE_NORMAL;
            counts.tile1555 += cache->kind() == GFXCACHE_A1555;
            counts.tile4444 += cache->kind() == GFXCACHE_A4444;
        }
        return counts;
    }
};

TEST_F(GfxEngineBrimelTest, InitDividesTheTextureBudgetAmongTheCaches)
{
    constexpr uint32_t kMb = 1024 * 1024;
    struct Case {
        uint32_t gpuBytes;
        int32_t vidmemMax;
        float vidmemUsage;
        CacheCounts expected;
    };
    // In the first row the tile kinds take 54 + 54 + 27 = 135 of the 136 textures, since each
    // share is rounded down, and the sprites keep 273 - 16 - 20 = 237 normal caches. The third row
    // works the same way: 68 + 68 + 34 = 170 and 341 - 36 = 305. The counts of 16 and 20 alpha
    // caches stay fixed whatever the budget, so the normal sprite caches absorb the change.
    const Case cases[] = {
        // 256 MiB capped at 64 MiB, 0.8 of it: 136 min-tile textures, 273 sprite textures.
        {256 * kMb, 64, 0.8f, {237, 16, 20, 54, 54, 27}},
        // The device's memory below the cap.
        {32 * kMb, 64, 0.8f, {100, 16, 20, 26, 26, 13}},
        // 64 MiB: a third for 170 min-tile textures, the rest for 341 sprite textures.
        {256 * kMb, 128, 0.5f, {305, 16, 20, 68, 68, 34}},
        // A budget below the alpha caches still gets four normal sprite caches.
        {256 * kMb, 8, 0.8f, {4, 16, 20, 6, 6, 3}},
        // No budget at all (no settings, no memory): the floors.
        {256 * kMb, 0, 0.8f, {4, 16, 20, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        // The settings must be in place before the engine starts, because init divides the budget
        // there and then.
        CGfxEngineBrimel::vidmemMax = c.vidmemMax;
        CGfxEngineBrimel::vidmemUsage = c.vidmemUsage;
        auto engine = startEngine(c.gpuBytes);
        EXPECT_EQ(count(*engine), c.expected) << c.gpuBytes / kMb << " MiB, cap " << c.vidmemMax;
    }
}

TEST_F(GfxEngineBrimelTest, TheLogShowsTheCountsUsed)
{
    // The captured log is static, so text from an earlier test is dropped first. The hook is in
    // place only while the engine starts, which keeps later output out of the string searched
    // below.
    test::CapturedLog::clear();
    setLogOutputHook(&test::CapturedLog::hook);
    // A cap of zero brings every adjustable count down to its floor, so the log must show 4, 2, 2
    // and 1, the numbers really used, and not the zeros a plain division would give.
    CGfxEngineBrimel::vidmemMax = 0;
    auto engine = startEngine(256 * 1024 * 1024);
    setLogOutputHook(nullptr);
    const std::string log = test::CapturedLog::joined();
    EXPECT_NE(log.find("creating 256/256 textures:\n. puregfx CT_NORMAL: 4\n. puregfx CT_ALPHA4444: 16\n"),
              std::string::npos);
    EXPECT_NE(log.find(". mintile CT_NORMAL: 2\n. mintile CT_ALPHA1555: 2\n. mintile CT_ALPHA4444: 1\n"),
              std::string::npos);
}

TEST_F(GfxEngineBrimelTest, InitAgainAndFreeLeaveNoStaleCaches)
{
    // A small cap keeps the cache lists short; the sizes are compared with each other and not with
    // fixed numbers.
    CGfxEngineBrimel::vidmemMax = 8;
    auto engine = startEngine(256 * 1024 * 1024);
    const size_t sprites = engine->pureGfxCaches().size();
    const size_t tiles = engine->minTileCaches().size();
    ASSERT_GT(sprites, 0u);
    // A second init on the same device has to replace the caches. If it appended to the lists,
    // both sizes below would double.
    ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
    EXPECT_EQ(engine->pureGfxCaches().size(), sprites);
    EXPECT_EQ(engine->minTileCaches().size(), tiles);
    // The ground grid of 800 x 600 (sent as 832 x 608): 15 x 11 textures, made once per device.
    EXPECT_EQ(engine->groundGrid().columns(), 15);
    EXPECT_EQ(engine->groundGrid().rows(), 11);
    // Two inits have run by now, so 165 textures in the pool, and not 330, show that the second
    // one did not make the grid again.
    EXPECT_EQ(engine->api().tp_getPool(1)->textures.size(), size_t(15 * 11));
    // The engine object lives on after free and can still be asked for its lists, which must be
    // empty.
    engine->free();
    EXPECT_TRUE(engine->pureGfxCaches().empty());
    EXPECT_TRUE(engine->minTileCaches().empty());
    EXPECT_EQ(engine->groundGrid().columns(), 0);
}

TEST_F(GfxEngineBrimelTest, AReplacedDeviceTakesTheFramesTheOldOneIsFreedAndHandedBack)
{
    auto engine = startEngine(256 * 1024 * 1024);
    // A plain pointer for looking only; the engine owns this device until replaceDevice hands it
    // back.
    auto* first = dynamic_cast<zqgapi_bm_null*>(&engine->api());
    ASSERT_NE(first, nullptr);
    engine->beginPipe();
    engine->sceneBegin();
    engine->drawRect(0, 0, 9, 9);  // left recorded: the replacement must not replay it
    auto second = std::make_unique<zqgapi_bm_null>();
    second->lGpuMemBytes = 256 * 1024 * 1024;
    // Taken before the move, since second is empty afterwards.
    zqgapi_bm_null* next = second.get();
    // Keeping the returned pointer in previous holds the old device alive, so its call list can
    // still be read through first after the swap.
    std::unique_ptr<zqgapi_common> previous = engine->replaceDevice(std::move(second));
    EXPECT_EQ(previous.get(), first);
    EXPECT_TRUE(engine->pipe().empty());
    EXPECT_TRUE(engine->pureGfxCaches().empty()) << "the caches lived on the old device";
    EXPECT_EQ(engine->groundGrid().columns(), 0);
    EXPECT_EQ(&engine->api(), next);

    // The swap threw away the caches and the ground grid, so the engine needs a new init before it
    // can draw on the new device.
    ASSERT_EQ(engine->init(nullptr, false, 640, 480, 0, 0, false, 32, 1), 0);
    EXPECT_FALSE(engine->pureGfxCaches().empty());
    // Start-up calls are wiped from both lists, so what they hold afterwards comes from the one
    // frame below.
    first->clearCalls();
    next->clearCalls();
    engine->setViewportFull();
    engine->beginPipe();
    engine->sceneBegin();
    engine->setColor(0xFF123456);
    engine->drawRect(0, 0, 9, 9);
    engine->sceneEnd();
    engine->endPipe();
    engine->flushPipe();
    EXPECT_TRUE(first->calls().empty());
    EXPECT_NE(std::find(next->calls().begin(), next->calls().end(), "pipe_setColor(0xFF123456)"), next->calls().end());
    // Without a device given, the game's own device comes back.
    EXPECT_EQ(engine->replaceDevice(nullptr).get(), next);
    // The pointer returned by replaceDevice was a temporary, so the device behind next is already
    // destroyed and must not be used here. The check therefore asks for the type: the engine's
    // device is no longer a null device.
    EXPECT_EQ(dynamic_cast<zqgapi_bm_null*>(&engine->api()), nullptr);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The four corner values run left to right, top row first. Equal corners give one flat colour,
// unequal ones a gradient, and all zero draws nothing. The covered mark needs 255 in all four
// corners, while the top-left mark looks at the first corner alone.
TEST(FogCellShade, CornersDecideColourBlendAndMarks)
{
    const FogCellShade cover = fogCellShade(255, 255, 255, 255);
    EXPECT_TRUE(cover.draw);
    EXPECT_EQ(cover.colour, 0x00000000u);
    EXPECT_EQ(cover.blend, 110);
    EXPECT_EQ(cover.marks, FogCellShade::kMarkCovered | FogCellShade::kMarkTopLeftCover);

    const FogCellShade open = fogCellShade(0, 0, 0, 0);
    EXPECT_FALSE(open.draw);
    EXPECT_EQ(open.marks, 0);

    // The flat colour is the mean of the corners, (255 + 255 + 0 + 0) / 4 = 127 or 0x7F in each
    // channel, while the corner colours keep their own values for the gradient. The cell is not
    // covered, yet its top-left corner is 255, so that mark is set.
    const FogCellShade edge = fogCellShade(255, 255, 0, 0);
    EXPECT_TRUE(edge.gradient);
    EXPECT_EQ(edge.blend, 52);
    EXPECT_EQ(edge.colour, 0xFF7F7F7Fu);
    EXPECT_EQ(edge.corners[0], 0xFFFFFFFFu);
    EXPECT_EQ(edge.corners[3], 0xFF000000u);
    EXPECT_EQ(edge.marks, FogCellShade::kMarkTopLeftCover);

    const FogCellShade seen = fogCellShade(127, 127, 127, 127);
    EXPECT_FALSE(seen.gradient);
    EXPECT_EQ(seen.blend, 112);
    EXPECT_EQ(seen.colour, 0xFF7F7F7Fu);
    EXPECT_EQ(seen.marks, 0);
}

// Fixture for passes over a fog map of 8 x 7 cells. Later tests build on it for its engine, null
// device and replay even where they draw no fog.
class FogPass : public test::BrimelNullTest {
protected:
    void SetUp() override
    {
        BrimelNullTest::SetUp();
        fog.create16(8, 7);
    }

    // Records the pass, replays it and counts the rectangles drawn in each colour.
    std::map<std::string, int> pass(int32_t sx, int32_t sy, CMemRectBuffer* map = nullptr)
    {
        engine->beginPipe();
        engine->drawFow(map ? map : &fog, 128, 128, sx, sy);
        EXPECT_EQ(engine->pipe().back()->sOpcode, GFXOP_DRAWFOW);
        replay();
        // Draw calls carry no colour, so the loop remembers the last colour set and books each
        // draw under it. An empty map means that nothing was drawn at all.
        std::map<std::string, int> colours;
        std::string colour;
        for (const std::string& call : null->calls()) {
            // The prefix is 14 characters long and the closing bracket is one more, so the length
            // taken is the size less 15: a call of 25 characters leaves the 10 of 0x00000000.
            if (call.rfind("pipe_setColor(", 0) == 0)
                colour = call.substr(14, call.size() - 15);
            if (call.rfind("pipe_renderVC(", 0) == 0)
                ++colours[colour];
        }
        return colours;
    }

    CMemRectBuffer fog;
};

TEST_F(FogPass, NeverSeenCoversEveryCellAndVisibleDrawsNothing)
{
    fog.fillRect(0, 0, 7, 6, 255);
    // The pass reaches beyond the map's edge, so cells out there must read as never seen too, or
    // the border would not come out fully covered.
    fog.setOutsideValue255();
    // Columns -1 ... 640 / 128 + 1, rows -1 ... trunc(480 / 128 + 1): 8 x 6 cells.
    EXPECT_EQ(pass(0, 0), (std::map<std::string, int>{{"0x00000000", 8 * 6}}));
    EXPECT_EQ(engine->fogMark(-1, -1), FogCellShade::kMarkCovered | FogCellShade::kMarkTopLeftCover);
    EXPECT_EQ(engine->fogMark(5, 4), FogCellShade::kMarkCovered | FogCellShade::kMarkTopLeftCover);
    EXPECT_EQ(engine->deviceBlendMode(), 2);

    // This map is left without the outside value of 255; with it, the border cells would be drawn
    // and the result would not be empty.
    CMemRectBuffer open;
    open.create16(8, 7);
    open.fillRect(0, 0, 7, 6, 0);
    EXPECT_TRUE(pass(0, 0, &open).empty());

    // Switching the drawing off stops the rectangles but not the marks. The open map was passed in
    // between, so the covered mark found at the end comes from this last pass and is not left over
    // from the first.
    engine->setFogDrawingOff(true);
    fog.fillRect(0, 0, 7, 6, 255);
    EXPECT_TRUE(pass(0, 0).empty());
    EXPECT_EQ(engine->fogMark(0, 0), FogCellShade::kMarkCovered | FogCellShade::kMarkTopLeftCover);
}

TEST_F(FogPass, TheRangeFollowsTheScroll)
{
    // A value of 127 sets no marks by itself, so any mark found below must come from the outside
    // value of 255.
    fog.fillRect(0, 0, 7, 6, 127);
    fog.setOutsideValue255();
    pass(256, 128);  // columns 1 ... 8, rows 0 ... 5
    EXPECT_EQ(engine->fogMark(0, 0), 0);
    EXPECT_EQ(engine->fogMark(6, 0), 0);  // corners 127, 255 (outside), 127, 255
    EXPECT_EQ(engine->fogMark(7, 0), FogCellShade::kMarkCovered | FogCellShade::kMarkTopLeftCover);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

class Minimap : public FogPass {
protected:
    void TearDown() override
    {
        // The pixel layout is global to the process and the tests here change it, so it is put
        // back for the tests that follow.
        SetPixelLayout16(2);
        FogPass::TearDown();
    }
};

TEST_F(Minimap, ImagesFollowTheScalesAndTheDisplayLayout)
{
    struct Case {
        int32_t selector;
        uint16_t flags;
    };
    for (const Case c : {Case{0, 0x44}, Case{1, 0x42}, Case{2, 0x48}}) {
        // The layout has to be chosen before the images are created, because their sprite flags
        // are taken from it at that moment.
        SetPixelLayout16(c.selector);
        // Each image is the world size times its own scale: 4096 * 0.03125 = 128 by 2048 * 0.03125
        // = 64, and 4096 * 0.0078125 = 32 by 2048 * 0.0078125 = 16.
        CPureGfxSplitImg* split = engine->minimapCreate(4096, 2048, 0.03125f, 0.0078125f);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split, engine->minimapSplitImage());
        ASSERT_NE(engine->minimapSprite(0), nullptr);
        EXPECT_EQ(engine->minimapSprite(0)->sWidth, 128);
        EXPECT_EQ(engine->minimapSprite(0)->sHeight, 64);
        EXPECT_EQ(engine->minimapSprite(1)->sWidth, 32);
        EXPECT_EQ(engine->minimapSprite(1)->sHeight, 16);
        EXPECT_EQ(engine->minimapSprite(0)->usFlags, c.flags) << c.selector;
        // The cell buffer works directly on the sprite's pixels, so what is written through it is
        // in the image without any copying.
        EXPECT_EQ(engine->minimapCells1()->getCells(), engine->minimapSprite(0)->pData);
        EXPECT_FALSE(engine->minimapChanged());
    }
}

TEST_F(Minimap, TerrainShadingAveragesFourGridPointsInGreyUnits)
{
    struct Case {
        int32_t selector;
        uint16_t unit;
    };
    // One grey unit adds one step to red, green and blue in the chosen layout. Twelve units of
    // 0x0421 make 0x318C, and with the top bit set the cell holds 0xB18C.
    for (const Case c : {Case{2, 0x0421}, Case{1, 0x0841}}) {
        SetPixelLayout16(c.selector);
        engine->minimapCreate(512, 256, 0.0625f, 0.015625f);  // image 2: 8 x 4
        CMemRectBuffer heights;
        heights.create32(12, 8);
        heights.fillRect(0, 0, 11, 7, 0);
        // Cell 0,0 of the small image samples these four grid points. All other heights stay zero,
        // so a wrong offset would change the mean.
        heights.set(1, 1, 40);
        heights.set(2, 1, 80);
        heights.set(1, 2, 120);
        heights.set(2, 2, 160);
        engine->beginPipe();
        engine->minimapShadeTerrain(&heights);
        engine->endPipe();
        EXPECT_EQ(engine->minimapCells2()->get(0, 0), 0u);  // nothing until the replay
        engine->executePipe();
        engine->clearPipe();
        // (40 + 80 + 120 + 160) / 4 / 8 = 12 grey units.
        EXPECT_EQ(engine->minimapCells2()->get(0, 0), uint32_t(12 * c.unit | 0x8000));
        // Flat ground at height zero gives no grey units, but the cell still gets its top bit,
        // which tells it from a cell never shaded.
        EXPECT_EQ(engine->minimapCells2()->get(3, 3), 0x8000u);
    }
}

TEST_F(Minimap, TheSplitImageIsCutOnlyAfterAChangeAndDrawsInModeSeven)
{
    engine->minimapCreate(4096, 4096, 0.03125f, 0.0078125f);  // image 1: 128 x 128
    // Nothing has been marked as changed yet, so this upload must leave the split image uncut.
    engine->minimapUpload();
    EXPECT_EQ(engine->minimapSplitImage()->sCols, 0);
    engine->minimapCells1()->fillRect(0, 0, 127, 127, 0x7FFF);
    // The pixels were filled directly through the cell buffer, so the change is announced by hand;
    // the upload goes by this flag.
    engine->minimapMarkChanged();
    engine->beginPipe();
    engine->minimapUpload();
    engine->minimapDraw(600, 20, 1.0f, 0, 0);
    // The caches are made after the recording but before the replay, which is when the pieces are
    // drawn and need them.
    engine->gfxCachesCreate(4, GFXCACHE_NORMAL, 256, 256);
    replay();
    EXPECT_EQ(engine->minimapSplitImage()->sCols, 2);
    EXPECT_EQ(engine->minimapSplitImage()->sRows, 2);
    EXPECT_FALSE(engine->minimapChanged());
    // Scale and pivot are engine state, so the minimap must put them back or later drawing would
    // be scaled and turned too.
    EXPECT_EQ(engine->scaleX(), 1.0f);
    EXPECT_FALSE(engine->testAttr(GFXF_PIVOT));
    // The pieces cut by the upload in the same pipe are drawn, all four, in this frame and the next.
    auto piecesDrawn = [this] {
        int drawn = 0;
        for (const std::string& call : null->calls())
            drawn += call.rfind("pipe_renderVC(", 0) == 0 ? 1 : 0;
        return drawn;
    };
    EXPECT_EQ(piecesDrawn(), 4);
    // The second frame has no upload: the pieces cut in the first one must still be there to be
    // drawn.
    engine->beginPipe();
    engine->minimapDraw(600, 20, 1.0f, 0, 0);
    replay();
    EXPECT_EQ(piecesDrawn(), 4);
}

TEST_F(Minimap, TexCoordsAreAWindowKeptInsideTheImage)
{
    engine->minimapCreate(4096, 2048, 0.03125f, 0.0078125f);  // image 1: 128 x 64
    struct Case {
        float zoom, x, y, u0, v0;
    };
    // The window spans 1 / zoom of the image around the given world position. At zoom 4 and x 2048
    // it starts at 2048 / 4096 - 0.125 = 0.375; at x 4096 that would be 0.875, which is held at 1
    // - 0.25 = 0.75. At zoom 1 the window fills the image, so the position has no effect.
    const Case cases[] = {
        {4, 2048, 1024, 0.375f, 0.375f},  // centred
        {4, 0, 0, 0, 0},                   // clamped at the top-left
        {4, 4096, 2048, 0.75f, 0.75f},     // clamped at the bottom-right
        {1, 1000, 1000, 0, 0},             // the whole image
    };
    for (const Case& c : cases) {
        float u0, v0, u1, v1;
        engine->minimapTexCoords(c.zoom, c.x, c.y, u0, v0, u1, v1);
        EXPECT_FLOAT_EQ(u0, c.u0) << c.x;
        EXPECT_FLOAT_EQ(v0, c.v0) << c.y;
        EXPECT_FLOAT_EQ(u1, c.u0 + 1 / c.zoom);
        EXPECT_FLOAT_EQ(v1, c.v0 + 1 / c.zoom);
    }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(LineSprites, AreTurnedByThreeSixtyMinusTheLinesDirection)
{
    // The direction counts from positive y towards positive x, so a line along positive y has
    // direction 0 and gives 360, not 0.
    EXPECT_FLOAT_EQ(lineSpriteAngle(0, 0, 0, 100), 360.0f);
    EXPECT_FLOAT_EQ(lineSpriteAngle(0, 0, 100, 0), 270.0f);
    EXPECT_FLOAT_EQ(lineSpriteAngle(10, 10, 10, -90), 180.0f);
}

// An uncompressed 16-bit sprite, all white.
PureGfxPtr whiteSprite(int32_t w, int32_t h)
{
    PureGfxPtr sprite(pureGfx_new(2, w, h));
    // The cells are written as one run of w * h values, with no gap between rows.
    for (int32_t i = 0; i < w * h; ++i)
        reinterpret_cast<uint16_t*>(sprite->pData)[i] = 0x7FFF;
    return sprite;
}

class Bands : public FogPass {
protected:
    void SetUp() override
    {
        FogPass::SetUp();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        sprite = whiteSprite(16, 16);
        pureGfx_compress(sprite.get());
    }
    void TearDown() override
    {
        // The caches go while the engine of the base fixture still exists, so this has to come
        // before its TearDown.
        engine->gfxCachesClear();
        FogPass::TearDown();
    }
    PureGfxPtr sprite;
};

TEST_F(Bands, StripsAreKeptInARingOfFiveByKindAndSegments)
{
    const VCRef* first = &engine->getBandStrip(10, kBandArch);
    // Ten segments have eleven edges with two vertices each, which makes 22.
    EXPECT_EQ(first->count(), 22);
    EXPECT_EQ(&engine->getBandStrip(10, kBandArch), first);   // the same key is given back
    EXPECT_NE(&engine->getBandStrip(10, kBandFlat), first);   // the kind is part of the key
    const int32_t serial = first->lSerial;
    for (int32_t n = 1; n <= 3; ++n)
        engine->getBandStrip(n, kBandFlat);
    EXPECT_EQ(&engine->getBandStrip(10, kBandArch), first);   // still in the ring of five
    EXPECT_EQ(first->lSerial, serial);
    // With 10 arch, 10 flat and 1 to 3 flat all five slots are full. The arch strip was asked for
    // just before, yet it is the one replaced: a hit does not renew a strip's age. A reference
    // from getBandStrip therefore stays valid as memory but may later show another strip.
    engine->getBandStrip(4, kBandFlat);                        // the sixth key takes the oldest slot
    EXPECT_EQ(&engine->getBandStrip(4, kBandFlat), first);
}

TEST_F(Bands, LinesRingsAndBandsRecordTheirFieldsAndReplay)
{
    const GfxBandUV uv{0.25f, 0.5f, 0.75f, 32.0f};
    engine->setLineWidth(8);
    engine->beginPipe();
    ASSERT_TRUE(engine->drawPureGfxAlongLine(sprite.get(), 10, 20, 110, 20, uv));
    ASSERT_TRUE(engine->drawPureGfxRing(sprite.get(), 200, 200, 50, 24, 0.5f, uv));
    ASSERT_TRUE(engine->drawPureGfxTiledLine(sprite.get(), 0, 0, 0, 100, 10, kBandArch, uv));
    engine->endPipe();
    const auto& pipe = engine->pipe();
    ASSERT_GE(pipe.size(), 3u);
    // The three commands are read from the end of the pipe, so this relies on one command per draw
    // and on endPipe adding nothing after them.
    const CGfxPipeCmd* line = pipe[pipe.size() - 3];
    EXPECT_EQ(line->sOpcode, GFXOP_DRAWPUREGFXALONGLINE);
    EXPECT_EQ(line->sW, 110);
    EXPECT_EQ(CGfxPipeCmd::asFloat(line->lParamD), 32.0f);
    const CGfxPipeCmd* ring = pipe[pipe.size() - 2];
    EXPECT_EQ(ring->sOpcode, GFXOP_DRAWPUREGFXRING);
    EXPECT_EQ(ring->sH, 24);
    EXPECT_EQ(CGfxPipeCmd::asFloat(ring->lParamA), 0.5f);
    const CGfxPipeCmd* band = pipe.back();
    EXPECT_EQ(band->sOpcode, GFXOP_DRAWPUREGFXTILEDLINE);
    // Kind and segment count share one parameter, the kind above bit 16 and the ten segments below
    // it.
    EXPECT_EQ(band->lParamA, uintptr_t(kBandArch) << 16 | 10u);
    replay();
    EXPECT_EQ(test::deviceRenders(*null), 3);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST_F(FogPass, MeshSetsRecordTheirMeshHalfHeightAndTurnedUnlessFlagged)
{
    CMeshes meshes;
    meshes.meshes.push_back(std::make_unique<CMesh>());
    meshes.meshes.back()->fRadius = 200;  // 20 pixels
    struct Case {
        int32_t flags;
        uintptr_t mode;
        uintptr_t mark;
    };
    // Without flags the mode is 3, and with 0x04 it is 1. Adding 0x02 leaves the mode alone and
    // shows up in the marks instead.
    for (const Case c : {Case{0, 3, 0}, Case{0x04, 1, 0}, Case{0x06, 1, 2}}) {
        meshes.lRenderFlags = c.flags;
        engine->setAttr(GFXF_REGISTERRECTS);
        engine->beginPipe();
        engine->drawMeshes(meshes, 0, 300, 200);
        engine->drawMeshes(meshes, 1, 300, 200);     // beyond the set: nothing
        engine->drawMeshes(meshes, 0, 3000, 200);    // outside the view: nothing
        engine->endPipe();
        std::vector<const CGfxPipeCmd*> draws;
        std::vector<uintptr_t> marks;
        for (const CGfxPipeCmd* cmd : engine->pipe()) {
            if (cmd->sOpcode == GFXOP_DRAWMESHAT)
                draws.push_back(cmd);
            if (cmd->sOpcode == GFXOP_MARK)
                marks.push_back(cmd->lParamA);
        }
        ASSERT_EQ(draws.size(), 1u) << c.flags;
        EXPECT_EQ(draws[0]->pParamB, c.mode);
        EXPECT_EQ(draws[0]->lParamA, CGfxPipeCmd::fromPtr(meshes.meshes[0].get()));
        EXPECT_EQ(draws[0]->usFlags, GFXCMD_RECT);
        // A radius of 20 pixels on both sides of the centre pixel gives 2 * 20 + 1 = 41, and the
        // recorded height is half of that, rounded down to 20.
        EXPECT_EQ(draws[0]->sW, 41);
        EXPECT_EQ(draws[0]->sH, 20);
        // All three calls leave a mark, including the two that draw nothing.
        EXPECT_EQ(marks, std::vector<uintptr_t>(3, c.mark));
        // The commands hold plain pointers into meshes and are never replayed here; clearing them
        // also lets the next case count only its own.
        engine->clearPipe();
    }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(SplitPieceCorners, SpreadTheImagesCornersBilinearly)
{
    const uint32_t corners[4] = {0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF};
    uint32_t out[4];
    splitPieceCorners(corners, 0, 0, 1, 1, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), std::vector<uint32_t>(corners, corners + 4));
    // The piece's own top-right corner is the image's, its top-left lies halfway along the top
    // edge, and its bottom-right halfway down the right edge, at 1.0 and 0.5.
    splitPieceCorners(corners, 1, 0, 2, 2, out);  // the top-right quarter
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(out[0], blendARGB(0xFF000000, 0xFFFF0000, 0.5f));
    EXPECT_EQ(out[3], blendARGBBilinear(corners[0], corners[1], corners[2], corners[3], 1.0f, 0.5f));
}

TEST_F(Bands, ATiledSplitImageCoversTheViewportWithWrappedPieces)
{
    PureGfxPtr picture = whiteSprite(128, 64);
    CPureGfxSplitImg image;
    // Pieces of 64 pixels cut the 128 x 64 picture into two columns and one row, so the tiled
    // columns and rows beyond those must wrap round to them.
    ASSERT_TRUE(image.setFromSprite(64, picture.get()));
    engine->gfxCachesCreate(8, GFXCACHE_NORMAL, 256, 256);
    engine->setColors4(0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF);
    engine->beginPipe();
    ASSERT_TRUE(engine->drawSplitImgBlended(&image, 0, 0, false));
    ASSERT_TRUE(engine->drawSplitImgBlended(&image, 10, 10, true));
    EXPECT_EQ(engine->pipe().back()->sOpcode, GFXOP_DRAWSPLITIMGBLENDED);
    replay();
    // 2 pieces once; tiled over 640 x 480: columns -1 ... 10, rows -1 ... 8.
    EXPECT_EQ(test::deviceRenders(*null), 2 + 12 * 10);
    EXPECT_EQ(engine->color(1), 0xFFFF0000u);  // the engine's corners come back after each piece
    // The image and its picture end with this body, before TearDown runs, so the caches are
    // emptied while both still exist.
    engine->gfxCachesClear();
}

}  // namespace
}  // namespace zq
