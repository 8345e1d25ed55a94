// The built-in pixel font: glyphs cropped to their ink at integer scales.
#include <gtest/gtest.h>

#include "tools/pixelfont.h"

namespace zq {
namespace {

TEST(PixelFont, GlyphsAreCroppedScaledAndBoldWidens)
{
    const PureGfxPtr h = makePixelGlyph('H', 1, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sWidth, 5);
    EXPECT_EQ(h->sHeight, 7);
    EXPECT_EQ(h->sOffX, 1);
    EXPECT_EQ(h->sOffY, 0);
    const PureGfxPtr i3 = makePixelGlyph('i', 3, false);
    EXPECT_EQ(i3->sWidth, 9);
    EXPECT_EQ(i3->sOffX, 3);
    const PureGfxPtr p = makePixelGlyph('p', 2, false);
    EXPECT_EQ(p->sOffY, 4);
    EXPECT_EQ(p->sHeight, 12);  // rows 2 to 7: the descender reaches the last row
    const PureGfxPtr bold = makePixelGlyph('H', 2, true);
    EXPECT_EQ(bold->sWidth, 12);
    // Ink is white and opaque, the rest transparent.
    const auto* pixels = reinterpret_cast<const uint16_t*>(h->pData);
    EXPECT_EQ(pixels[0], 0x7FFF);
    EXPECT_EQ(pixels[1], 0);
}

TEST(PixelFont, CodesWithoutGlyphsGiveNone)
{
    EXPECT_EQ(makePixelGlyph(' ', 1, false), nullptr);
    EXPECT_EQ(makePixelGlyph(0x01, 1, false), nullptr);
    EXPECT_EQ(makePixelGlyph('A', 0, false), nullptr);
    const auto codes = pixelFontCodes();
    EXPECT_EQ(codes.size(), 94u + 8u);
}

}  // namespace
}  // namespace zq
