// The loading screen's text in the standard message font on the OpenGL device under the software
// renderer, with the text index fixed, compared with its golden fingerprint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu/loadingscreen.h"
#include "app/menu/menuframe.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 120;
constexpr uint32_t kBackground = 0x203040;

class LoadingScreenGolden : public test::GLEngineTest {
protected:
    LoadingScreenGolden() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so without this check
        // the lines below would use an engine that may not exist.
        if (HasFatalFailure())
            return;
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        auto* glyphs = new CPureGfxList;
        ASSERT_TRUE(loadFontFile(fontFilePath(ZQ_BINARY_DIR "/data", kMessageFontName).c_str(), *glyphs, 2));
        resources.add(kMessageFontName, glyphs);
        fonts.bind(resources);
    }
    void TearDown() override
    {
        // The engine goes before the glyph lists are freed, so it never outlives the sprites it
        // drew from.
        engine.reset();
        resources.freeAll();
        GLEngineTest::TearDown();
    }

    // Records one frame in the pipe, executes it and returns the captured picture, three bytes per
    // pixel from the top row down.
    std::vector<uint8_t> draw(const char* text)
    {
        CGfxEngine& e = *engine;
        e.resetBlendFx();
        e.beginPipe();
        e.sceneBegin();
        e.setViewport(0, 0, kWidth, kHeight, 0);
        e.setBlendFx(110);
        e.setColor(0xFF000000 | kBackground);
        // The corners are the last column and row, 479 and 119; a bottom row left unpainted would
        // count as ink in lowestInkRow.
        e.drawRect(0, 0, kWidth - 1, kHeight - 1);
        DrawLoadingText(e, fonts.find(kMessageFontName), text);
        e.sceneEnd();
        e.endPipe();
        e.gfxCachesUnlock();
        e.executePipe();
        e.clearPipe();
        return capture();
    }
    // The lowest row that holds anything but the background.
    static int32_t lowestInkRow(const std::vector<uint8_t>& rgb)
    {
        for (int32_t y = kHeight - 1; y >= 0; --y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // Three bytes per pixel: x 2 in row 1 starts at (480 + 2) * 3 = 1446.
                const size_t i = (size_t(y) * kWidth + size_t(x)) * 3;
                if (((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]) != int32_t(kBackground))
                    return y;
            }
        // An empty picture gives -1, which no real row can be.
        return -1;
    }

    CResPtrListGfx resources;
    CStandardFonts fonts;
};

TEST_F(LoadingScreenGolden, TheTextSitsAtTheBottomLeftInTheMessageFont)
{
    const std::vector<uint8_t> rgb = draw(LoadingText(8));
    const int32_t lowest = lowestInkRow(rgb);
    ASSERT_GE(lowest, 0) << "nothing drawn";
    // The block ends 5 pixels above the bottom (the line's spacing row included).
    EXPECT_LE(lowest, kHeight - 1 - 5);
    // With a line height of h the lowest ink must lie in rows 115 - h to 114, that is, inside the
    // last line's own height.
    EXPECT_GE(lowest, kHeight - 5 - fonts.find(kMessageFontName)->getLineHeight());
    test::expectGolden("loadingscreen", rgb, kWidth, kHeight, "app/tests/golden");
}

TEST_F(LoadingScreenGolden, LinesStackUpwardsFromTheBottomAndNoFontDrawsNothing)
{
    const std::vector<uint8_t> one = draw("Loading...");
    const std::vector<uint8_t> two = draw("First line\nLoading...");
    EXPECT_EQ(lowestInkRow(one), lowestInkRow(two));  // the last line stays in place
    // Equal lowest rows alone would also fit a lost first line; the pictures must differ too.
    EXPECT_NE(one, two);
    CFont unbound;
    CGfxEngine& e = *engine;
    // The pipe is cleared without being executed, so these calls only have to return normally with
    // a font that was never bound, no font and no text.
    e.beginPipe();
    DrawLoadingText(e, &unbound, "x");
    DrawLoadingText(e, nullptr, "x");
    DrawLoadingText(e, fonts.find(kMessageFontName), nullptr);
    e.endPipe();
    e.clearPipe();
}

}  // namespace
}  // namespace zq
