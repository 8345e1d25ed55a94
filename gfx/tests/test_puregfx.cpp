// Tests of sprite records: the compressed stream, conversions, derived sprites and wrong formats.
#include <gtest/gtest.h>

#include <functional>

#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxstream.h"
#include "gfx/tests/spritetest.h"

namespace zq {
namespace {

using test::make16;
using test::pixels16;
using test::words;

// The pixels of a compressed sprite, decoded through the run walker.
std::vector<uint16_t> decodeStream(const PUREGFX* sprite)
{
    // Starts out all zero, so a pixel that no reported run covers reads back as 0, the transparent
    // value. That lets the result be compared directly with the pixels the sprite was built from.
    std::vector<uint16_t> out(static_cast<size_t>(sprite->sWidth * sprite->sHeight), 0);
    // x is the run's first column within its row and pixels points at the run's packed
    // little-endian values. For the row {0, 7, 8, 9} a run with x 1 and count 3 fills out[1] to
    // out[3].
    pureGfxStream_forEachRun(sprite, [&](int32_t row, int32_t x, int32_t count, const uint8_t* pixels) {
        for (int32_t i = 0; i < count; ++i)
            out[static_cast<size_t>(row * sprite->sWidth + x + i)] = getLE16(pixels + i * 2);
    });
    return out;
}

// A sprite of one row and the exact 32-bit words its stream must hold, the closing word included.
struct StreamCase {
    const char* name;
    int32_t width;
    std::vector<uint16_t> row;
    std::vector<uint32_t> words;
};

TEST(PureGfxStream, RowsEncodeAsDocumented)
{
    // Each row starts with its length in bytes, the length word included. A run header is the
    // pixel count times two, with bit 0 set for opaque runs, whose pixels follow two to a word,
    // low half first, an odd last one padded with zero. A zero word closes the stream. So {1, 2,
    // 3, 0} gives 20 (five words), 7 for three opaque pixels, 0x00020001, 3, and 2 for one
    // transparent pixel, then 0.
    const std::vector<StreamCase> cases = {
        {"transparent row", 4, {0, 0, 0, 0}, {8, 8, 0}},
        {"single opaque then transparent", 2, {0x1234, 0}, {16, 3, 0x1234, 2, 0}},
        {"pair then single", 4, {1, 2, 3, 0}, {20, 7, 0x00020001, 3, 2, 0}},
        {"opaque to the end", 2, {5, 6}, {12, 5, 0x00060005, 0}},
        {"transparent then odd run at the end", 4, {0, 7, 8, 9}, {20, 2, 7, 0x00080007, 9, 0}},
    };
    for (const StreamCase& c : cases) {
        PureGfxPtr sprite = make16(c.width, 1, c.row);
        pureGfx_compress(sprite.get());
        EXPECT_EQ(words(sprite.get()), c.words) << c.name;
        // The size covers the closing word, which no row length counts: the transparent row says 8
        // in its length word, but its stream takes 12 bytes.
        EXPECT_EQ(sprite->lSize, static_cast<int32_t>(c.words.size() * 4)) << c.name;
        // Compressing adds 0x0100 to the flags 0x0041 of a plain 0555 sprite; the depth and format
        // bits stay.
        EXPECT_EQ(sprite->usFlags, 0x0141) << c.name;
        EXPECT_TRUE(pureGfxStream_isValid(sprite->pData, sprite->lSize, c.width, 1)) << c.name;
        EXPECT_EQ(decodeStream(sprite.get()), c.row) << c.name;
    }
}

// Alternating pixels cost the most: an opaque pixel takes a header and a padded word, eight bytes,
// and a transparent one a four-byte header. An odd width that starts and ends opaque has one more
// of the dear kind. Here a row of 33 pixels takes 204 bytes, while six bytes a pixel would allow
// just 198, so a buffer sized that way would be too small.
TEST(PureGfxStream, OddWidthAlternatingSpriteNeedsMoreThanSixBytesAPixel)
{
    constexpr int32_t kWidth = 33, kHeight = 64;
    std::vector<uint16_t> pixels(kWidth * kHeight);
    // The column, not the index, decides, so each row restarts on an opaque pixel. Alternating on
    // the index would shift every second row, which would then have 16 opaque and 17 transparent
    // runs and need 200 bytes instead of 204.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % kWidth) % 2 == 0 ? 0x7FFF : 0;
    PureGfxPtr sprite = make16(kWidth, kHeight, pixels);
    pureGfx_compress(sprite.get());
    // Per row: the length word, 17 opaque runs of two words, 16 transparent headers.
    EXPECT_EQ(sprite->lSize, (12 * 16 + 12) * kHeight + 4);
    EXPECT_TRUE(pureGfxStream_isValid(sprite->pData, sprite->lSize, kWidth, kHeight));
    EXPECT_EQ(decodeStream(sprite.get()), pixels);
}

TEST(PureGfxStream, ValidationRefusesBrokenStreams)
{
    // The stream is 20, 7, 0x00020001, 3, 2 for the first row, 20, 4, 3, 4, 2 for the second and a
    // closing 0: eleven words, 44 bytes. The broken variants below each change one thing about it.
    PureGfxPtr sprite = make16(4, 2, {1, 2, 3, 0, 0, 0, 4, 0});
    pureGfx_compress(sprite.get());
    const std::vector<uint32_t> good = words(sprite.get());
    // Takes the words by value and lays them out as little-endian bytes. cut lowers the size that
    // is passed but leaves the bytes in place, so a check that relied on finding the closing zero
    // in memory, not on the size, would wrongly accept the stream.
    auto isValid = [](std::vector<uint32_t> w, int32_t width, int32_t height, int32_t cut = 0) {
        std::vector<uint8_t> bytes(w.size() * 4);
        for (size_t i = 0; i < w.size(); ++i)
            putLE32(bytes.data() + i * 4, w[i]);
        return pureGfxStream_isValid(bytes.data(), static_cast<int32_t>(bytes.size()) - cut, width, height);
    };
    EXPECT_TRUE(isValid(good, 4, 2));
    EXPECT_FALSE(isValid(good, 5, 2)) << "runs do not sum to the width";
    // With height 3 the closing zero stands where the third row's length is expected.
    EXPECT_FALSE(isValid(good, 4, 3)) << "a row record missing";
    // The size becomes 40, which ends exactly after the second row, so the closing word no longer
    // belongs to the stream.
    EXPECT_FALSE(isValid(good, 4, 2, 4)) << "closing word outside the size";
    std::vector<uint32_t> longRow = good;
    // The first row now claims 24 bytes while its runs still end after 20.
    longRow[0] += 4;
    EXPECT_FALSE(isValid(longRow, 4, 2)) << "row length does not match its runs";
    std::vector<uint32_t> hugeRun = good;
    // Bit 0 is set, so this is an opaque run of 0x7FFFFFFF pixels. Twice that does not fit in an
    // int32_t, so a byte count worked out before the pixel count is bounded would overflow.
    hugeRun[1] = 0xFFFFFFFF;
    EXPECT_FALSE(isValid(hugeRun, 4, 2));
}

TEST(PureGfx, CompressRefusesWrongFormatsAndLeavesTheSprite)
{
    // Collects the texts the refused calls report; it is created first so that both refusals below
    // land in it, in call order.
    test::BoxRecorder boxes;
    // Three bytes a pixel and 2 by 2 pixels: the 12 bytes checked below show that the refused call
    // has not replaced the data.
    PureGfxPtr wide(pureGfx_new(3, 2, 2));
    pureGfx_compress(wide.get());
    EXPECT_EQ(wide->usFlags, PGA_FORMAT24BIT);
    EXPECT_EQ(wide->lSize, 12);
    PureGfxPtr packed = make16(2, 1, {1, 0});
    pureGfx_compress(packed.get());
    // The second call must stop at the compressed flag. Otherwise it would read length words and
    // run headers as pixels and pack them again.
    const std::vector<uint32_t> before = words(packed.get());
    pureGfx_compress(packed.get());
    EXPECT_EQ(words(packed.get()), before);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"pureGfx_compress: wrong format, expected 2 byte sized...",
                                                       "pureGfx_compress: wrong format, expected uncompressed..."}));
}

