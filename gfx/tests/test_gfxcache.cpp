// Tests of the texture caches: packing, re-packing, usage, kinds, uploads and min-tiles, on a
// device that keeps every upload, and one cache drawn on the OpenGL device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/mintile.h"
#include "gfx/tests/spritetest.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq {
namespace {

using test::make16;

// The null device that keeps a copy of every texture upload.
class UploadKeepingDevice : public zqgapi_bm_null {
public:
    struct Upload {
        uint32_t device = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;

        // Rows follow each other without padding, two bytes a texel, so this suits 16-bit textures
        // and needs x and y inside the upload.
        uint16_t at16(int32_t x, int32_t y) const { return getLE16(pixels.data() + (y * width + x) * 2); }
    };
    std::vector<Upload> uploads;

protected:
    int32_t dev_uploadTexture(GapiTexture& tex, const uint8_t* pixels) override
    {
        // The pixels are copied so that tests can still compare an upload after the cache has
        // changed its own memory.
        const size_t size = static_cast<size_t>(tex.width) * tex.height * gapiFormatBytes(tex.format);
        uploads.push_back({tex.hDevice, tex.width, tex.height, std::vector<uint8_t>(pixels, pixels + size)});
        return 0;
    }
};

class GfxCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gapiSetReportSink([](const std::string&) {});
        auto owned = std::make_unique<UploadKeepingDevice>();
        // The engine takes ownership of the device, so this plain pointer is good until TearDown
        // resets the engine.
        device = owned.get();
        engine = std::make_unique<CGfxEngine>(std::move(owned));
        ASSERT_EQ(engine->init(nullptr, false, 320, 240, 0, 0, false, 32, 1), 0);
    }
    void TearDown() override
    {
        // A released sprite leaves its cache, so the sprites go while the engine and its caches
        // still exist. The report sink is restored last, which keeps the shutdown quiet too.
        sprites.clear();
        engine.reset();
        gapiSetReportSink(nullptr);
    }

    // Fills the sprite with one value. The fixture owns it, so tests can keep the plain pointer
    // until TearDown.
    PUREGFX* sprite(int32_t w, int32_t h, uint16_t value = 0x7FFF, uint16_t flags = PGA_FORMAT16BIT | PGA_FORMAT1555)
    {
        sprites.push_back(make16(w, h, std::vector<uint16_t>(static_cast<size_t>(w * h), value), flags));
        return sprites.back().get();
    }

    // Texture coordinates (u0, v0, u1, v1) of a quad.
    std::vector<float> uvs(const VCRef& ref)
    {
        // The first and fourth vertices of the quad are opposite corners, which is enough to give
        // the whole rectangle.
        const VCPool* pool = engine->api().vcp_getPool(0);
        const VCVertex& first = pool->vertices[static_cast<size_t>(ref.first())];
        const VCVertex& last = pool->vertices[static_cast<size_t>(ref.first() + 3)];
        return {first.u, first.v, last.u, last.v};
    }

    // The index follows the order in which a test created its caches, across all kinds.
    CGfxCachePureGfx& cache(size_t n) { return *engine->pureGfxCaches()[n]; }

    UploadKeepingDevice* device = nullptr;
    std::unique_ptr<CGfxEngine> engine;
    std::vector<PureGfxPtr> sprites;
};

