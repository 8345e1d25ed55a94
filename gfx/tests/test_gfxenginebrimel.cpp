// Tests of the game's graphics engine: the texture caches its start-up makes for the texture
// budget, and their release when the device is freed.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/gfxcache.h"
#include "gfx/gfxenginebrimel.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq {
namespace {

struct CacheCounts {
    int32_t normal = 0, alpha4444 = 0, alpha8888 = 0;
    int32_t tileNormal = 0, tile1555 = 0, tile4444 = 0;
    bool operator==(const CacheCounts&) const = default;
};

class GfxEngineBrimelTest : public ::testing::Test {
protected:
    void SetUp() override { gapiSetReportSink([](const std::string&) {}); }
    void TearDown() override
    {
        CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
        CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
        gapiSetReportSink(nullptr);
    }

    // An engine whose device reports the given texture memory, initialised.
    std::unique_ptr<CGfxEngineBrimel> startEngine(uint32_t gpuBytes)
    {
        auto device = std::make_unique<zqgapi_bm_null>();
        device->lGpuMemBytes = gpuBytes;
        auto engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        EXPECT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        return engine;
    }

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
    const Case cases[] = {
        // 256 MiB capped at 64 MiB, 0.8 of it: 136 min-tile textures, 273 sprite textures.
        {256 * kMb, 64, 0.8f, {237, 16, 20, 54, 54, 27}},
        // The device's memory below the cap.
        {32 * kMb, 64, 0.8f, {100, 16, 20, 26, 26, 13}},
        // A budget below the alpha caches leaves no normal sprite cache.
        {256 * kMb, 8, 0.8f, {0, 16, 20, 6, 6, 3}},
    };
    for (const Case& c : cases) {
        CGfxEngineBrimel::vidmemMax = c.vidmemMax;
        CGfxEngineBrimel::vidmemUsage = c.vidmemUsage;
        auto engine = startEngine(c.gpuBytes);
        EXPECT_EQ(count(*engine), c.expected) << c.gpuBytes / kMb << " MiB, cap " << c.vidmemMax;
    }
}

TEST_F(GfxEngineBrimelTest, InitAgainAndFreeLeaveNoStaleCaches)
{
    CGfxEngineBrimel::vidmemMax = 8;
    auto engine = startEngine(256 * 1024 * 1024);
    const size_t sprites = engine->pureGfxCaches().size();
    const size_t tiles = engine->minTileCaches().size();
    ASSERT_GT(sprites, 0u);
    ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
    EXPECT_EQ(engine->pureGfxCaches().size(), sprites);
    EXPECT_EQ(engine->minTileCaches().size(), tiles);
    engine->free();
    EXPECT_TRUE(engine->pureGfxCaches().empty());
    EXPECT_TRUE(engine->minTileCaches().empty());
}

}  // namespace
}  // namespace zq