// A conversion of a single pixel, with the pixel and the flags before and after it.
struct ConversionCase {
    const char* name;
    std::function<void(PUREGFX*)> convert;
    uint16_t flagsIn;
    uint16_t in;
    uint16_t out;
    uint16_t flagsOut;
};

TEST(PureGfx, ConversionsMapPixelsAndFlags)
{
    // Going from five to six bits doubles the channel: red 31 becomes 62, so 0x7FFF turns into
    // 0xFBFF in 655, and green does the same in 565 to give 0xFFDF. Flags outside the format bits,
    // such as 0x8000, pass through. To 4444, a set alpha bit becomes alpha 15, and a non-zero
    // pixel without it gets alpha 6 (0x0001 to 0x6000). The check of 4444 lifts a black pixel that
    // has alpha to colour 1, so 0x3000 becomes 0x3001, while 0 stays 0.
    const std::vector<ConversionCase> cases = {
        {"555to655", pureGfx_convert555to655, 0x0041, 0x7FFF, 0xFBFF, 0x0044},
        {"555to655 keeps state bits", pureGfx_convert555to655, 0x8041, 0x0001, 0x0001, 0x8044},
        {"555to565", pureGfx_convert555to565, 0x0041, 0x7FFF, 0xFFDF, 0x0042},
        {"555to1555", pureGfx_convert555to1555, 0x0041, 0x0421, 0x8421, 0x0048},
        {"555to1555 transparent", pureGfx_convert555to1555, 0x0041, 0, 0, 0x0048},
        {"565to555", pureGfx_convert565to555, 0x0042, 0xFFDF, 0x7FFF, 0x0041},
        {"655to555", pureGfx_convert655to555, 0x0044, 0xFBFF, 0x7FFF, 0x0041},
        {"555Pixels", [](PUREGFX* s) { pureGfx_convert555Pixels(s, 0x03E0, 0); }, 0x0041, 0x03E0, 0, 0x0041},
        {"1555to4444 black opaque", pureGfx_convert1555to4444, 0x0048, 0x8000, 0xF000, 0x0050},
        {"1555to4444 one", pureGfx_convert1555to4444, 0x0048, 0x0001, 0x6000, 0x0050},
        {"1555to4444 transparent", pureGfx_convert1555to4444, 0x0048, 0, 0, 0x0050},
        {"check4444", pureGfx_check4444, 0x0050, 0x3000, 0x3001, 0x0050},
        {"check4444 transparent", pureGfx_check4444, 0x0050, 0, 0, 0x0050},
    };
    for (const ConversionCase& c : cases) {
        PureGfxPtr sprite = make16(1, 1, {c.in}, c.flagsIn);
        c.convert(sprite.get());
        EXPECT_EQ(pixels16(sprite.get())[0], c.out) << c.name;
        EXPECT_EQ(sprite->usFlags, c.flagsOut) << c.name;
    }
}

