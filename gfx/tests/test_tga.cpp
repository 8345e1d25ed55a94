// Tests of the TGA codec and the TGA chunk records: round trips, stored variants, bad images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/tgachunk.h"
#include "gfx/tests/spritetest.h"
#include "gfx/tests/tgatestwriter.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

using test::make16;
using test::pixels16;
using test::TgaVariant;
using test::makeTgaVariant;

PureGfxPtr decoded(const std::vector<uint8_t>& image, uint32_t options = 0, bool expectOk = true)
{
    PureGfxPtr sprite(pureGfx_alloc());
    CTGAUtility tga;
    EXPECT_EQ(tga.decode(sprite.get(), image.data(), image.size(), options, "test"), expectOk);
    return sprite;
}

std::vector<uint8_t> bytes(const PUREGFX* sprite)
{
    return std::vector<uint8_t>(sprite->pData, sprite->pData + sprite->lSize);
}

TEST(Tga, WriteReadRoundTripsForEachDepth)
{
    const uint16_t flags[5] = {0, PGA_FORMAT8BIT, PGA_FORMAT16BIT | PGA_FORMAT0555, PGA_FORMAT24BIT, PGA_FORMAT32BIT};
    for (int32_t bpp = 1; bpp <= 4; ++bpp) {
        PureGfxPtr sprite(pureGfx_new(bpp, 5, 3));
        sprite->usFlags = flags[bpp];
        sprite->sOffX = -4;
        sprite->sOffY = 7;
        for (int32_t i = 0; i < sprite->lSize; ++i)
            sprite->pData[i] = static_cast<uint8_t>(i / 3 % 4 == 0 ? 0x11 : 0x80 + i);
        std::vector<uint8_t> image;
        ASSERT_TRUE(pureGfx_encodeTGA(sprite.get(), image));
        EXPECT_EQ(image[2], bpp == 1 ? 11 : 10);
        PureGfxPtr back = decoded(image);
        EXPECT_EQ(back->sBpp, bpp);
        EXPECT_EQ(back->usFlags, flags[bpp]) << bpp;
        EXPECT_EQ(back->sWidth, 5);
        EXPECT_EQ(back->sFullWidth, 5);
        EXPECT_EQ(back->sOffX, -4);
        EXPECT_EQ(back->sOffY, 7);
        EXPECT_EQ(bytes(back.get()), bytes(sprite.get())) << bpp;
    }
}

TEST(Tga, SaveFileAndLoadThroughTheFallbackFolder)
{
    platform::test::TempFolder folder(true);
    std::filesystem::create_directory("GFX");
    PureGfxPtr sprite = make16(2, 2, {1, 2, 3, 4});
    CTGAUtility tga;
    ASSERT_TRUE(tga.saveFile("GFX/pic.tga", sprite.get()));
    PureGfxPtr back(pureGfx_alloc());
    EXPECT_FALSE(tga.load("pic.tga", back.get(), 0));
    const std::string before = CTGAUtility::gfxFolder();
    std::strcpy(g_gfxFolderName, "GFX\\");
    CTGAUtility::setGfxFolder();
    EXPECT_TRUE(tga.load("PIC.TGA", back.get(), 0));
    EXPECT_EQ(pixels16(back.get()), (std::vector<uint16_t>{1, 2, 3, 4}));
    test::LogCapture log;
    EXPECT_FALSE(tga.load("../outside.tga", back.get(), 0));
    EXPECT_EQ(back->pData, nullptr);
    g_gfxFolderName[0] = '\0';
    CTGAUtility::setGfxFolder();
}

TEST(Tga, FourEqualAndOneDifferentPixel)
{
    PureGfxPtr sprite = make16(5, 1, {0x1234, 0x1234, 0x1234, 0x1234, 0x0042});
    std::vector<uint8_t> data;
    ASSERT_TRUE(pureGfx_createTGAData(sprite.get(), data));
    EXPECT_EQ(data, (std::vector<uint8_t>{0x83, 0x34, 0x12, 0x80, 0x42, 0x00}));
}