TEST_F(GfxCacheTest, FixedSequenceGivesExactSlotsAndCoordinates)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* a = sprite(10, 6);
    PUREGFX* b = sprite(20, 10);
    PUREGFX* c = sprite(40, 8);
    PUREGFX* d = sprite(8, 8);
    for (PUREGFX* s : {a, b, c, d})
        ASSERT_NE(engine->cachePureGfx(s), nullptr);
    struct Expected {
        int32_t x, y;
    };
    // A slot adds a one-texel border on every side, with the width rounded up to a multiple of
    // four. Slot c would end at 36 + 44 = 80, past 64, so it starts a new row below b, at 10 + 2 =
    // 12. Slot d follows at 44, since 40 + 2 becomes 44.
    const Expected at[4] = {{0, 0}, {12, 0}, {0, 12}, {44, 12}};
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(cache(0).slotX(n), at[n].x) << n;
        EXPECT_EQ(cache(0).slotY(n), at[n].y) << n;
    }
    EXPECT_EQ(a->sCacheSlot, 0);
    EXPECT_EQ(c->sCacheSlot, 2);
    EXPECT_EQ(c->pCache, &cache(0));
    EXPECT_EQ(c->lCacheTex->pSprite, c);
    EXPECT_EQ(c->lCacheTex->pCacheTex, &cache(0).texture());
    // The coordinates leave out the border: c sits at (0, 12), so its texels start at (1, 13) and
    // end at (1 + 40, 13 + 8).
    EXPECT_EQ(uvs(c->lCacheTex->vcRef), (std::vector<float>{1 / 64.f, 13 / 64.f, 41 / 64.f, 21 / 64.f}));
    EXPECT_EQ(uvs(a->lCacheTex->vcRef), (std::vector<float>{1 / 64.f, 1 / 64.f, 11 / 64.f, 7 / 64.f}));
    EXPECT_LT(a->lCacheTex->lSerial, d->lCacheTex->lSerial);

    // The first two increments go to the left and right u, the last two to the top and bottom v.
    // They affect quads made from now on, so this comes after the exact checks above.
    engine->setTexIncrements(0.5f, 0.25f, 0.125f, 0.0625f);
    PUREGFX* e = sprite(4, 4);
    engine->cachePureGfx(e);
    // Slot d takes 8 + 2 = 10, rounded to 12, so e starts at 44 + 12 = 56 and just fits in the
    // row.
    EXPECT_EQ(cache(0).slotX(4), 56);
    EXPECT_EQ(uvs(e->lCacheTex->vcRef), (std::vector<float>{57 / 64.f + 0.5f, 13 / 64.f + 0.125f, 61 / 64.f + 0.25f,
                                                            17 / 64.f + 0.0625f}));
}

TEST_F(GfxCacheTest, SpriteOfTheTextureSizeFillsTheCacheAlone)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 32, 16);
    PUREGFX* small = sprite(4, 4);
    PUREGFX* whole = sprite(32, 16, 0x8001);
    engine->cachePureGfx(small);
    // Unlocking ends the frame. The small sprite is then no longer in use and may be evicted for
    // the one that needs the whole texture.
    engine->gfxCachesUnlock();
    ASSERT_NE(engine->cachePureGfx(whole), nullptr);
    EXPECT_EQ(small->pCache, nullptr);
    // A sprite of exactly the texture's size gets no border, so its quad runs from 0 to 1 and its
    // texels reach both corners checked below.
    EXPECT_EQ(uvs(whole->lCacheTex->vcRef), (std::vector<float>{0, 0, 1, 1}));
    engine->gfxCachesUnlock();
    EXPECT_EQ(device->uploads.back().at16(0, 0), 0x8001);
    EXPECT_EQ(device->uploads.back().at16(31, 15), 0x8001);
    EXPECT_EQ(engine->cachePureGfx(sprite(33, 1)), nullptr) << "larger than every cache";
}

// A sprite that fills the texture leaves no room: a later small sprite never lands on its texels
// (a glyph drawn after a map shape's full-size texture used to be packed at its top-left corner).
TEST_F(GfxCacheTest, NothingIsPackedOverASpriteThatFillsTheTexture)
{
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 32, 16);
    PUREGFX* whole = sprite(32, 16, 0x8001);
    ASSERT_NE(engine->cachePureGfx(whole), nullptr);
    CGfxCachePureGfx* holder = whole->pCache;
    engine->gfxCachesUnlock();
    PUREGFX* small = sprite(4, 4, 0x8002);
    ASSERT_NE(engine->cachePureGfx(small), nullptr);
    // Either result is fine: the small sprite goes to the other cache, or it replaces the large
    // one. If the large one stays, its quad must still cover the whole texture.
    EXPECT_FALSE(small->pCache == holder && whole->pCache == holder) << "both in one texture";
    if (whole->pCache == holder) {
        engine->gfxCachesUnlock();
        EXPECT_EQ(uvs(whole->lCacheTex->vcRef), (std::vector<float>{0, 0, 1, 1}));
    }
}