TEST(PureGfx, CompressedConversionsTouchOnlyOpaqueValues)
{
    // Compresses to 28, 3, 0x7FFF, 2, 3, 0x0421, 2, 0: two opaque runs of one pixel, each followed
    // by a transparent one.
    PureGfxPtr sprite = make16(4, 1, {0x7FFF, 0, 0x0421, 0});
    pureGfx_compress(sprite.get());
    // On a compressed sprite the conversion has to go run by run. Setting bit 15 in every non-zero
    // half word would also hit the lengths and headers, turning the 28 into 0x801C and making the
    // stream unreadable.
    pureGfx_convert555to1555(sprite.get());
    // The pad value of the odd runs gets bit 15 too; row lengths and headers stay.
    EXPECT_EQ(words(sprite.get()), (std::vector<uint32_t>{28, 3, 0x8000FFFF, 2, 3, 0x80008421, 2, 0}));
    // The format changes from 0x0041 to 0x0048 while the compressed bit 0x0100 survives.
    EXPECT_EQ(sprite->usFlags, 0x0148);
}

TEST(PureGfx, ConvertTo16FromEachDepth)
{
    PureGfxPtr grey(pureGfx_new(1, 1, 1));
    // The top five bits of the grey value go into each channel: 0x80 >> 3 is 16, and 16 in all
    // three places gives 0x4210.
    grey->pData[0] = 0x80;
    pureGfx_convertTo16(grey.get(), false);
    EXPECT_EQ(pixels16(grey.get())[0], 0x4210);
    EXPECT_EQ(grey->usFlags, 0x0041);

    PureGfxPtr rgb(pureGfx_new(3, 1, 1));
    // The bytes are red, green, blue: 0xFF, 0x80 and 0x08 shift down to 31, 16 and 1, which pack
    // to 0x7E01. Three different values make a swapped channel order show.
    rgb->pData[0] = 0xFF, rgb->pData[1] = 0x80, rgb->pData[2] = 0x08;
    pureGfx_convertTo16(rgb.get(), false);
    EXPECT_EQ(pixels16(rgb.get())[0], 0x7E01);
    EXPECT_EQ(rgb->sBpp, 2);

    PureGfxPtr bgra(pureGfx_new(4, 1, 1));
    bgra->usFlags = PGA_FORMAT32BIT;
    // The bytes are blue, green, red, alpha. This depth goes to 4444, not 0555: the high nibble of
    // each byte is kept, giving alpha F, red 3, green 2, blue 1.
    const uint8_t px[4] = {0x10, 0x20, 0x30, 0xF0};
    std::memcpy(bgra->pData, px, 4);
    pureGfx_convertTo16(bgra.get(), false);
    EXPECT_EQ(pixels16(bgra.get())[0], 0xF321);
    EXPECT_EQ(bgra->usFlags, 0x0050);
}

