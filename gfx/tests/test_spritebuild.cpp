// Sprites built from pictures: frames cut from strips, alpha-table entries split off frames and
// 4444 sprites with and without a light picture.
#include "gfx/draw/spritebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx/packs/gfxlist.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/tests/spritetest.h"

namespace zq {
namespace {

using test::make16;
using test::pixels16;

// Builds a sprite with one byte per pixel. The copy takes its length from values, so values must
// hold exactly width x height entries.
PureGfxPtr make8(int32_t width, int32_t height, const std::vector<uint8_t>& values)
{
    PureGfxPtr sprite(pureGfx_new(1, width, height));
    std::copy(values.begin(), values.end(), sprite->pData);
    return sprite;
}

// Each channel must be 0 to 31, as nothing is masked and a larger value would spill into its
// neighbour. Bit 15 is set in every result: (31, 2, 0) gives 0xFC40.
uint16_t rgb1555(int r, int g, int b)
{
    return uint16_t(0x8000 | r << 10 | g << 5 | b);
}

class SpriteBuild : public ::testing::Test {
protected:
    // The tables hold raw pointers that the tests hand over with release(), so they are freed
    // here, also when a test stops early.
    void TearDown() override { tables->freeAll(); }
    std::unique_ptr<AnimTables> tables = std::make_unique<AnimTables>();
    test::BoxRecorder boxes;
};

TEST_F(SpriteBuild, StripsAreCutWithAndWithoutPositions)
{
    // A 6 x 2 picture of pixels 1 .. 12.
    std::vector<uint16_t> strip(12);
    for (size_t i = 0; i < strip.size(); ++i)
        strip[i] = uint16_t(i + 1);
    PureGfxPtr picture = make16(6, 2, strip);

    // Two frames go to entries 100 and 101, from row 0, 2 rows high, 2 columns wide, starting at
    // column 1. The picture's rows are 1 .. 6 and 7 .. 12, so the first frame takes columns 1 and
    // 2: 2, 3 and 8, 9.
    ASSERT_TRUE(cutSpriteStrip(*tables, picture.get(), 2, 100, 0, 2, 2, 1, nullptr));
    EXPECT_EQ(pixels16(tables->sprites[100]), (std::vector<uint16_t>{2, 3, 8, 9}));
    EXPECT_EQ(pixels16(tables->sprites[101]), (std::vector<uint16_t>{4, 5, 10, 11}));
    // 2 x 2 pixels of 2 bytes.
    EXPECT_EQ(tables->sprites[100]->lSize, 8);
    EXPECT_EQ(tables->sprites[100]->sBpp, 0) << "left for the caller";
    EXPECT_EQ(tables->sprites[100]->usFlags, 0);

    // Three frames need four positions: each frame runs from its own position up to, but not
    // including, the next, which gives widths of 1, 3 and 2.
    const int16_t positions[] = {0, 1, 4, 6};
    // Takes row 1 alone, the pixels 7 .. 12, and replaces the frames already stored in entries 100
    // and 101.
    ASSERT_TRUE(cutSpriteStrip(*tables, picture.get(), 3, 100, 1, 1, 0, 0, positions));
    EXPECT_EQ(pixels16(tables->sprites[100]), (std::vector<uint16_t>{7}));
    EXPECT_EQ(pixels16(tables->sprites[101]), (std::vector<uint16_t>{8, 9, 10}));
    EXPECT_EQ(pixels16(tables->sprites[102]), (std::vector<uint16_t>{11, 12}));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SpriteBuild, StripPositionsMustRiseAndStayInside)
{
    PureGfxPtr picture = make16(6, 2, std::vector<uint16_t>(12, 1));
    // The first frame, columns 0 to 2, would be fine by itself; the second would have width -1.
    const int16_t falling[] = {0, 3, 2};
    // The end position may equal the picture's width of 6, as in the test above, but not pass it.
    const int16_t beyond[] = {2, 4, 7};
    const int16_t before[] = {-1, 2, 4};
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 2, 10, 0, 2, 0, 0, falling));
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 2, 10, 0, 2, 0, 0, beyond));
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 2, 10, 0, 2, 0, 0, before));
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 4, 10, 0, 2, 2, 0, nullptr)) << "8 pixels of 6";
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 1, 10, 1, 2, 2, 0, nullptr)) << "rows 1 and 2 of 2";
    // The first frame would take the last table entry and the second would land behind it; the
    // picture itself is large enough.
    EXPECT_FALSE(cutSpriteStrip(*tables, picture.get(), 2, kAnimTableSize - 1, 0, 1, 1, 0, nullptr));
    // A refused strip leaves nothing behind, not even the frames that would have been valid.
    EXPECT_EQ(tables->sprites[10], nullptr);
    ASSERT_EQ(boxes.texts().size(), 6u);
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.rfind("cutSpriteStrip:", 0), 0u) << text;
}