TEST_F(GfxCacheTest, SpriteUsedTwiceIsTouchedTwiceAndPlacedOnce)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* s = sprite(8, 8);
    GfxCacheSlot* first = engine->cachePureGfx(s);
    EXPECT_EQ(engine->cachePureGfx(s), first);
    EXPECT_EQ(cache(0).count(), 1);
    // The touched list holds a slot number for every use, repeats included, so slot 0 appears
    // twice although one slot is taken. Unlocking empties the list for the next frame.
    EXPECT_EQ(cache(0).touched(), (std::vector<uint16_t>{0, 0}));
    engine->gfxCachesUnlock();
    EXPECT_TRUE(cache(0).touched().empty());
}

TEST_F(GfxCacheTest, RepackKeepsOnlyThisFramesSprites)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    std::vector<PUREGFX*> four;
    for (int i = 0; i < 4; ++i) {
        // With its border each sprite takes 32 by 32, so four fill the 64 by 64 texture exactly
        // and a fifth needs a re-pack.
        four.push_back(sprite(30, 30));
        ASSERT_NE(engine->cachePureGfx(four.back()), nullptr);
    }
    engine->gfxCachesUnlock();
    // Next frame: two of them are drawn again, then a new sprite needs room.
    engine->cachePureGfx(four[0]);
    engine->cachePureGfx(four[2]);
    PUREGFX* fresh = sprite(30, 30);
    ASSERT_NE(engine->cachePureGfx(fresh), nullptr);
    EXPECT_EQ(four[0]->pCache, &cache(0));
    EXPECT_EQ(four[2]->pCache, &cache(0));
    EXPECT_EQ(fresh->pCache, &cache(0));
    EXPECT_EQ(four[1]->pCache, nullptr);
    EXPECT_EQ(four[3]->pCache, nullptr);
    EXPECT_EQ(cache(0).count(), 3);
    // The two sprites drawn this frame move to slots 0 and 1, and the new one follows them.
    EXPECT_EQ(fresh->sCacheSlot, 2);
}

TEST_F(GfxCacheTest, UntouchedCacheWithTheLeastUsageIsReused)
{
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 32, 32);
    // A 30 by 30 sprite with its border fills a 32 by 32 texture, so a and b must land in
    // different caches.
    PUREGFX* a = sprite(30, 30);
    PUREGFX* b = sprite(30, 30);
    engine->cachePureGfx(a);
    engine->cachePureGfx(b);
    ASSERT_NE(a->pCache, b->pCache);
    engine->gfxCachesUnlock();
    // This raises the usage of a's cache above that of b's. With both caches untouched in the new
    // frame, the lower usage decides which one is emptied for c.
    engine->gfxCachesUsageNotify(a);
    PUREGFX* c = sprite(30, 30);
    engine->cachePureGfx(c);
    EXPECT_EQ(c->pCache, &cache(1)) << "the cache of b was used less";
    EXPECT_EQ(b->pCache, nullptr);
    EXPECT_EQ(a->pCache, &cache(0));
}

TEST_F(GfxCacheTest, UsageNotifyDecreaseAndSaturation)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* s = sprite(40, 40);
    // A sprite that is in no cache has nothing to count, so the call returns false.
    EXPECT_FALSE(engine->gfxCachesUsageNotify(s));
    engine->cachePureGfx(s);
    EXPECT_EQ(cache(0).usage(), kGfxCacheFreshUsage);
    EXPECT_TRUE(engine->gfxCachesUsageNotify(s));
    // The 100 added is a sixteenth of the sprite's 40 * 40 = 1600 pixels; the min-tile test has
    // the same ratio, 64 for 32 * 32.
    EXPECT_EQ(cache(0).usage(), kGfxCacheFreshUsage + 100);
    cache(0).setUsage(1000);
    engine->gfxCachesUsageDecrease(0.99f);
    EXPECT_EQ(cache(0).usage(), 990u);
    // Adding 100 here would wrap a 32-bit counter round to 84 and make a busy cache look idle, so
    // the count stops at the maximum.
    cache(0).setUsage(0xFFFFFFF0);
    engine->gfxCachesUsageNotify(s);
    EXPECT_EQ(cache(0).usage(), 0xFFFFFFFFu);
}