TEST(PureGfx, EightBitAnd888Expansions)
{
    PureGfxPtr sprite = make16(3, 1, {0, 0x0001, 0x0421});
    uint8_t rgb[9] = {};
    // Returns the number of bytes written, three for each pixel. It runs before the 8-bit
    // conversion, which changes the sprite itself to one byte a pixel.
    EXPECT_EQ(pureGfx_expand555to888(sprite.get(), rgb), 9);
    // Bytes 3 to 5 belong to the second pixel, 0x0001. Its blue 1 is shifted up to 8 and lands in
    // the last byte, so the output order is red, green, blue.
    EXPECT_EQ(rgb[3], 0x00);
    EXPECT_EQ(rgb[5], 0x08);
    pureGfx_convert555to8(sprite.get());
    EXPECT_EQ(sprite->sBpp, 1);
    EXPECT_EQ(sprite->usFlags, PGA_FORMAT8BIT);
    EXPECT_EQ(sprite->pData[0], 0);
    // Both very dark colours come out as 15 and not as their own low brightness, which keeps them
    // distinct from the transparent 0.
    EXPECT_EQ(sprite->pData[1], 15);
    EXPECT_EQ(sprite->pData[2], 0x0F);
}

// A conversion that meets a wrong format reports one text and returns with the pixel and the flags
// as they were.
TEST(PureGfx, WrongFormatsReportTheirTextAndLeaveTheSprite)
{
    struct Case {
        std::function<void(PUREGFX*)> convert;
        uint16_t flags;
        const char* text;
    };
    // Flags such as 0x0142, 0x0144 and 0x0150 pair the format the function wants with the
    // compressed bit, so the compression check alone can refuse them. The cases without 0x0100
    // fail on the format.
    const std::vector<Case> cases = {
        {pureGfx_convert555to655, 0x0042, "pureGfx_convert555to655: wrong format, expected PGA_FORMAT0555"},
        {pureGfx_convert555to565, 0x0042, "pureGfx_convert555to565: wrong format, expected PGA_FORMAT0555"},
        {pureGfx_convert555to1555, 0x0050, "pureGfx_convert555to1555: wrong format, expected PGA_FORMAT0555"},
        {[](PUREGFX* s) { pureGfx_convert555Pixels(s, 1, 2); }, 0x0042,
         "pureGfx_convert555Pixels: wrong format, expected PGA_FORMAT0555"},
        {pureGfx_convert565to555, 0x0041, "pureGfx_convert565to555: wrong format, expected PGA_FORMAT0565"},
        {pureGfx_convert565to555, 0x0142, "pureGfx_convert655to555: wrong format, expected uncompressed..."},
        {pureGfx_convert655to555, 0x0144, "pureGfx_convert655to555: wrong format, expected uncompressed..."},
        {pureGfx_convert655to555, 0x0041, "pureGfx_convert655to555: wrong format, expected PGA_FORMAT0655"},
        {pureGfx_convert1555to4444, 0x0041, "pureGfx_convert1555to4444: wrong format, expected PGA_FORMAT1555"},
        {pureGfx_check4444, 0x0150, "pureGfx_check4444: wrong format, expected uncompressed..."},
        {pureGfx_check4444, 0x0041, "pureGfx_check4444: wrong format, expected PGA_FORMAT4444"},
        {[](PUREGFX* s) { PureGfxPtr copy(pureGfx_copy(s, nullptr, false)); }, 0x0141, "pureGfx_copy: expecting uncompressed data..."},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the comparison with a single text also fails when a
        // refusal reports twice.
        test::BoxRecorder boxes;
        // The sprite holds one plain pixel even where its flags say compressed, so the refusal has
        // to come from the flags, before any data is read as a stream.
        PureGfxPtr sprite = make16(1, 1, {0x1234}, c.flags);
        c.convert(sprite.get());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(pixels16(sprite.get())[0], 0x1234) << c.text;
        EXPECT_EQ(sprite->usFlags, c.flags) << c.text;
    }
}

