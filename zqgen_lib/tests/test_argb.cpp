/*
 * Checks the arithmetic on packed ARGB colours, the 4x4 dither patterns and the conversion between
 * RGB and HSL against values worked out by hand. Blending leaves its unpacked colours in shared
 * slots that blendSlot() reads, so a slot check belongs right after the call that filled the slot.
 */
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/colour/colortools.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

TEST(Argb, ScaleCutsAt255)
{
    // Alpha scales like the other channels: 0x80 * 2 = 256 is cut to 255, while 0x40 becomes 0x80.
    // Fractions are dropped, so below 255 * 0.5 = 127.5 gives 0x7f.
    EXPECT_EQ(scaleARGB(0x80ff8040u, 2.0f), 0xffffff80u);
    EXPECT_EQ(scaleARGB(0x80ff8040u, 0.5f), 0x407f4020u);
    EXPECT_EQ(scaleARGB(0x12345678u, 0.0f), 0u);
}

TEST(Argb, Blend)
{
    EXPECT_EQ(blendARGB(0xff000000u, 0xffffffffu, 0.5f), 0xff7f7f7fu);
    EXPECT_EQ(blendARGB(0x11223344u, 0x55667788u, 0.0f), 0x11223344u);
    EXPECT_EQ(blendARGB(0x11223344u, 0x55667788u, 1.0f), 0x55667788u);
    // The working slots hold the two colours afterwards.
    EXPECT_EQ(blendSlot(1)[0], float(0x66));
    // Far outside 0 .. 1 the channels stay within a byte.
    EXPECT_EQ(blendARGB(0x00000000u, 0xffffffffu, 3.0f), 0xffffffffu);
    EXPECT_EQ(blendARGB(0x00000000u, 0xffffffffu, -1.0f), 0u);

    // Weights of 1 and 1 select the fourth corner; weights below 0 end at the first.
    EXPECT_EQ(blendARGBBilinear(0xff000000u, 0xff0000ffu, 0xffff0000u, 0xffff00ffu, 1.0f, 1.0f), 0xffff00ffu);
    EXPECT_EQ(blendARGBBilinear(0xff000000u, 0xff0000ffu, 0xffff0000u, 0xffff00ffu, -4.0f, -1.0f), 0xff000000u);

    setBlendColor(0, 0x01020304u);
    EXPECT_EQ(blendSlot(0)[0], 2.0f);
    EXPECT_EQ(blendSlot(0)[3], 1.0f);
}

TEST(Argb, DitherPatternsHaveNCellsSet)
{
    // Pattern 0 is empty and pattern 16 is full, hence 17 patterns for 16 cells.
    for (int n = 0; n <= 16; ++n) {
        int set = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                set += ditherCell(n, x, y);
        EXPECT_EQ(set, n);
    }
    EXPECT_TRUE(ditherCell(10, 2, 0));   // 1110 ...
    EXPECT_TRUE(ditherCell(10, 3, 2));   // ... 1011 ...
    EXPECT_FALSE(ditherCell(10, 1, 6));  // rows wrap: row 2 is 1011
    EXPECT_TRUE(ditherCell(6, 7, 3));    // columns wrap: row 3 of pattern 6 is 0001
}

TEST(Argb, DitherLevel)
{
    // The value 8 lies between the 4-bit levels 0 and 1, so neighbouring cells round it
    // differently.
    EXPECT_EQ(ditherLevel(8, 4, 8, 0, 0), 1);
    EXPECT_EQ(ditherLevel(8, 4, 8, 1, 0), 0);
    EXPECT_EQ(ditherLevel(8, 4, 0, 0, 0), 0);
    EXPECT_EQ(ditherLevel(8, 4, -20, 0, 0), 0);
    EXPECT_EQ(ditherLevel(8, 4, 255, 3, 3), 15);  // limited to 2^4 - 1
    // c = 256 / 255: 77 / c = 76.7 selects pattern 11, whose row 1 is 0101.
    EXPECT_EQ(ditherLevel(8, 8, 77, 2, 1), 76);
    EXPECT_EQ(ditherLevel(8, 8, 77, 1, 1), 77);
}

TEST(ColorTools, HslRoundTrips)
{
    float h, s, l;
    CColorTools::rgbToHsl(1, 0, 0, h, s, l);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    float r, g, b;
    CColorTools::hslToRgb(0, 1, 0.5f, r, g, b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_NEAR(g, 0.0f, 1e-6);
    EXPECT_NEAR(b, 0.0f, 1e-6);

    CColorTools::rgbToHsl(0.5f, 0.5f, 0.5f, h, s, l);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);

    // These reach the different branches of the hue: green, blue and red as the largest channel.
    // The fifth has red largest and blue above green, which puts its hue at 0.875, near the upper
    // end. White has no saturation to divide out.
    const float colours[][3] = {{0, 1, 0},       {0, 0, 1},     {0.2f, 0.4f, 0.9f},
                                {0.9f, 0.8f, 0.1f}, {0.3f, 0.1f, 0.25f}, {1, 1, 1}};
    for (const auto& c : colours) {
        CCT::rgbToHsl(c[0], c[1], c[2], h, s, l);
        EXPECT_GE(h, 0.0f);
        EXPECT_LE(h, 1.0f);
        CCT::hslToRgb(h, s, l, r, g, b);
        EXPECT_NEAR(r, c[0], 1e-5);
        EXPECT_NEAR(g, c[1], 1e-5);
        EXPECT_NEAR(b, c[2], 1e-5);
    }
    CColorTools::rgbToHsl(0, 1, 0, h, s, l);
    // Hue runs from 0 to 1, not in degrees, so green sits at one third.
    EXPECT_NEAR(h, 1.0f / 3.0f, 1e-6);
    CColorTools::rgbToHsl(0, 0, 1, h, s, l);
    EXPECT_NEAR(h, 2.0f / 3.0f, 1e-6);
}

}  // namespace