TEST_F(GfxCacheTest, KindsFollowTheSpriteFormat)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    engine->gfxCachesCreate(1, GFXCACHE_A4444, 64, 64);
    engine->gfxCachesCreate(1, GFXCACHE_A8888, 64, 64);
    PUREGFX* plain = sprite(4, 4);
    PUREGFX* soft = sprite(4, 4, 0xF00F, PGA_FORMAT16BIT | PGA_FORMAT4444);
    PureGfxPtr wide(pureGfx_new(4, 4, 4));
    // The sprite is flagged 4444 as well as 32-bit, and the 32-bit format decides: it goes to the
    // A8888 cache.
    wide->usFlags = PGA_FORMAT32BIT | PGA_FORMAT4444;
    engine->cachePureGfx(plain);
    engine->cachePureGfx(soft);
    engine->cachePureGfx(wide.get());
    EXPECT_EQ(plain->pCache->kind(), GFXCACHE_NORMAL);
    EXPECT_EQ(soft->pCache->kind(), GFXCACHE_A4444);
    EXPECT_EQ(wide->pCache->kind(), GFXCACHE_A8888);
    EXPECT_EQ(engine->printTextureStats(),
              "pg_normal:    1, mt_normal:    0\npg_a1555 :    0, mt_a1555 :    0\npg_a4444 :    1, mt_a4444 :    0\n"
              "pg_a8888 :    1\n");
    // The sprite is released before its cache. The slot must drop its pointer, or a later re-pack
    // would use freed memory.
    wide.reset();
    EXPECT_EQ(cache(2).slot(0).pSprite, nullptr) << "a released sprite leaves its cache";
}

TEST_F(GfxCacheTest, ClearUnlinksEverySprite)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* s = sprite(8, 8);
    engine->cachePureGfx(s);
    engine->gfxCachesClear();
    EXPECT_EQ(s->pCache, nullptr);
    EXPECT_EQ(s->lCacheTex, nullptr);
    EXPECT_EQ(cache(0).count(), 0);
    EXPECT_EQ(cache(0).usage(), kGfxCacheFreshUsage);
    // A cleared sprite can be cached again at once. Forgetting it works one time; the second call
    // finds no link and returns false.
    EXPECT_NE(engine->cachePureGfx(s), nullptr);
    EXPECT_EQ(cache(0).count(), 1);
    EXPECT_TRUE(engine->gfxCachesForget(s));
    EXPECT_EQ(s->pCache, nullptr);
    EXPECT_FALSE(engine->gfxCachesForget(s));
}

TEST_F(GfxCacheTest, RecordingQueuesTheCachingForTheReplay)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* s = sprite(8, 8);
    engine->beginPipe();
    // While recording, null means that the caching is queued, not that it failed. The sprite gets
    // its slot when executePipe runs the operation.
    EXPECT_EQ(engine->cachePureGfx(s), nullptr);
    EXPECT_EQ(s->pCache, nullptr);
    ASSERT_FALSE(engine->pipe().empty());
    EXPECT_EQ(engine->pipe().back()->sOpcode, GFXOP_CACHEPUREGFX);
    engine->endPipe();
    engine->executePipe();
    engine->clearPipe();
    EXPECT_EQ(s->pCache, &cache(0));
}

TEST_F(GfxCacheTest, AReplayUploadsWhatItsRecordingCachedBeforeItDraws)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    engine->setViewportFull();
    PUREGFX* s = sprite(8, 8, 0x8123);
    engine->beginPipe();
    engine->sceneBegin();
    ASSERT_TRUE(engine->drawPureGfx(s, 10, 10, 0));
    engine->sceneEnd();
    engine->endPipe();
    // Drawing inside a scene has already given the sprite its place, so the cache stays locked
    // with changed texels until the replay.
    EXPECT_TRUE(cache(0).isLocked());
    EXPECT_TRUE(device->uploads.empty()) << "nothing is uploaded while the frame is recorded";
    // Emptying the call log here leaves just the replay's calls, so the order compared below
    // cannot match something from the recording.
    device->clearCalls();
    engine->executePipe();
    engine->clearPipe();
    EXPECT_FALSE(cache(0).isLocked());
    ASSERT_EQ(device->uploads.size(), 1u);
    // The sprite's first texel lies one to the right of and one below the slot's corner, because
    // of the border.
    EXPECT_EQ(device->uploads[0].at16(cache(0).slotX(0) + 1, cache(0).slotY(0) + 1), 0x8123);
    const std::vector<std::string>& calls = device->calls();
    const auto starts = [](const char* prefix) {
        // A search from the end that may match at position 0 alone is a prefix test.
        return [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; };
    };
    const auto upload = std::find_if(calls.begin(), calls.end(), starts("texture_close("));
    const auto draw = std::find_if(calls.begin(), calls.end(), starts("pipe_renderVC("));
    ASSERT_NE(upload, calls.end());
    ASSERT_NE(draw, calls.end());
    EXPECT_LT(upload, draw) << "the sprite is drawn from a texture that already holds it";
}