TEST(PureGfx, Convert555to4444ChecksBothSprites)
{
    PureGfxPtr alpha(pureGfx_new(1, 2, 1));
    alpha->pData[0] = 0xF0, alpha->pData[1] = 0x30;
    PureGfxPtr colour = make16(2, 1, {0, 0});
    // The high nibble of the 8-bit sprite becomes the alpha of the colour sprite: 0xF0 gives
    // 0xF000 and 0x30 gives 0x3000. Black with alpha stays plain black here, unlike in
    // pureGfx_check4444, which would make 0x3001 of it.
    pureGfx_convert555to4444(alpha.get(), colour.get());
    EXPECT_EQ(pixels16(colour.get()), (std::vector<uint16_t>{0xF000, 0x3000}));
    EXPECT_EQ(colour->usFlags, 0x0050);

    test::BoxRecorder boxes;
    PureGfxPtr narrow(pureGfx_new(1, 1, 1));
    PureGfxPtr other = make16(2, 1, {1, 1});
    // One pixel against two, both in the right formats, so the extents are what is refused.
    pureGfx_convert555to4444(narrow.get(), other.get());
    // Now the extents match, and just the flags of the alpha sprite are wrong; its data is still
    // one byte a pixel.
    alpha->usFlags = PGA_FORMAT16BIT | PGA_FORMAT0555;
    pureGfx_convert555to4444(alpha.get(), other.get());
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"pureGfx_convert555to4444: extents mismatch",
                                                       "pureGfx_convert555to4444: wrong format, expected PGA_FORMAT8BIT"}));
    EXPECT_EQ(pixels16(other.get()), (std::vector<uint16_t>{1, 1}));
}

