// The min-tile attribute icons of a small grid drawn on the OpenGL device under the software
// renderer, compared exactly with their golden fingerprint.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "hud/mintileattribicons.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

// Icon i: a 6 x 6 square of its own colour at a place of its own in the 16 x 16 cell, the rest
// transparent, so that icons drawn on one cell stay apart.
PUREGFX* icon(int32_t i)
{
    PUREGFX* s = pureGfx_new(2, 16, 16);
    auto* pixels = reinterpret_cast<uint16_t*>(s->pData);
    for (int32_t p = 0; p < 16 * 16; ++p)
        pixels[p] = 0;
    const int32_t left = 1 + (i % 3) * 5;
    const int32_t top = 1 + (i / 3 % 3) * 5;
    const uint16_t colour = uint16_t(0x8000 | ((31 - i) << 10) | (((i * 7) & 31) << 5) | ((8 + i) & 31));
    for (int32_t y = top; y < top + 5; ++y)
        for (int32_t x = left; x < left + 5; ++x)
            pixels[y * 16 + x] = colour;
    pureGfx_compress(s);
    return s;
}

class MinTileAttribGolden : public test::GLEngineTest {
protected:
    MinTileAttribGolden() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        MinTileAttribIconsReset();
        auto* list = new CPureGfxList;
        for (int32_t i = 0; i < 27; ++i)
            list->setAt(size_t(i), icon(i));
        ASSERT_TRUE(g_resGfx.add("GUI_Leic", list));
    }
    void TearDown() override
    {
        engine.reset();
        g_resGfx.freeAll();
        MinTileAttribIconsReset();
        GLEngineTest::TearDown();
    }
};

TEST_F(MinTileAttribGolden, ASmallGridMatchesItsGoldenImage)
{
    // Four columns, two rows: blocked cells, a red and a white damage mark, the height codes and
    // an empty cell.
    const std::vector<uint32_t> grid = {
        0x80000000u, 0x00004000u, 0x00404000u, 0x01800000u,  //
        0x00080000u | 0x00040000u, 0, 0x0181C000u, 0x20100000u,
    };
    engine->resetBlendFx();
    engine->beginPipe();
    engine->sceneBegin();
    engine->setViewport(0, 0, kWidth, kHeight, 0);
    engine->setBlendFx(110);
    engine->setColor(0xFF203040);
    engine->drawRect(0, 0, kWidth - 1, kHeight - 1);
    DrawMinTileAttribIcons(*engine, grid.data(), 4, 2, 8, 8, 1.0f);
    engine->sceneEnd();
    engine->endPipe();
    engine->gfxCachesUnlock();
    engine->executePipe();
    engine->clearPipe();
    const std::vector<uint8_t> rgb = capture();
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    };
    EXPECT_EQ(at(2, 2), 0x203040) << "background";
    EXPECT_EQ(at(8 + 16 + 8, 8 + 16 + 8), 0x203040) << "an empty cell shows the ground";
    test::expectGolden("attribicons", rgb, kWidth, kHeight, "hud/tests/golden");
}

}  // namespace
}  // namespace zq