TEST_F(GfxCacheTest, UploadReproducesCompressedAndPlainSprites)
{
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 64, 64);
    std::vector<uint16_t> pixels(7 * 5);
    // Every third pixel is 0 and the others have the top bit set, so the compressed sprite mixes
    // empty and filled pixels in each row. The largest product, 34 * 977 = 33218, still fits 16
    // bits.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 3 == 0 ? 0 : static_cast<uint16_t>(0x8000 | (i * 977));
    PUREGFX* plain = sprite(7, 5);
    // sprite() fills with a single value, so the pattern is copied over it. The temporary sprite
    // lives until the end of this statement, long enough for the copy.
    std::memcpy(plain->pData, make16(7, 5, pixels)->pData, pixels.size() * 2);
    PureGfxPtr packed = make16(7, 5, pixels, PGA_FORMAT16BIT | PGA_FORMAT1555);
    pureGfx_compress(packed.get());
    engine->cachePureGfx(plain);
    engine->cachePureGfx(packed.get());
    engine->gfxCachesUnlock();
    // Both sprites fit the first of the two caches; the second was not changed and is not
    // uploaded.
    ASSERT_EQ(device->uploads.size(), 1u) << "one upload for the one changed cache";
    const UploadKeepingDevice::Upload& up = device->uploads[0];
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            const uint16_t want = pixels[static_cast<size_t>(y * 7 + x)];
            EXPECT_EQ(up.at16(cache(0).slotX(0) + 1 + x, cache(0).slotY(0) + 1 + y), want) << x << "," << y;
            EXPECT_EQ(up.at16(cache(0).slotX(1) + 1 + x, cache(0).slotY(1) + 1 + y), want) << x << "," << y;
        }
    }
    engine->gfxCachesUnlock();
    EXPECT_EQ(device->uploads.size(), 1u) << "an unchanged cache is not uploaded";
    packed.reset();
}

TEST_F(GfxCacheTest, PiecesRepeatTheirEdgesIntoTheBorder)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 16, 16);
    PUREGFX* piece = sprite(2, 2, 0, PGA_FORMAT16BIT | PGA_FORMAT1555 | PGA_PIECE);
    const uint16_t values[4] = {0x8001, 0x8002, 0x8003, 0x8004};
    for (int i = 0; i < 4; ++i)
        putLE16(piece->pData + i * 2, values[i]);
    engine->cachePureGfx(piece);
    engine->gfxCachesUnlock();
    const UploadKeepingDevice::Upload& up = device->uploads.back();
    // The 2 by 2 piece lies in the middle of its 4 by 4 slot and the border repeats the nearest
    // texel, corners included. A sample just outside the piece therefore finds the piece's own
    // colour.
    const uint16_t expected[4][4] = {{0x8001, 0x8001, 0x8002, 0x8002},
                                     {0x8001, 0x8001, 0x8002, 0x8002},
                                     {0x8003, 0x8003, 0x8004, 0x8004},
                                     {0x8003, 0x8003, 0x8004, 0x8004}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(up.at16(x, y), expected[y][x]) << x << "," << y;
}

// The assertion handler below captures nothing, so it needs storage outside the test to write to.
std::vector<std::string> s_assertions;