TEST_F(SpriteBuild, AlphaSpriteKeepsClearsOrSplitsEachPixel)
{
    struct Case {
        std::vector<uint8_t> alpha;
        int32_t percent;
        float threshold;
        std::vector<uint16_t> frame, pairs;
    };
    // The frame's pixels 5, 0, 7, 9: m = 0 keeps, m = 255 clears, between splits off (pixel or 1, m).
    const Case cases[] = {
        {{255, 128, 0, 128}, 100, 0.0f, {5, 0, 0, 0}, {0, 0, 1, 127, 0, 0, 9, 127}},
        {{255, 255, 255, 255}, 50, 0.0f, {0, 0, 0, 0}, {5, 128, 1, 128, 7, 128, 9, 128}},
        {{255, 128, 1, 129}, 100, 128.9f, {5, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 9, 126}},
        {{200, 200, 200, 200}, 300, 0.0f, {5, 0, 7, 9}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Building changes the frame in place, so each case starts from fresh tables and a fresh
        // frame.
        tables->freeAll();
        tables->sprites[40] = make16(4, 1, {5, 0, 7, 9}).release();
        PureGfxPtr alpha = make8(4, 1, c.alpha);
        ASSERT_TRUE(buildAlphaSprite(*tables, alpha.get(), c.percent, c.threshold, 40));
        EXPECT_EQ(pixels16(tables->sprites[40]), c.frame) << c.percent << " " << c.threshold;
        ASSERT_NE(tables->alphas[40], nullptr);
        // Twice the frame's width, since each pixel has a pair; kept and cleared pixels hold 0, 0.
        EXPECT_EQ(tables->alphas[40]->sWidth, 8);
        EXPECT_EQ(pixels16(tables->alphas[40]), c.pairs) << c.percent << " " << c.threshold;
    }
    // A 16-bit alpha picture counts its largest channel times 8: red 31 gives 248, m = 7.
    tables->freeAll();
    tables->sprites[40] = make16(2, 1, {5, 6}).release();
    // The second pixel is 0x8000, not 0. Its top bit does not count as a channel, so it has alpha
    // 0 and is cleared.
    PureGfxPtr alpha16 = make16(2, 1, {rgb1555(31, 2, 0), rgb1555(0, 0, 0)});
    ASSERT_TRUE(buildAlphaSprite(*tables, alpha16.get(), 100, 0.0f, 40));
    EXPECT_EQ(pixels16(tables->alphas[40]), (std::vector<uint16_t>{5, 7, 0, 0}));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SpriteBuild, AlphaSpriteNeedsAFrameAndAPictureOfItsSize)
{
    tables->sprites[40] = make16(4, 1, {5, 0, 7, 9}).release();
    PureGfxPtr wrongSize = make8(3, 1, {1, 2, 3});
    // Has the frame's size of 4 x 1, so that only its three bytes per pixel can be the reason for
    // the refusal.
    PureGfxPtr wrongDepth(pureGfx_new(3, 4, 1));
    PureGfxPtr alpha = make8(4, 1, {0, 0, 0, 0});
    EXPECT_FALSE(buildAlphaSprite(*tables, wrongSize.get(), 100, 0.0f, 40));
    EXPECT_FALSE(buildAlphaSprite(*tables, wrongDepth.get(), 100, 0.0f, 40));
    EXPECT_FALSE(buildAlphaSprite(*tables, alpha.get(), 100, 0.0f, 41)) << "no frame";
    EXPECT_FALSE(buildAlphaSprite(*tables, alpha.get(), 100, 0.0f, -1));
    // This comes last because it changes the frame in place.
    pureGfx_compress(tables->sprites[40]);
    EXPECT_FALSE(buildAlphaSprite(*tables, alpha.get(), 100, 0.0f, 40)) << "compressed frame";
    // None of the refusals may leave an alpha entry, though each reports one message.
    EXPECT_EQ(tables->alphas[40], nullptr);
    ASSERT_EQ(boxes.texts().size(), 5u);
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.rfind("buildAlphaSprite:", 0), 0u) << text;
}

