// Split images: pieces cut from sprites and from loaded pictures, with and without a crop.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/sprites/puregfxstream.h"
#include "gfx/tests/spritetest.h"
#include "gfx/tests/tgatestwriter.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {
namespace {

// The pixels of a compressed piece; transparent pixels read 0.
std::vector<uint16_t> unpack(const PUREGFX* piece)
{
    // Transparent runs are never reported by the stream walk, so the zero fill is what makes them
    // read 0.
    std::vector<uint16_t> out(static_cast<size_t>(piece->sWidth * piece->sHeight), 0);
    // Each run gives its row, its first column, its pixel count and a pointer to two bytes per
    // pixel, low byte first. The words are put together from bytes, so p needs no 16-bit
    // alignment.
    pureGfxStream_forEachRun(piece, [&](int32_t row, int32_t x, int32_t count, const uint8_t* p) {
        for (int32_t i = 0; i < count; ++i)
            out[static_cast<size_t>(row * piece->sWidth + x + i)] = static_cast<uint16_t>(p[i * 2] | p[i * 2 + 1] << 8);
    });
    return out;
}

// The 100 x 70 sprite needs 2 x 2 pieces of 64, because the remaining 36 columns and 6 rows still
// get a piece each. Pieces are stored row by row: index 1 is the top right one and index 3 the
// bottom right one.
TEST(SplitImg, SpritesAreCutIntoWholePiecesWithAnOpaqueBorder)
{
    std::vector<uint16_t> pixels(100 * 70, 0x1234);
    pixels[0] = 0;  // black stays opaque
    const PureGfxPtr sprite = test::make16(100, 70, pixels);
    CPureGfxSplitImg image;
    ASSERT_TRUE(image.setFromSprite(64, sprite.get()));
    EXPECT_EQ(image.sCols, 2);
    EXPECT_EQ(image.sRows, 2);
    EXPECT_EQ(image.sPieceSize, 64);
    ASSERT_EQ(image.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const PUREGFX* piece = image.getAt(i);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->usFlags & (PGA_PIECE | PGA_COMPRESSED), PGA_PIECE | PGA_COMPRESSED);
        EXPECT_EQ(piece->sWidth, 64);
    }
    // Since 0 stands for transparent, an opaque black pixel is stored as 1. The area outside the
    // picture gets the same 1, not 0, which is how the opaque border shows in the checks below.
    EXPECT_EQ(unpack(image.getAt(0))[0], 1);
    EXPECT_EQ(unpack(image.getAt(0))[1], 0x1234);
    const std::vector<uint16_t> right = unpack(image.getAt(1));
    // Column 99 is the sprite's last one and falls on 99 - 64 = 35 in the right piece.
    EXPECT_EQ(right[35], 0x1234);  // column 99 of the picture
    EXPECT_EQ(right[36], 1);       // outside
    const std::vector<uint16_t> bottom = unpack(image.getAt(3));
    // Row 69 is the last one and falls on 69 - 64 = 5 in the bottom piece, so row 6 is already
    // border.
    EXPECT_EQ(bottom[5 * 64 + 0], 0x1234);  // row 69
    EXPECT_EQ(bottom[6 * 64 + 0], 1);
    // The sprite itself is not changed.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(sprite->pData)[0], 0);
}

// The first cut succeeds on purpose: the later size and row checks then show that a refused sprite
// also drops the pieces the image held before.
TEST(SplitImg, OnlyUncompressed16BitSpritesAreCut)
{
    CPureGfxSplitImg image;
    const PureGfxPtr sprite = test::make16(10, 10, std::vector<uint16_t>(100, 5));
    ASSERT_TRUE(image.setFromSprite(8, sprite.get()));
    // Compression works in place, so the same pointer that was accepted a moment ago is now
    // refused.
    pureGfx_compress(sprite.get());
    EXPECT_FALSE(image.setFromSprite(8, sprite.get()));
    EXPECT_EQ(image.size(), 0u);
    EXPECT_EQ(image.sRows, 0);
    const PureGfxPtr bytes(pureGfx_new(1, 4, 4));
    EXPECT_FALSE(image.setFromSprite(8, bytes.get()));
    EXPECT_FALSE(image.setFromSprite(8, nullptr));
}

class SplitImgLoad : public ::testing::Test {
protected:
    // The 16-bit pixel layout is global state. One of the tests switches it, so it is set before
    // and put back after each test to keep them independent of their order.
    void SetUp() override { SetPixelLayout16(2); }
    void TearDown() override { SetPixelLayout16(2); }