TEST_F(GfxCacheTest, MinTilesOnTheirGrid)
{
    engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 64, 64);
    engine->gfxCachesMinTileCreate(1, GFXCACHE_A4444, 64, 64);
    auto& mt = *engine->minTileCaches()[0];
    // Tiles are 32 by 32 and have no border, so a 64 by 64 texture holds 2 * 2 = 4.
    EXPECT_EQ(mt.capacity(), 4);
    std::vector<_MINTILE> tiles(6);
    for (size_t i = 0; i < tiles.size(); ++i)
        std::fill(std::begin(tiles[i].pixels), std::end(tiles[i].pixels), static_cast<uint16_t>(0x8000 + i));
    tiles[5].usFlags = MINTILE_4444 | MINTILE_1555;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(engine->cacheMinTile(&tiles[static_cast<size_t>(i)]));
    EXPECT_EQ(tiles[3].sCacheSlot, 3);
    // Slot 3 is the lower right quarter, from 32 / 64 to 64 / 64 in both directions.
    EXPECT_EQ(uvs(tiles[3].vcRef), (std::vector<float>{0.5f, 0.5f, 1.f, 1.f}));
    EXPECT_TRUE(engine->cacheMinTile(&tiles[5]));
    EXPECT_EQ(tiles[5].pCache, engine->minTileCaches()[1].get()) << "4444 wins over 1555";
    engine->gfxCachesUnlock();
    ASSERT_EQ(device->uploads.size(), 2u);
    // Texel (40, 40) lies in slot 3, and (31, 0) is the last of slot 0's top row, so the tiles
    // meet without a gap.
    EXPECT_EQ(device->uploads[0].at16(40, 40), 0x8003);
    EXPECT_EQ(device->uploads[0].at16(31, 0), 0x8000);
    EXPECT_TRUE(engine->gfxCachesMinTileUsageNotify(&tiles[0]));
    EXPECT_EQ(mt.usage(), kGfxCacheFreshUsage + 64);
    // A full grid whose tiles are all in use this frame keeps them: the new tile is not cached.
    for (int i = 0; i < 4; ++i)
        engine->cacheMinTile(&tiles[static_cast<size_t>(i)]);
    // Unlike the sprite caches, a full grid is not re-packed: with its tiles touched this frame
    // the call returns false and they keep their places.
    EXPECT_FALSE(engine->cacheMinTile(&tiles[4]));
    EXPECT_EQ(tiles[3].pCache, &mt);
    // In the next frame the untouched full grid is cleared for it.
    engine->gfxCachesUnlock();
    EXPECT_TRUE(engine->cacheMinTile(&tiles[4]));
    EXPECT_EQ(tiles[4].pCache, &mt);
    EXPECT_EQ(tiles[0].pCache, nullptr);
    EXPECT_EQ(mt.count(), 1);
    EXPECT_TRUE(engine->gfxCachesMinTileForget(&tiles[4]));
    EXPECT_EQ(tiles[4].pCacheTex, nullptr);

    s_assertions.clear();
    // The handler joins its three arguments with spaces, which gives the text compared below.
    setGfxAssertionHandler([](const char* function, const char* file, int32_t line) {
        s_assertions.push_back(std::string(function) + " " + file + " " + std::to_string(line));
    });
    // Tiles cannot be collapsed: the call reports an assertion through the handler and returns
    // false.
    EXPECT_FALSE(mt.collapse());
    setGfxAssertionHandler(nullptr);
    EXPECT_EQ(s_assertions, std::vector<std::string>{"CGfxCacheMinTile::collapse GfxCacheMinTile 284"});
    // This covers the A4444 cache as well, which still holds tiles[5]. The tiles are local to the
    // test and the caches are not, so the links must go before the test ends.
    engine->gfxCachesMinTileClear();
    EXPECT_EQ(tiles[5].pCache, nullptr);
}

TEST_F(GfxCacheTest, CollapseRepacksTheSpritesInUse)
{
    engine->gfxCachesCreate(1, GFXCACHE_NORMAL, 64, 64);
    PUREGFX* a = sprite(20, 20);
    PUREGFX* b = sprite(20, 20);
    engine->cachePureGfx(a);
    engine->cachePureGfx(b);
    engine->gfxCachesUnlock();
    // Touching b alone after the unlock makes it the one sprite in use, so the collapse drops a
    // and moves b from slot 1 to slot 0.
    engine->cachePureGfx(b);
    EXPECT_TRUE(cache(0).collapse());
    EXPECT_EQ(a->pCache, nullptr);
    EXPECT_EQ(b->sCacheSlot, 0);
    EXPECT_EQ(cache(0).count(), 1);
}