TEST_F(SpriteBuild, Alpha4444WithAndWithoutALightPicture)
{
    PureGfxPtr colour = make16(6, 1, {rgb1555(31, 16, 1), rgb1555(20, 10, 5), rgb1555(20, 10, 5),
                                      rgb1555(2, 1, 1), rgb1555(9, 9, 9), rgb1555(9, 9, 9)});
    PureGfxPtr alpha = make8(6, 1, {0xA7, 128, 128, 128, 0, 255});
    PureGfxPtr plain(buildAlpha4444(colour.get(), alpha.get(), nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->usFlags, PGA_FORMAT4444);
    // Without a light, alpha keeps its upper four bits, 0xA7 giving A, and each colour channel is
    // halved from five bits to four: (31, 16, 1) becomes F, 8, 0.
    EXPECT_EQ(pixels16(plain.get()), (std::vector<uint16_t>{0xAF80, 0x8A52, 0x8A52, 0x8100, 0x0444, 0xF444}));

    // The light: red 25 is the plain background; a darker red under a transparent pixel is shadow.
    PureGfxPtr light = make16(6, 1, {rgb1555(25, 0, 0), rgb1555(25, 0, 0), rgb1555(10, 0, 0),
                                     rgb1555(31, 0, 0), rgb1555(19, 0, 0), rgb1555(0, 0, 0)});
    // With a light, the three pixels of alpha 128 come out with alpha 12, 15 and 0: for partly
    // transparent pixels the light's red against the colour's red decides, not the alpha picture.
    PureGfxPtr lit(buildAlpha4444(colour.get(), alpha.get(), light.get()));
    ASSERT_NE(lit, nullptr);
    // 0xA7: v = 1 - (25 - 31) / 25 caps at 1; 128 under red 25 over 20: v = 0.8, alpha 12; over red
    // 10: capped; red 31 over 2: below 0, alpha 0; alpha 0 over red 19: black with (25 - 19) / (25 / 15)
    // = 3.6, alpha 3; alpha 255: the colour, alpha 15.
    EXPECT_EQ(pixels16(lit.get()), (std::vector<uint16_t>{0xFF80, 0xCA52, 0xFA52, 0x0100, 0x3000, 0xF444}));
    // Every light pixel has the background's red 25, so the shadow under the transparent pixel 4
    // is (25 - 25) / (25 / 15) = 0 and the whole pixel becomes 0.
    PureGfxPtr noShadow = make16(6, 1, std::vector<uint16_t>(6, rgb1555(25, 0, 0)));
    PureGfxPtr bright(buildAlpha4444(colour.get(), alpha.get(), noShadow.get()));
    EXPECT_EQ(pixels16(bright.get())[4], 0) << "no shadow where the background is plain";

    // Five pixels against the colour picture's six: refused both as alpha and as light, with one
    // message each.
    PureGfxPtr wrong = make8(5, 1, {0, 0, 0, 0, 0});
    EXPECT_EQ(buildAlpha4444(colour.get(), wrong.get(), nullptr), nullptr);
    EXPECT_EQ(buildAlpha4444(colour.get(), alpha.get(), wrong.get()), nullptr);
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[0].rfind("buildAlpha4444:", 0), 0u) << boxes.texts()[0];
}

TEST_F(SpriteBuild, BlankSpritesMaskStreamsAndPackEntries)
{
    PureGfxPtr blank(pureGfx_newBlank16(3, 2));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->sWidth, 3);
    EXPECT_EQ(blank->sHeight, 2);
    // 3 x 2 pixels of 2 bytes.
    EXPECT_EQ(blank->lSize, 12);
    EXPECT_EQ(blank->sBpp, 0);
    EXPECT_EQ(blank->usFlags, 0);
    EXPECT_EQ(pixels16(blank.get()), std::vector<uint16_t>(6, 0));
    EXPECT_EQ(pureGfx_newBlank16(-1, 2), nullptr);

    // Rows "0 A A A 0" and "A A A A A": run headers only, 2n transparent and 1 + 2n opaque.
    PureGfxPtr mask = make16(5, 2, {0, 7, 7, 7, 0, 1, 2, 3, 4, 5});
    pureGfx_compressMask(mask.get());
    EXPECT_TRUE(mask->usFlags & PGA_COMPRESSED);
    // Asserted, because the copy below reads 28 bytes and must not run past a shorter stream.
    ASSERT_EQ(mask->lSize, 4 * 7);
    std::vector<uint32_t> words(7);
    std::memcpy(words.data(), mask->pData, 28);
    // Each row opens with its length in bytes, itself included: 16 covers the words 16, 2, 7, 2
    // and 8 covers 8, 11. The three opaque pixels give 1 + 2 * 3 = 7 and the five give 11; a 0
    // closes the stream.
    EXPECT_EQ(words, (std::vector<uint32_t>{16, 2, 7, 2, 8, 11, 0}));
    // Compressed again: refused with a message naming the function.
    pureGfx_compressMask(mask.get());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].rfind("pureGfx_compressMask:", 0), 0u) << boxes.texts()[0];

    const std::vector<GfxPackDirEntry> directory = {{"TREE0001.TGA", 4}, {"HUT0002.TGA", 8}, {"HUT0002B", 12}};
    struct Case {
        const char* name;
        int32_t index;
    };
    // Names match without regard to case, with or without the pack( ) wrapper, and against the
    // entry's name without its extension. So "hut0002.tga" is not found, and "HUT0002" must give
    // entry 1 and not the longer HUT0002B. A mere beginning such as "TREE", an empty name and null
    // all give -1.
    const Case cases[] = {{"tree0001", 0}, {"HUT0002", 1}, {"pack(hut0002)", 1}, {"PACK(Hut0002b)", 2},
                          {"hut0002.tga", -1}, {"TREE", -1}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(findPackEntry(c.name, directory), c.index) << (c.name ? c.name : "null");
}

}  // namespace
}  // namespace zq
