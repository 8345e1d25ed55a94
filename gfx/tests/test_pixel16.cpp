// The 16-bit pixel utilities in the 1555 and 0565 layouts: per-channel arithmetic, the block
// comparison's tolerance, clipped blits, gap filling and line clipping.
#include "gfx/draw/pixel16.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gfx/tests/spritetest.h"

namespace zq {
namespace {

PixelLayout16 layoutOf(int32_t selector)
{
    PixelLayout16 layout;
    SetPixelLayout16(selector, layout);
    return layout;
}

// A pixel of 5-bit (red, blue) and 5- or 6-bit green levels in a layout.
uint16_t pixelOf(const PixelLayout16& l, int r, int g, int b)
{
    const int greenShift = l.selector == 1 ? 5 : l.greenShift;
    return uint16_t(r << l.redShift | g << greenShift | b);
}

TEST(Pixel16, ArithmeticPerChannelIn1555And0565)
{
    struct Case {
        int32_t selector;
        int a[3], b[3];
        int average[3], sum[3], difference[3];
    };
    // Green has six bits in 0565.
    const Case cases[] = {
        {2, {31, 31, 31}, {31, 31, 31}, {31, 31, 31}, {31, 31, 31}, {0, 0, 0}},
        {2, {20, 3, 1}, {15, 30, 2}, {17, 16, 1}, {31, 31, 3}, {5, 0, 0}},
        {2, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {2, {16, 16, 16}, {16, 16, 16}, {16, 16, 16}, {31, 31, 31}, {0, 0, 0}},
        {1, {31, 63, 31}, {1, 1, 1}, {16, 32, 16}, {31, 63, 31}, {30, 62, 30}},
        {1, {10, 40, 4}, {12, 30, 9}, {11, 35, 6}, {22, 63, 13}, {0, 10, 0}},
        {1, {0, 33, 0}, {0, 33, 0}, {0, 33, 0}, {0, 63, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PixelLayout16 l = layoutOf(c.selector);
        const uint16_t a = pixelOf(l, c.a[0], c.a[1], c.a[2]);
        const uint16_t b = pixelOf(l, c.b[0], c.b[1], c.b[2]);
        EXPECT_EQ(averagePixel16(a, b, l), pixelOf(l, c.average[0], c.average[1], c.average[2])) << c.selector;
        EXPECT_EQ(addPixel16Saturated(a, b, l), pixelOf(l, c.sum[0], c.sum[1], c.sum[2])) << c.selector;
        EXPECT_EQ(subPixel16Clamped(a, b, l), pixelOf(l, c.difference[0], c.difference[1], c.difference[2]))
            << c.selector;
    }
    // The 1555 alpha bit is no channel.
    EXPECT_EQ(averagePixel16(0x8000, 0x8000, layoutOf(2)), 0);
}

TEST(Pixel16, BlocksPassAtFiveStepsPerChannelAndFailAtSix)
{
    for (int32_t selector : {2, 1}) {
        const PixelLayout16 l = layoutOf(selector);
        setBlockCompareForLayout(l);
        const uint16_t units[3] = {l.redUnit, l.greenUnit, l.blueUnit};
        for (int channel = 0; channel < 3; ++channel) {
            for (int steps : {5, 6}) {
                std::vector<uint16_t> a(1024, pixelOf(l, 10, 20, 10));
                std::vector<uint16_t> b = a;
                b[517] = uint16_t(b[517] + steps * units[channel]);
                EXPECT_EQ(compareBlocks32x32(a.data(), b.data()), steps == 5 ? 1 : 0)
                    << selector << " " << channel << " " << steps;
                EXPECT_EQ(compareBlocks32x32(b.data(), a.data()), steps == 5 ? 1 : 0) << "either way round";
            }
        }
        std::vector<uint16_t> same(1024);
        std::iota(same.begin(), same.end(), uint16_t(0));
        EXPECT_EQ(compareBlocks32x32(same.data(), same.data()), 1);
    }
    // Without tolerances every difference fails; without masks nothing does.
    std::vector<uint16_t> a(1024, 0), b(1024, 0);
    b[1023] = 1;
    setBlockCompareMasks(0x7C00, 0x03E0, 0x001F);
    setBlockCompareTolerances(0, 0, 0);
    EXPECT_EQ(compareBlocks32x32(a.data(), b.data()), 0);
    setBlockCompareMasks(0, 0, 0);
    EXPECT_EQ(compareBlocks32x32(a.data(), b.data()), 1);
    setBlockCompareForLayout(layoutOf(2));
}

TEST(Pixel16, BlitsAreClippedAtEveryEdgeOfBothBuffers)
{
    // A 4 x 3 source of pixels 1 .. 12 onto a 5 x 4 destination of 0.
    std::vector<uint16_t> source(12);
    std::iota(source.begin(), source.end(), uint16_t(1));
    struct Case {
        int32_t x, y, sourceX, sourceY, width, height;
        std::vector<uint16_t> expected;  // the destination's 20 pixels
    };
    const Case cases[] = {
        // Whole source at (1, 1).
        {1, 1, 0, 0, 4, 3, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 9, 10, 11, 12}},
        // Off the destination's left and top edges.
        {-2, -1, 0, 0, 4, 3, {7, 8, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Off the destination's right and bottom edges.
        {3, 2, 0, 0, 4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 5, 6}},
        // Off the source's left and top edges: the part inside lands where it would.
        {0, 0, -1, -1, 3, 3, {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0}},
        // Off the source's right and bottom edges.
        {0, 0, 2, 1, 5, 5, {7, 8, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Wholly outside, or empty.
        {5, 0, 0, 0, 4, 3, std::vector<uint16_t>(20, 0)},
        {0, 0, 0, 3, 4, 3, std::vector<uint16_t>(20, 0)},
        {0, 0, 0, 0, 0, 3, std::vector<uint16_t>(20, 0)},
        {0, 0, 0, 0, 4, -1, std::vector<uint16_t>(20, 0)},
    };
    const ConstBuffer16 from{source.data(), 4, 3};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (auto blit : {&blitRect16, &blitRect16Pairs}) {
            std::vector<uint16_t> to(20, 0);
            blit({to.data(), 5, 4}, c.x, c.y, from, c.sourceX, c.sourceY, c.width, c.height);
            EXPECT_EQ(to, c.expected) << "case " << i;
        }
    }
    // The keyed blit leaves the destination where the source is 0.
    std::vector<uint16_t> keyed = {0, 5, 0, 6};
    std::vector<uint16_t> to = {9, 9, 9, 9};
    blitKeyed16({to.data(), 2, 2}, 0, 0, {keyed.data(), 2, 2}, 0, 0, 2, 2);
    EXPECT_EQ(to, (std::vector<uint16_t>{9, 5, 9, 6}));
}

TEST(Pixel16, SmallGapsEndedByAPixelAreFilledFromTheSource)
{
    // 4 x 3, rows joined: a leading run of 1, runs of 2 and 3 (across a row end), a last run of 2.
    const std::vector<uint16_t> pixels = {0, 7, 0, 0, 7, 0, 0, 0, 7, 7, 0, 0};
    std::vector<uint16_t> fill(12);
    std::iota(fill.begin(), fill.end(), uint16_t(100));
    struct Case {
        int32_t n;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {0, pixels},
        {1, {100, 7, 0, 0, 7, 0, 0, 0, 7, 7, 0, 0}},
        {2, {100, 7, 102, 103, 7, 0, 0, 0, 7, 7, 0, 0}},
        {3, {100, 7, 102, 103, 7, 105, 106, 107, 7, 7, 0, 0}},
        {12, {100, 7, 102, 103, 7, 105, 106, 107, 7, 7, 0, 0}},
    };
    PureGfxPtr source = test::make16(4, 3, fill);
    for (const Case& c : cases) {
        PureGfxPtr sprite = test::make16(4, 3, pixels);
        fillSmallGaps16(sprite.get(), source.get(), c.n);
        EXPECT_EQ(test::pixels16(sprite.get()), c.expected) << c.n;
    }
    test::BoxRecorder boxes;
    PureGfxPtr sprite = test::make16(4, 3, pixels);
    PureGfxPtr other = test::make16(3, 4, fill);
    fillSmallGaps16(sprite.get(), other.get(), 3);
    EXPECT_EQ(test::pixels16(sprite.get()), pixels);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].rfind("fillSmallGaps16:", 0), 0u) << boxes.texts()[0];
}

TEST(Pixel16, LinesAreClippedToTheMap)
{
    struct Case {
        int32_t x1, y1, x2, y2;
        int32_t answer;
        int32_t cx1, cy1, cx2, cy2;
    };
    // The map 100 x 50: inside is 1 .. 99 x 1 .. 49.
    const Case cases[] = {
        {10, 10, 90, 40, 1, 10, 10, 90, 40},
        {-10, -10, -5, 80, 0, -10, -10, -5, 80},   // wholly outside, left untouched
        {150, 10, 200, 20, 0, 150, 10, 200, 20},
        {50, 25, 150, 25, 1, 50, 25, 99, 25},      // along a row: the zero height counts as 1
        {50, 25, 50, -75, 1, 50, 25, 50, 1},
        {-50, 10, 50, 10, 1, 1, 10, 50, 10},       // the first end moves
        {10, 10, 110, 60, 1, 10, 10, 88, 49},      // past the right, then the bottom border
    };
    for (const Case& c : cases) {
        int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(clipLineToMap(x1, y1, x2, y2, 100, 50), c.answer) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.cx1, c.cy1, c.cx2, c.cy2}))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(Pixel16, AddedSpritesSaturateAndBlocksAveragePerChannel)
{
    for (int32_t selector : {2, 1}) {
        const PixelLayout16 l = layoutOf(selector);
        const int gMax = selector == 1 ? 63 : 31;
        // addSprite16: 0 in the source leaves the destination; the rest adds, clamped per field.
        const std::vector<uint16_t> source = {0, pixelOf(l, 20, 1, 1), pixelOf(l, 1, 1, 31), pixelOf(l, 2, 2, 2)};
        std::vector<uint16_t> to(4, pixelOf(l, 20, gMax, 1));
        addSprite16({to.data(), 2, 2}, 0, 0, {source.data(), 2, 2}, 0, 0, 2, 2, l);
        EXPECT_EQ(to, (std::vector<uint16_t>{pixelOf(l, 20, gMax, 1), pixelOf(l, 31, gMax, 2), pixelOf(l, 21, gMax, 31),
                                             pixelOf(l, 22, gMax, 3)}))
            << selector;
        // Clipped at the destination's left edge: only the source's right column lands, at x 0.
        std::vector<uint16_t> clipped(4, 0);
        addSprite16({clipped.data(), 2, 2}, -1, 0, {source.data(), 2, 2}, 0, 0, 2, 2, l);
        EXPECT_EQ(clipped, (std::vector<uint16_t>{source[1], 0, source[3], 0})) << selector;

        // blockAverage16 over a 3 x 3 buffer: levels rounded down per channel.
        const std::vector<uint16_t> block = {pixelOf(l, 1, 2, 3), pixelOf(l, 4, 5, 6), pixelOf(l, 31, 0, 0),
                                             pixelOf(l, 7, 8, 9), pixelOf(l, 10, 11, 13), pixelOf(l, 0, gMax, 0),
                                             pixelOf(l, 0, 0, 31), pixelOf(l, 0, 0, 0), pixelOf(l, 31, gMax, 31)};
        const ConstBuffer16 buffer{block.data(), 3, 3};
        struct Case {
            int32_t x, y, size;
            uint16_t expected;
        };
        const Case cases[] = {
            {0, 0, 2, pixelOf(l, 5, 6, 7)},            // (1+4+7+10)/4, (2+5+8+11)/4, (3+6+9+13)/4
            {2, 2, 1, pixelOf(l, 31, gMax, 31)},       // one pixel
            {2, 2, 2, pixelOf(l, 31, gMax, 31)},       // clipped to the one pixel inside
            {-1, -1, 2, pixelOf(l, 1, 2, 3)},          // clipped at the top left
            {3, 0, 2, 0},                              // wholly outside
            {0, 0, 0, 0},                              // empty
        };
        for (const Case& c : cases)
            EXPECT_EQ(blockAverage16(buffer, c.x, c.y, c.size, l), c.expected)
                << selector << " " << c.x << "," << c.y << " " << c.size;
    }
}

}  // namespace
}  // namespace zq