TEST(PureGfx, CopyCropAndBounds)
{
    PureGfxPtr sprite = make16(3, 3, {0, 0, 0, 0, 5, 6, 0, 7, 0});
    // Both edges are inclusive, so 1 to 3 is three columns and three rows. Column 3 and row 3 lie
    // outside the 3 by 3 sprite, and those pixels of the copy come out as 0.
    const PureGfxRect past{1, 1, 3, 3};
    PureGfxPtr copy(pureGfx_copy(sprite.get(), &past, false));
    EXPECT_EQ(copy->sWidth, 3);
    EXPECT_EQ(pixels16(copy.get()), (std::vector<uint16_t>{5, 6, 0, 7, 0, 0, 0, 0, 0}));

    // The crop works in place and moves the offset by what it cuts off: the opaque pixels span
    // columns 1 to 2 and rows 1 to 2, so 10 becomes 11 and the vertical offset becomes 1. The full
    // width keeps the size from before the crop.
    sprite->sOffX = 10;
    pureGfx_crop(sprite.get());
    EXPECT_EQ(sprite->sWidth, 2);
    EXPECT_EQ(sprite->sHeight, 2);
    EXPECT_EQ(sprite->sOffX, 11);
    EXPECT_EQ(sprite->sOffY, 1);
    EXPECT_EQ(sprite->sFullWidth, 3);
    EXPECT_EQ(pixels16(sprite.get()), (std::vector<uint16_t>{5, 6, 7, 0}));

    // Without an opaque pixel there are no bounds to crop to. The sprite then shrinks to 3 by 2
    // transparent pixels, 12 bytes, and keeps its offsets.
    PureGfxPtr empty = make16(5, 5, std::vector<uint16_t>(25, 0));
    empty->sOffY = 4;
    pureGfx_crop(empty.get());
    EXPECT_EQ(empty->sWidth, 3);
    EXPECT_EQ(empty->sHeight, 2);
    EXPECT_EQ(empty->sOffX, 0);
    EXPECT_EQ(empty->sOffY, 4);
    EXPECT_EQ(empty->lSize, 12);
}

TEST(PureGfx, DerivedSprites)
{
    PureGfxPtr sprite = make16(2, 2, {0, 0x7FFF, 0x0421, 0});
    PureGfxPtr mask(pureGfx_createMask(sprite.get()));
    EXPECT_EQ(pixels16(mask.get()), (std::vector<uint16_t>{0, 0xFFFF, 0xFFFF, 0}));
    // Transparent pixels count as black and stay in the divisor: each channel sums to 0 + 31 + 1 +
    // 0 = 32, and 32 / 4 is 8.
    EXPECT_EQ(pureGfx_blockAverage555(sprite.get(), 0, 0, 2), (0x20 / 4) << 10 | (0x20 / 4) << 5 | (0x20 / 4));

    // Shrinks in place, one pixel for each 2 by 2 block, with the average from above: 8 in each
    // channel is 0x2108. The border that follows adds one transparent pixel on every side.
    pureGfx_shrink555(sprite.get(), 2);
    EXPECT_EQ(sprite->sWidth, 1);
    EXPECT_EQ(pixels16(sprite.get())[0], 0x2108);
    pureGfx_addBorder(sprite.get());
    EXPECT_EQ(sprite->sWidth, 3);
    EXPECT_EQ(pixels16(sprite.get()), (std::vector<uint16_t>{0, 0, 0, 0, 0x2108, 0, 0, 0, 0}));

    // In both pixels blue differs by 3 (0 to 3, and 20 to 23). With tolerance 2 the delta takes
    // the changed pixel; with 3 the difference is still tolerated and the delta is transparent.
    PureGfxPtr original = make16(2, 1, {0, 0x1234});
    PureGfxPtr changed = make16(2, 1, {0x0003, 0x1237});
    PureGfxPtr delta(pureGfx_createDelta555(original.get(), changed.get(), 2));
    EXPECT_EQ(pixels16(delta.get()), (std::vector<uint16_t>{0x0003, 0x1237}));
    PureGfxPtr tolerant(pureGfx_createDelta555(original.get(), changed.get(), 3));
    EXPECT_EQ(pixels16(tolerant.get()), (std::vector<uint16_t>{0, 0}));
}