TEST_F(GfxCacheTest, PrimaryOnly)
{
    test::BoxRecorder boxes;
    // The fixture's engine exists already and is the primary one, so this second engine is
    // refused. Each of the two calls leaves one message, with the same text.
    CGfxEngine other(std::make_unique<zqgapi_bm_null>());
    other.gfxCachesClear();
    other.gfxCachesMinTileClear();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"gfxCachesClear(...): only primary object may call.",
                                                       "gfxCachesClear(...): only primary object may call."}));
}

// Rows top first of a captured RGB screen.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

TEST(GfxCacheGL, CacheTextureDrawnWholeShowsTheSpritesPixels)
{
    gapiSetReportSink([](const std::string&) {});
    // The headless device has to be chosen before the engine is initialised. The engine lives in
    // the block below, so it is gone before the report sink is restored.
    gapiUseHeadlessGL();
    {
        CGfxEngine engine;
        ASSERT_EQ(engine.init(nullptr, false, 64, 64, 0, 0, false, 32, 1), 0)
            << "no OpenGL 3.3 context (SDL offscreen driver, Mesa llvmpipe)";
        gapiPinGLDriver();
        engine.gfxCachesCreate(1, GFXCACHE_NORMAL, 32, 32);
        // In 1555 these are opaque red, green, blue and white. A full five-bit channel, 31, comes
        // back as 255 in the captured screen.
        const uint16_t colours[4] = {0xFC00, 0x83E0, 0x801F, 0xFFFF};
        PureGfxPtr s = make16(4, 4, {}, PGA_FORMAT16BIT | PGA_FORMAT1555);
        for (int i = 0; i < 16; ++i)
            putLE16(s->pData + i * 2, colours[(i / 4 + i % 4) % 4]);
        PureGfxPtr packed(pureGfx_copy(s.get(), nullptr, false));
        pureGfx_compress(packed.get());
        engine.cachePureGfx(s.get());
        engine.cachePureGfx(packed.get());
        // The upload has to happen before the recorded scene draws the texture.
        engine.gfxCachesUnlock();
        engine.beginPipe();
        engine.sceneBegin();
        engine.setViewport(0, 0, 64, 64, 0);
        engine.setBlendFx(7);
        engine.setColor(0xFFFFFFFF);
        // The 32 by 32 texture is drawn at its own size from the screen's corner, so a texel's
        // position is also its screen position and the slot coordinates can be used below.
        engine.drawRectTexture(&engine.pureGfxCaches()[0]->texture(), 0, 0, 32, 32);
        engine.sceneEnd();
        engine.endPipe();
        engine.executePipe();
        engine.clearPipe();
        std::vector<uint8_t> rgb(static_cast<size_t>(engine.api().screen_getMem()));
        // Three bytes for each of the 64 * 64 pixels, 12288 in all.
        ASSERT_EQ(engine.api().screen_capture(rgb.data()), 64 * 64 * 3);
        const Rgb expected[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int32_t slot = 0; slot < 2; ++slot) {
            // Slot 0 holds the plain sprite and slot 1 its compressed copy; both must show the
            // same picture. Adding 1 steps over the border.
            const int32_t x0 = engine.pureGfxCaches()[0]->slotX(slot) + 1, y0 = engine.pureGfxCaches()[0]->slotY(slot) + 1;
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x) {
                    // Row times 64 plus column, times three bytes: the first pixel of slot 0, at
                    // (1, 1), starts at byte (64 + 1) * 3 = 195.
                    const uint8_t* p = rgb.data() + ((y0 + y) * 64 + x0 + x) * 3;
                    EXPECT_EQ((Rgb{p[0], p[1], p[2]}), expected[(y + x) % 4]) << slot << ": " << x << "," << y;
                }
            }
        }
        // Both sprites are still linked to the cache, so they are released while the engine that
        // owns it is alive.
        s.reset();
        packed.reset();
    }
    gapiSetReportSink(nullptr);
}

}  // namespace
}  // namespace zq