TEST(Tga, StoredVariantsDecode)
{
    // 2 x 2 pixels, stored blue, green, red: top row red, green; bottom row blue, white.
    const std::vector<std::vector<uint8_t>> rows24 = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
    const std::vector<uint16_t> expected555 = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    struct Case {
        const char* name;
        TgaVariant variant;
    };
    const std::vector<Case> cases = {
        {"type 2 top-down", {2, 24, 2, 2, true}},
        {"type 2 bottom-up", {2, 24, 2, 2, false}},
        {"type 10 bottom-up", {10, 24, 2, 2, false}},
        {"type 10 literal packets", {10, 24, 2, 2, true, 0, 0, true}},
        {"type 9 with id field", {9, 24, 2, 2, true, 5}},
        {"type 130 with a 24-bit colour map", {130, 24, 2, 2, true, 0, 24}},
        {"type 3 with a 32-bit colour map", {3, 24, 2, 2, false, 3, 32}},
    };
    for (const Case& c : cases) {
        PureGfxPtr sprite = decoded(makeTgaVariant(c.variant, rows24), TGA_24TO16 | TGA_24TRUNCATE);
        EXPECT_EQ(pixels16(sprite.get()), expected555) << c.name;
        EXPECT_EQ(sprite->usFlags, 0x0041) << c.name;
    }
    PureGfxPtr rgb = decoded(makeTgaVariant({2, 24, 2, 2, false}, rows24));
    EXPECT_EQ(bytes(rgb.get()), (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(rgb->usFlags, PGA_FORMAT24BIT);
}

TEST(Tga, ThirtyTwoBitPixels)
{
    const std::vector<std::vector<uint8_t>> rows = {{10, 20, 30, 0, 0x10, 0x20, 0x30, 0xF0}};
    PureGfxPtr kept = decoded(makeTgaVariant({2, 32, 2, 1}, rows));
    EXPECT_EQ(bytes(kept.get()), (std::vector<uint8_t>{0, 0, 0, 0, 0x10, 0x20, 0x30, 0xF0}));
    EXPECT_EQ(kept->usFlags, PGA_FORMAT32BIT);
    PureGfxPtr packed = decoded(makeTgaVariant({10, 32, 2, 1}, rows), TGA_32TO4444 | TGA_32TRUNCATE);
    EXPECT_EQ(pixels16(packed.get()), (std::vector<uint16_t>{0, 0xF321}));
    EXPECT_EQ(packed->usFlags, 0x0050);
}

TEST(Tga, DitheredChannelsFollowTheColourToolsAtTheStoredPosition)
{
    // Bottom-up rows: the dither takes each pixel's row in stored order.
    constexpr int32_t kSize = 5;
    std::vector<std::vector<uint8_t>> rows(kSize);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            rows[static_cast<size_t>(y)].insert(rows[static_cast<size_t>(y)].end(),
                                                {uint8_t(x * 50 + y), uint8_t(y * 61 + 3), uint8_t(x * y * 9 + 1)});
    PureGfxPtr sprite = decoded(makeTgaVariant({2, 24, kSize, kSize, false}, rows), TGA_24TO16);
    const std::vector<uint16_t> pixels = pixels16(sprite.get());
    for (int32_t y = 0; y < kSize; ++y) {
        const int32_t stored = kSize - 1 - y;
        for (int32_t x = 0; x < kSize; ++x) {
            const uint8_t* bgr = rows[static_cast<size_t>(y)].data() + x * 3;
            const int32_t want = ditherLevel(8, 5, bgr[2], x, stored) << 10 | ditherLevel(8, 5, bgr[1], x, stored) << 5 |
                                 ditherLevel(8, 5, bgr[0], x, stored);
            EXPECT_EQ(pixels[static_cast<size_t>(y * kSize + x)], want) << x << "," << y;
        }
    }
}

TEST(Tga, DisplayConversionFollowsTheTargetFormat)
{
    PureGfxPtr sprite = make16(1, 1, {0x7FFF});
    std::vector<uint8_t> image;
    pureGfx_encodeTGA(sprite.get(), image);
    CTGAUtility tga;
    EXPECT_EQ(CTGAUtility::targetFormat(), 2);
    EXPECT_EQ(pixels16(decoded(image, TGA_TO_DISPLAY).get())[0], 0xFFFF);
    CTGAUtility::setTargetFormat(1);
    PureGfxPtr to565(pureGfx_alloc());
    tga.decode(to565.get(), image.data(), image.size(), TGA_TO_DISPLAY);
    EXPECT_EQ(pixels16(to565.get())[0], 0xFFDF);
    EXPECT_EQ(to565->usFlags, 0x0042);
    CTGAUtility::setTargetFormat(2);
}

TEST(Tga, BrokenImagesFailAndLeaveTheSpriteEmpty)
{
    const std::vector<std::vector<uint8_t>> rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    std::vector<uint8_t> good = makeTgaVariant({10, 24, 3, 2}, rows);
    std::vector<uint8_t> runOver = makeTgaVariant({10, 24, 3, 1}, {rows[0]});
    runOver.resize(18);
    runOver.insert(runOver.end(), {0x80, 1, 2, 3, 0x82, 4, 5, 6});  // 3 pixels over the last two columns
    std::vector<uint8_t> depth = good;
    depth[16] = 15;
    std::vector<uint8_t> type = good;
    type[2] = 1;
    std::vector<uint8_t> negative = good;
    negative[13] = 0x80;
    std::vector<uint8_t> idPast = good;
    idPast[0] = 0x7F;
    std::vector<uint8_t> mapPast = good;
    mapPast[6] = 1;
    mapPast[7] = 32;
    std::vector<uint8_t> huge = good;
    huge[12] = huge[13] = huge[14] = huge[15] = 0x7F;
    std::vector<uint8_t> shortRows = makeTgaVariant({2, 24, 3, 2}, rows);
    shortRows.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    };
    const std::vector<Case> cases = {
        {"run over the row end", runOver}, {"depth", depth},         {"type", type},
        {"negative size", negative},        {"id past the end", idPast}, {"colour map past the end", mapPast},
        {"huge", huge},                     {"cut short", shortRows}, {"header only", {good.begin(), good.begin() + 17}},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        PureGfxPtr sprite = make16(2, 1, {1, 2});
        CTGAUtility tga;
        EXPECT_FALSE(tga.decode(sprite.get(), c.image.data(), c.image.size(), TGA_24TO16, c.name)) << c.name;
        EXPECT_EQ(sprite->pData, nullptr) << c.name;
        EXPECT_EQ(sprite->lSize, 0) << c.name;
        EXPECT_EQ(sprite->sWidth, 0) << c.name;
        EXPECT_EQ(test::LogCapture::errorLines(), 1) << c.name;
        EXPECT_NE(test::LogCapture::text().find(c.name), std::string::npos) << c.name;
    }
    EXPECT_EQ(decoded(good)->sWidth, 3);
}

class TgaChunkTest : public ::testing::Test {
protected:
    // Writes one chunk holding the record and reads it back.
    bool roundTrip(const std::vector<uint8_t>& record, PUREGFX* sprite)
    {
        CChunkFile out;
        EXPECT_TRUE(out.open(path.c_str(), CChunkFile::kModeCreate));
        EXPECT_TRUE(out.addNamedChunk("frame"));
        EXPECT_TRUE(out.writeChunkData(record.data(), static_cast<int32_t>(record.size())));
        EXPECT_TRUE(out.close());
        CChunkFile in;
        EXPECT_TRUE(in.open(path.c_str(), CChunkFile::kModeRead));
        EXPECT_TRUE(in.gotoChunkAtPos(CChunkFile::kMagicSize));
        CTGAUtilityChunkFile reader;
        return reader.read(in, sprite, in.getChunkDataSize());
    }

    platform::test::TempFolder folder;
    std::string path = folder.path() + "/records.chk";
};

TEST_F(TgaChunkTest, ThreeVariantsRoundTrip)
{
    PureGfxPtr sprite = make16(3, 2, {0, 5, 6, 7, 0, 0});
    sprite->sOffX = 3;
    PureGfxPtr plain(pureGfx_copy(sprite.get(), nullptr, false));
    plain->sOffX = 3;
    pureGfx_compress(sprite.get());

    std::vector<uint8_t> raw;
    ASSERT_TRUE(CTGAUtilityChunkFile::encodeRaw(sprite.get(), raw));
    EXPECT_EQ(getLE32(raw.data()), kTgaRawMarker);
    PureGfxPtr back(pureGfx_alloc());
    ASSERT_TRUE(roundTrip(raw, back.get()));
    EXPECT_EQ(back->usFlags, 0x0141);
    EXPECT_EQ(back->sOffX, 3);
    EXPECT_EQ(test::words(back.get()), test::words(sprite.get()));

    std::vector<uint8_t> tga;
    ASSERT_TRUE(CTGAUtilityChunkFile::encodeUncompressed(plain.get(), tga));
    PureGfxPtr plainBack(pureGfx_alloc());
    ASSERT_TRUE(roundTrip(tga, plainBack.get()));
    EXPECT_EQ(plainBack->usFlags, 0x0041);
    EXPECT_EQ(pixels16(plainBack.get()), pixels16(plain.get()));

    plain->usFlags = PGA_FORMAT16BIT | PGA_FORMAT4444;
    ASSERT_TRUE(CTGAUtilityChunkFile::encodeUncompressed(plain.get(), tga));
    EXPECT_EQ(getLE32(tga.data()), kTga4444Marker);
    PureGfxPtr marked(pureGfx_alloc());
    ASSERT_TRUE(roundTrip(tga, marked.get()));
    EXPECT_EQ(marked->usFlags, 0x0050);
    EXPECT_EQ(pixels16(marked.get()), pixels16(plain.get()));
}

TEST_F(TgaChunkTest, MarkedOrdinaryTgaBecomes4444)
{
    PureGfxPtr sprite = make16(1, 1, {0x1234});
    std::vector<uint8_t> record(4);
    putLE32(record.data(), kTga4444Marker);
    std::vector<uint8_t> tga;
    pureGfx_encodeTGA(sprite.get(), tga);
    record.insert(record.end(), tga.begin(), tga.end());
    PureGfxPtr back(pureGfx_alloc());
    ASSERT_TRUE(roundTrip(record, back.get()));
    EXPECT_EQ(back->usFlags, 0x0050);
}

TEST_F(TgaChunkTest, WritersRefuseWrongFormats)
{
    test::BoxRecorder boxes;
    PureGfxPtr plain = make16(1, 1, {1});
    PureGfxPtr packed = make16(1, 1, {1});
    pureGfx_compress(packed.get());
    std::vector<uint8_t> out;
    EXPECT_FALSE(CTGAUtilityChunkFile::encodeRaw(plain.get(), out));
    EXPECT_FALSE(CTGAUtilityChunkFile::encodeUncompressed(packed.get(), out));
    EXPECT_FALSE(pureGfx_createTGAData(packed.get(), out));
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{
                  "CTGAUtilityChunkFile::save: wrong format: expecting format 0555 | 1555 | 4444 & compressed with 16 bit...",
                  "CTGAUtilityChunkFile::save: wrong format: expecting format 0555 | 1555 | 4444 & uncompressed with 16 bit...",
                  "pureGfx_createTGAData: wrong format, expected uncompressed..."}));
}