    // A 24-bit (or 32-bit) picture of width x height in the background colour with a rectangle of
    // another colour; bytes are stored blue, green, red (alpha).
    void writePicture(int32_t depth, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // Gives 3 or 4, the number of bytes taken from the four-byte pixel below; a 24-bit picture
        // thus simply leaves out the alpha.
        const int32_t bytes = depth / 8;
        std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Both corners belong to the rectangle, so x0 = 10 and x1 = 73 make it 64 pixels
                // wide.
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                const uint8_t pixel[4] = {uint8_t(inside ? 0xF8 : 0), uint8_t(inside ? 0x80 : 0), 0,
                                          uint8_t(inside ? 0xFF : 0)};
                rows[static_cast<size_t>(y)].insert(rows[static_cast<size_t>(y)].end(), pixel, pixel + bytes);
            }
        test::TgaVariant v;
        v.depth = depth;
        v.width = width;
        v.height = height;
        const std::vector<uint8_t> tga = test::makeTgaVariant(v, rows);
        // The stream is a temporary that closes at the end of this statement, so the whole picture
        // is on disk before a test loads it.
        std::ofstream("picture.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    }

    // Pictures are written and loaded under relative names, so the folder must last for the whole
    // test. As a member it is created before SetUp and destroyed after TearDown.
    platform::test::TempFolder m_folder{true};
};

// Loading rounds down where cutting a sprite rounds up: 100 / 64 and 70 / 64 both give 1, and the
// remaining 36 columns and 6 rows are dropped although they are coloured.
TEST_F(SplitImgLoad, WithoutACropOnlyWholePiecesAreKept)
{
    writePicture(24, 100, 70, 0, 0, 99, 69);
    CPureGfxSplitImg image;
    ASSERT_TRUE(image.load("picture.tga", 64, nullptr, false));
    EXPECT_EQ(image.sCols, 1);
    EXPECT_EQ(image.sRows, 1);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_TRUE(image.getAt(0)->usFlags & PGA_COMPRESSED);
    EXPECT_TRUE(image.getAt(0)->usFlags & PGA_PIECE);
}

TEST_F(SplitImgLoad, ACropFindsTheAreaThatDiffersFromTheTopLeftPixel)
{
    // Columns 10 to 73 and rows 5 to 68 make exactly 64 x 64, one whole piece, while the top left
    // pixel stays background.
    writePicture(24, 100, 80, 10, 5, 73, 68);
    CPureGfxSplitImg image;
    SplitImgCrop crop;
    ASSERT_TRUE(image.load("picture.tga", 64, &crop, true));
    EXPECT_EQ(crop.left, 10);
    EXPECT_EQ(crop.top, 5);
    EXPECT_EQ(crop.width, 64);
    EXPECT_EQ(crop.height, 64);
    ASSERT_EQ(image.size(), 1u);
    const std::vector<uint16_t> pixels = unpack(image.getAt(0));
    EXPECT_NE(pixels[0], 0u);
    // Comparing the two corners proves that the piece starts at the crop. Cut from (0, 0) instead,
    // its first pixel would be background and its last one, (63, 63), coloured.
    EXPECT_EQ(pixels[0], pixels[64 * 64 - 1]);
}

TEST_F(SplitImgLoad, OpaqueTurnsTransparentPixelsIntoTheDisplaysOpaqueBlack)
{
    // Only pixel (0, 0) is coloured, so pixel 1, checked below, is background.
    writePicture(24, 64, 64, 0, 0, 0, 0);
    for (const auto& [layout, black] : {std::pair{2, 0x8001}, std::pair{1, 0x0001}}) {
        // The layout has to be chosen before loading, because it decides which value stands for
        // opaque black: 0x8001 under layout 2 and 0x0001 under layout 1.
        SetPixelLayout16(layout);
        CPureGfxSplitImg image;
        ASSERT_TRUE(image.load("picture.tga", 64, nullptr, true));
        EXPECT_EQ(unpack(image.getAt(0))[1], black) << layout;
        ASSERT_TRUE(image.load("picture.tga", 64, nullptr, false));
        EXPECT_EQ(unpack(image.getAt(0))[1], 0) << layout;
    }
}

TEST_F(SplitImgLoad, ThirtyTwoBitPicturesKeepFourBytePiecesWithoutAnErrorBox)
{
    // Must exist before the load, so that a message box raised while loading would be recorded.
    test::BoxRecorder boxes;
    writePicture(32, 70, 70, 3, 3, 66, 66);
    CPureGfxSplitImg image;
    SplitImgCrop crop;
    ASSERT_TRUE(image.load("picture.tga", 64, &crop, false));
    ASSERT_EQ(image.size(), 1u);
    // The piece is checked by its fields alone; unpack reads compressed runs of two-byte pixels
    // and does not fit it.
    const PUREGFX* piece = image.getAt(0);
    EXPECT_EQ(piece->sBpp, 4);
    EXPECT_TRUE(piece->usFlags & PGA_FORMAT32BIT);
    EXPECT_FALSE(piece->usFlags & PGA_COMPRESSED);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(crop.left, 3);
}

TEST_F(SplitImgLoad, AFileThatCannotBeLoadedLeavesTheImageEmpty)
{
    writePicture(24, 64, 64, 0, 0, 0, 0);
    CPureGfxSplitImg image;
    // A good load comes first, 64 / 32 = 2 pieces each way, so that the failed one has something
    // to clear.
    ASSERT_TRUE(image.load("picture.tga", 32, nullptr, false));
    EXPECT_EQ(image.size(), 4u);
    EXPECT_FALSE(image.load("missing.tga", 32, nullptr, false));
    EXPECT_EQ(image.size(), 0u);
    EXPECT_EQ(image.sCols, 0);
    std::ofstream("broken.tga") << "not a picture";
    EXPECT_FALSE(image.load("broken.tga", 32, nullptr, false));
}

}  // namespace
}  // namespace zq