TEST(PureGfx, RenderShadowThresholds)
{
    // Top-left of the shadow picture is the background: grey 30, threshold 20.
    PureGfxPtr shadow = make16(3, 1, {30 << 10 | 30 << 5 | 30, 19 << 10 | 19 << 5 | 19, 20 << 10 | 20 << 5 | 20});
    // Without an original sprite, grey 19 is below the threshold and becomes shadow, while 20
    // itself is not.
    PureGfxPtr result(pureGfx_createRenderShadow555(shadow.get(), nullptr));
    EXPECT_EQ(pixels16(result.get()), (std::vector<uint16_t>{0, 0xFFFF, 0}));

    // The first pixel of the original is opaque, and there the result holds the shadow picture at
    // half brightness: grey 30 becomes 15 in each channel, 0x3DEF.
    PureGfxPtr original = make16(3, 1, {1, 0, 0});
    PureGfxPtr covered(pureGfx_createRenderShadow555(shadow.get(), original.get()));
    // Opaque top-left: threshold 25, so grey below 16 only.
    EXPECT_EQ(pixels16(covered.get()), (std::vector<uint16_t>{0x3DEF, 0, 0}));

    test::BoxRecorder boxes;
    // Right format but two pixels wide against three, so the size check refuses it. The next call
    // has matching sizes and is refused for the compressed flag.
    PureGfxPtr wrong = make16(2, 1, {0, 0});
    EXPECT_EQ(pureGfx_createRenderShadow555(shadow.get(), wrong.get()), nullptr);
    original->usFlags |= PGA_COMPRESSED;
    EXPECT_EQ(pureGfx_createRenderShadow555(shadow.get(), original.get()), nullptr);
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"CGfxUtility::pureGfx_createRenderShadow555: shadow & original extensions do not match...",
                                        "CGfxUtility::pureGfx_createRenderShadow555: original-pixelformat is wrong..."}));
}

TEST(PureGfx, MarkerRectangles)
{
    // The start marker 9 stands at columns 0 and 2 of the first row, the end marker 8 at column 3
    // of the second. Index 1 picks the second 9, so left is 2, and right and bottom are the
    // position of the 8 itself. There is no third 9, so index 2 gives null.
    PureGfxPtr sprite = make16(5, 2, {9, 0, 9, 0, 0, 0, 0, 0, 8, 0});
    const PureGfxRect* rect = pureGfx_findMarkerRect(sprite.get(), 1, 9, 8);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->left, 2);
    EXPECT_EQ(rect->right, 3);
    EXPECT_EQ(rect->bottom, 1);
    EXPECT_EQ(pureGfx_findMarkerRect(sprite.get(), 2, 9, 8), nullptr);
}

TEST(PureGfx, MinTileOperations)
{
    // Two tiles of 32 by 32 side by side: tile 0 is columns 0 to 31 with alpha 0, tile 1 is
    // columns 32 to 63 with alpha 255.
    PureGfxPtr alpha(pureGfx_new(1, 64, 32));
    std::memset(alpha->pData + 0, 0, 64 * 32);
    for (int32_t y = 0; y < 32; ++y)
        std::memset(alpha->pData + y * 64 + 32, 255, 32);
    EXPECT_FALSE(pureGfxMinTile555_checkIfOpaque(alpha.get(), 0));
    EXPECT_TRUE(pureGfxMinTile555_checkIfOpaque(alpha.get(), 1));
    // With no colour sprite the alpha alone decides.
    EXPECT_TRUE(pureGfxMinTile555_checkIfEmpty(alpha.get(), 0, nullptr));
    // A colour sprite filled with 0x6400 leaves the tile empty, but a single pixel of another
    // colour, here the first, is enough to make it not empty, even at alpha 0.
    PureGfxPtr colour = make16(64, 32, std::vector<uint16_t>(64 * 32, 0x6400));
    EXPECT_TRUE(pureGfxMinTile555_checkIfEmpty(alpha.get(), 0, colour.get()));
    putLE16(colour->pData, 0x1000);
    EXPECT_FALSE(pureGfxMinTile555_checkIfEmpty(alpha.get(), 0, colour.get()));
    // Pixel 32 is the first one of tile 1; its 0x6400 becomes fully transparent.
    pureGfxMinTile555_convertTo4444(colour.get(), 1);
    EXPECT_EQ(pixels16(colour.get())[32], 0);
    // The offset is in bytes, two for each pixel. The 0x001F written between the two conversions
    // comes out as opaque white.
    putLE16(colour->pData + 33 * 2, 0x001F);
    pureGfxMinTile555_convertTo4444(colour.get(), 1);
    EXPECT_EQ(pixels16(colour.get())[33], 0xFFFF);
}

}  // namespace
}  // namespace zq