TEST_F(TgaChunkTest, BrokenRawRecordsFail)
{
    PureGfxPtr sprite = make16(2, 2, {1, 0, 0, 2});
    pureGfx_compress(sprite.get());
    std::vector<uint8_t> good;
    CTGAUtilityChunkFile::encodeRaw(sprite.get(), good);
    std::vector<uint8_t> longer = good;
    putLE32(longer.data() + 22, getLE32(good.data() + 22) + 4);
    std::vector<uint8_t> wider = good;
    wider[4 + 12] = 3;
    std::vector<uint8_t> noEnd = good;
    putLE32(noEnd.data() + noEnd.size() - 4, 7);
    std::vector<uint8_t> depth = good;
    depth[4 + 16] = 24;
    for (const auto& record : {longer, wider, noEnd, depth, std::vector<uint8_t>(good.begin(), good.begin() + 24)}) {
        test::LogCapture log;
        PureGfxPtr back(pureGfx_alloc());
        CTGAUtilityChunkFile reader;
        EXPECT_FALSE(reader.decodeRecord(record.data(), record.size(), back.get(), "frame"));
        EXPECT_EQ(back->pData, nullptr);
        EXPECT_EQ(test::LogCapture::errorLines(), 1);
    }
}

}  // namespace
}  // namespace zq
