// Tests of sprite lists, sprite-list files, graphics packs and the graphics list "DynGFX.ini".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gfx/packs/gfxlist.h"
#include "gfx/packs/gfxlistwriter.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/spritelistwriter.h"
#include "gfx/tests/spritetest.h"
#include "gfx/sprites/tgachunk.h"
#include "gfx/tests/chunkpatch.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

using test::make16;
using test::pixels16;

// setAt(3) grows an empty list to four slots and leaves those below it null. The list takes over a
// sprite it accepts, so first is a plain pointer that goes with freeAll(). A refused sprite stays
// with the caller, which is why second sits in a PureGfxPtr.
TEST(PureGfxList, SetAtRefusesAnOccupiedSlot)
{
    CPureGfxList list;
    PUREGFX* first = pureGfx_new(2, 1, 1);
    PureGfxPtr second(pureGfx_new(2, 1, 1));
    EXPECT_TRUE(list.setAt(3, first));
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list.getAt(0), nullptr);
    EXPECT_FALSE(list.setAt(3, second.get()));
    EXPECT_EQ(list.getAt(3), first);
    EXPECT_EQ(list.lValue, 0u);
    list.freeAll();
    EXPECT_EQ(list.size(), 0u);
}

class SpriteListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One pixel each of red (0x7C00), green (0x03E0) and black (0) in 1555 layout, so one
        // frame covers a plain colour and the two that loading treats specially.
        red = make16(3, 1, {0x7C00, 0x03E0, 0});
        packed = make16(2, 2, {0x0421, 0, 0, 0x0842});
        // One source sprite is compressed before writing, so the writer is given both forms.
        pureGfx_compress(packed.get());
        // The red sprite goes into both lists, so a chunk named "0" occurs twice in the file. The
        // ring test depends on that, and on "first" being written before "second".
        ASSERT_TRUE(writeSpriteListFile(path.c_str(), {{"first", {red.get(), packed.get()}}, {"second", {red.get()}}}));
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeRead));
    }

    // Members are built in the order declared: path needs folder.path(), so folder must stand
    // first. They are destroyed in reverse, so the chunk file goes before the folder that holds
    // it.
    platform::test::TempFolder folder;
    std::string path = folder.path() + "/sprites.chk";
    PureGfxPtr red, packed;
    CChunkFile file;
};

// The list is stored as "first" and asked for as "FIRST", so names match whatever their case. In
// the expected words red 0x7C00 has gained the opaque bit and reads 0xFC00. Black reads 0x8001:
// the lowest blue bit is set as well.
TEST_F(SpriteListFileTest, FramesBecomeCompressedDisplaySprites)
{
    CPureGfxList list;
    ASSERT_TRUE(loadTGAs(file, list, "FIRST", true));
    ASSERT_EQ(list.size(), 2u);
    PUREGFX* frame = list.getAt(0);
    EXPECT_EQ(frame->usFlags, PGA_COMPRESSED | PGA_FORMAT16BIT | PGA_FORMAT1555);
    // Green became transparent and black opaque.
    EXPECT_EQ(test::words(frame), (std::vector<uint32_t>{24, 3, 0xFC00, 2, 3, 0x8001, 0}));
    EXPECT_EQ(list.getAt(1)->usFlags, PGA_COMPRESSED | PGA_FORMAT16BIT | PGA_FORMAT1555);
    CPureGfxList second;
    EXPECT_TRUE(loadTGAs(file, second, "second", false));
    EXPECT_EQ(second.size(), 1u);
}

// Frame 1 of "first" normally ends its chain. Pointing its next field back at frame 0 makes the
// ring 0, 1, 0 and so on. The loader has to notice the repeat and return false instead of reading
// for ever, and it keeps the two frames already read.
TEST_F(SpriteListFileTest, FramesLinkedInARingFailTheList)
{
    // The header is patched on disk through the path, so the file opened by SetUp is closed first
    // and opened again afterwards.
    file.close();
    const std::vector<uint32_t> firsts = test::chunkHeaders(path, "0");
    const std::vector<uint32_t> seconds = test::chunkHeaders(path, "1");
    ASSERT_EQ(firsts.size(), 2u) << "frame 0 of each list";
    ASSERT_EQ(seconds.size(), 1u);
    // firsts[0] is frame 0 of "first" because that list was written first; firsts[1] would lead
    // into the other list and make no ring.
    test::setHeaderField(path, seconds[0], test::kChunkNextField, firsts[0]);
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeRead));
    test::LogCapture log;
    CPureGfxList list;
    EXPECT_FALSE(loadTGAs(file, list, "first", false));
    EXPECT_EQ(list.size(), 2u) << "each frame read once";
}

// Two failures with different results: an unknown list name adds nothing, while a damaged frame
// makes the call return false but leaves the frames before it in the list.
TEST_F(SpriteListFileTest, MissingListOrBrokenFrame)
{
    test::LogCapture log;
    CPureGfxList list;
    EXPECT_FALSE(loadTGAs(file, list, "third", false));
    EXPECT_EQ(list.size(), 0u);
    file.close();
    // A second frame whose TGA is cut short: the first stays.
    std::vector<uint8_t> tga;
    pureGfx_encodeTGA(red.get(), tga);
    CChunkFile out;
    ASSERT_TRUE(out.open(path.c_str(), CChunkFile::kModeCreate));
    // addNamedSubChunk goes one level down and addNamedChunk adds a neighbour on the current
    // level. The tree is therefore "[TGAs]", below it "broken", and below that "0" and "1" side by
    // side. Data goes to the chunk added last.
    out.addNamedChunk("[TGAs]");
    out.addNamedSubChunk("broken");
    out.addNamedSubChunk("0");
    out.writeChunkData(tga.data(), static_cast<int32_t>(tga.size()));
    out.addNamedChunk("1");
    // A TGA header takes 18 bytes, so 20 bytes leave at most two for the three pixels: the header
    // can be read but the picture is incomplete.
    out.writeChunkData(tga.data(), 20);
    ASSERT_TRUE(out.close());
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeRead));
    // The list is the one from the failed call above, still empty, so a size of 1 counts frame 0
    // alone.
    EXPECT_FALSE(loadTGAs(file, list, "broken", false));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_NE(test::LogCapture::text().find("frame 1"), std::string::npos);
}

// A game folder with "DynGFX.ini" and packs under GFX.
class GfxListTest : public ::testing::Test {
protected:
    // The path is relative to the current directory, as are those used by writeFile and writeIni.
    // GFX must exist before writePack, since an ofstream does not create folders.
    void SetUp() override { std::filesystem::create_directory("GFX"); }
    // The tables hold plain PUREGFX pointers, so the loaded sprites are released here, while the
    // tables still exist.
    void TearDown() override { tables->freeAll(); }

    // A 24-bit frame of w x h with a one-pixel transparent margin around an opaque block.
    static std::vector<uint8_t> frame(int32_t w, int32_t h, uint8_t shade)
    {
        // Three bytes make a pixel, and only the first, the red one, is set. The loops skip the
        // outer rows and columns, so a 10 x 8 frame carries an 8 x 6 block.
        PureGfxPtr sprite(pureGfx_new(3, w, h));
        for (int32_t y = 1; y < h - 1; ++y)
            for (int32_t x = 1; x < w - 1; ++x)
                sprite->pData[(y * w + x) * 3] = shade;
        std::vector<uint8_t> tga;
        pureGfx_encodeTGA(sprite.get(), tga);
        return tga;
    }

    // Frame numbers start at 1 and are padded to four digits, as in "TANK0001.tga". The shade is 8
    // x i cut to a byte, so it identifies a frame only up to number 31: frame 32 gets 0 and frame
    // 33 gets 8 again.
    void writePack(const char* name, const char* base, int32_t count, int32_t w = 6, int32_t h = 6)
    {
        std::vector<GfxPackFile> files;
        for (int32_t i = 1; i <= count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "%s%04d.tga", base, i);
            files.push_back({file, frame(w, h, static_cast<uint8_t>(8 * i))});
        }
        writeFile(std::string("GFX/") + name, buildGfxPack(files));
    }

    static void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // Binary mode keeps the bytes as they are; text mode would change line ends inside the
        // pack on Windows.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static void writeIni(const std::string& text)
    {
        std::ofstream out("DynGFX.ini");
        out << text;
    }

    // Both ends count: from 0 to 7 looks at eight slots. Each comparison adds 1 for a slot in use
    // and 0 for an empty one.
    int32_t filled(PUREGFX* const* table, int32_t from, int32_t to) const
    {
        int32_t n = 0;
        for (int32_t i = from; i <= to; ++i)
            n += table[i] != nullptr;
        return n;
    }

    platform::test::TempFolder folder{true};
    std::unique_ptr<AnimTables> tables = std::make_unique<AnimTables>();
    GfxPackSettings settings;
};

TEST_F(GfxListTest, BlocksOfTwentyStartWithAPack)
{
    writeIni(formatGfxListSection("UNITS", {{1, "A.MTU TANK 1 1 ANIM_TANK+0 NO_SHADOW", ""},
                                             {20, "B.MTU TANK 1 1 ANIM_TANK+1 NO_SHADOW", ""},
                                             {21, "C.MTU TANK 1 1 ANIM_TANK+2 NO_SHADOW", ""},
                                             {40, "not_a_pack TANK 1 1 ANIM_TANK+3 NO_SHADOW", ""},
                                             {41, "D.MTU TANK 1 1 ANIM_TANK+4 NO_SHADOW", ""},
                                             {60, "e.mtu tank 1 1 ANIM_TANK+5 NO_SHADOW", ""}}));
    CGfxList list;
    LoadGFXList(list, "units");
    std::vector<std::string> packs;
    for (const auto& node : list.packs)
        packs.push_back(node->name);
    EXPECT_EQ(packs, (std::vector<std::string>{"A.MTU", "B.MTU", "C.MTU", "E.MTU"}));
    EXPECT_EQ(list.packs[3]->entries[0].pszName, "TANK");
    EXPECT_EQ(list.packs[3]->entries[0].sTarget, 15360 + 5);
}

// Line A fills every field, B and C leave parts out, D uses unknown names, and the last line
// repeats A word for word and must not become a fifth entry.
TEST_F(GfxListTest, EntryFieldsAndDefaults)
{
    writeIni(formatGfxListSection(
        "S", {{0, "P.MTU A 1 4 ANIM_BOTS+10 FLYINGSHADOW 3 4 MODPROC_ALIENCOLOR2 7", "FILENR:2,3,ANIMNR:8,9,DELTAANIMNR:5,6"},
              {0, "P.MTU B 1 4 ANIM_BOTS,20 ALPHA4 ANIM_BOTS+10", ""},
              {0, "P.MTU C 1 4 ANIM_BOTS+30 DELTA2 ANIM_BOTS+10 7 // comment", ""},
              {0, "P.MTU D 1 4 ANIM_UNKNOWN+30 STRANGE", ""},
              {0, "P.MTU A 1 4 ANIM_BOTS+10 FLYINGSHADOW 3 4 MODPROC_ALIENCOLOR2 7", "FILENR:2,3,ANIMNR:8,9,DELTAANIMNR:5,6"}}));
    CGfxList list;
    LoadGFXList(list, "S");
    ASSERT_EQ(list.packs.size(), 1u);
    const std::vector<GfxListEntry>& e = list.packs[0]->entries;
    ASSERT_EQ(e.size(), 4u) << "a repeated line adds nothing";
    EXPECT_EQ(e[0].sTarget, 9216 + 10);
    EXPECT_EQ(e[0].sType, GFXENTRY_FLYINGSHADOW);
    EXPECT_EQ(e[0].lHasShadow, 1);
    EXPECT_EQ(e[0].lFlying, 1);
    EXPECT_EQ(e[0].sParam1, 3);
    EXPECT_EQ(e[0].sParam2, 4);
    EXPECT_EQ(e[0].lModProc, 21);
    EXPECT_EQ(e[0].lModValue, 7);
    // Each name in the second string is followed by a pair, "every" and "step", so FILENR:2,3
    // gives 2 and 3. AnimAndFileSteps shows what the pairs do to the numbering.
    EXPECT_EQ(e[0].sFileEvery, 2);
    EXPECT_EQ(e[0].sFileStep, 3);
    EXPECT_EQ(e[0].sAnimEvery, 8);
    EXPECT_EQ(e[0].sAnimStep, 9);
    EXPECT_EQ(e[0].sDeltaEvery, 5);
    EXPECT_EQ(e[0].sDeltaStep, 6);
    EXPECT_EQ(e[1].sSecond, 9216 + 10);
    // B gives no number after its second frame, so the parameter falls back to 100. It has no step
    // string either, which leaves "every" at 1.
    EXPECT_EQ(e[1].sSecondParam, 100);
    EXPECT_EQ(e[1].sFileEvery, 1);
    EXPECT_EQ(e[1].sDeltaEvery, 1);
    EXPECT_EQ(e[1].sDeltaStep, 0);
    EXPECT_EQ(e[1].lModProc, -1);
    // C does give the number, 7. The text after the slashes is not taken for a procedure, so
    // lModProc stays -1.
    EXPECT_EQ(e[2].sSecondParam, 7);
    EXPECT_EQ(e[2].lModProc, -1);
    EXPECT_EQ(e[3].sType, GFXENTRY_UNKNOWN);
    // An unknown base name counts as -1 and the offset is still added, so the target becomes 29.
    // The entry is kept, not dropped.
    EXPECT_EQ(e[3].sTarget, -1 + 30);
}

// A step replaces the usual advance of one after each full group. With ANIMNR:8,9 the targets run
// 0 to 7, then 7 + 9 = 16 to 23. With FILENR:2,3 the pack frames run 1, 2, then 2 + 3 = 5, 6, then
// 6 + 3 = 9, where the range ends.
TEST_F(GfxListTest, AnimAndFileSteps)
{
    writePack("STEPS.MTU", "S", 40);
    // UNCOMPRESSED entries are neither packed nor cropped, so pixels can be read by their position
    // in the 6 x 6 frame.
    writeIni(formatGfxListSection("S", {{0, "STEPS.MTU S 1 16 ANIM_BOTS+0 UNCOMPRESSED", "ANIMNR:8,9"},
                                         {0, "STEPS.MTU S 1 9 ANIM_TANK+0 UNCOMPRESSED", "FILENR:2,3"}}));
    CGfxList list;
    LoadGFXList(list, "S");
    LoadGFXPacks(list, *tables, settings);
    EXPECT_EQ(filled(tables->sprites, 9216, 9216 + 7), 8);
    EXPECT_EQ(filled(tables->sprites, 9216 + 8, 9216 + 15), 0);
    EXPECT_EQ(filled(tables->sprites, 9216 + 16, 9216 + 23), 8);
    // Pack frames 1, 2, 5, 6, 9 went to the tank numbers 0 to 4: the shade tells the frame.
    const uint16_t shades[5] = {1, 2, 5, 6, 9};
    for (int32_t i = 0; i < 5; ++i) {
        PUREGFX* s = tables->sprites[15360 + i];
        ASSERT_NE(s, nullptr);
        // Index 7 is row 1, column 1 of a frame six pixels wide: the first pixel inside the
        // transparent margin.
        EXPECT_EQ(pixels16(s)[7] >> 10 & 31, shades[i]) << i;  // red 8 * n cut to five bits is n
    }
    // The range 1 to 9 counts pack frames, not loaded ones, so only five targets are filled.
    EXPECT_EQ(tables->sprites[15360 + 5], nullptr);
}

// The entries cover the ways a sprite reaches the tables: cropped and compressed with a ground
// shadow (15360), without a shadow (15361), uncompressed (15362 and 15363), and two that work on
// the sprite at a second number.
TEST_F(GfxListTest, ShadowsCropsAndCompression)
{
    writePack("UNIT.MTU", "TANK", 2, 10, 8);
    writePack("SHADOW.MTU", "TANKSH", 2, 10, 8);
    // NO_ANIM+0 gives an entry no sprite slot of its own. RENDERSHADOW4 works for the number
    // ANIM_TANK+3 and ALPHA4 on ANIM_TANK+1, and both stand below the lines that load those
    // sprites.
    writeIni(formatGfxListSection("UNIT", {{0, "UNIT.MTU TANK 1 1 ANIM_TANK+0 GROUNDSHADOW 0 0", ""},
                                            {0, "UNIT.MTU TANK 2 2 ANIM_TANK+1 NO_SHADOW", ""},
                                            {0, "UNIT.MTU TANK 1 2 ANIM_TANK+2 UNCOMPRESSED", ""},
                                            {0, "UNIT.MTU TANKSH 1 1 ANIM_TANK+3 UNCOMPRESSED", ""},
                                            {0, "UNIT.MTU TANK 1 1 NO_ANIM+0 RENDERSHADOW4 ANIM_TANK+3", ""},
                                            {0, "UNIT.MTU TANK 2 2 NO_ANIM+0 ALPHA4 ANIM_TANK+1", ""}}));
    writePack("UNIT.MTU", "TANK", 2, 10, 8);
    // The rendered-shadow picture comes from the same pack: add TANKSH frames to it.
    std::vector<GfxPackFile> files = {{"TANK0001.TGA", frame(10, 8, 8)}, {"TANK0002.TGA", frame(10, 8, 16)},
                                      {"TANKSH0001.TGA", frame(10, 8, 0)}};
    writeFile("GFX/UNIT.MTU", buildGfxPack(files));
    CGfxList list;
    LoadGFXList(list, "UNIT");
    settings.shadowScale = 2;
    ASSERT_TRUE(LoadGFXPack(*list.packs[0], *tables, settings));
    PUREGFX* tank = tables->sprites[15360];
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->usFlags, PGA_COMPRESSED | PGA_FORMAT16BIT | PGA_FORMAT1555);
    // The 10-pixel frame loses its one-pixel margin on both sides, leaving 8. sOffX and sFullWidth
    // keep what is needed to place it as before.
    EXPECT_EQ(tank->sWidth, 8) << "cropped to the opaque block";
    EXPECT_EQ(tank->sOffX, 1);
    EXPECT_EQ(tank->sFullWidth, 10);
    PUREGFX* shadow = tables->shadows[15360];
    ASSERT_NE(shadow, nullptr);
    // The shadow is sized from the whole 10 x 8 frame, not the cropped one: with a scale of 2 it
    // is 10 / 2 + 2 = 7 by 8 / 2 + 2 = 6.
    EXPECT_EQ(shadow->sWidth, 10 / 2 + 2);
    EXPECT_EQ(shadow->sHeight, 8 / 2 + 2);
    EXPECT_EQ(tables->shadows[15361], nullptr);
    EXPECT_EQ(tables->sprites[15362]->usFlags, PGA_FORMAT16BIT | PGA_FORMAT1555) << "uncompressed entries stay whole";
    EXPECT_EQ(tables->sprites[15362]->sWidth, 10);
    ASSERT_NE(tables->shadows[15363], nullptr) << "rendered shadow of the sprite at the second number";
    EXPECT_EQ(tables->shadows[15363]->sWidth, 10 / 2 + 2);
    // The alpha picture split the frame at the second number into its alpha-table entry.
    ASSERT_NE(tables->alphas[15361], nullptr);
    // An alpha entry stores two values for each pixel, so its width is twice the frame's 10.
    EXPECT_EQ(tables->alphas[15361]->sWidth, 2 * 10);
}

// The alpha value decides where a pixel ends up: at 0 it is dropped from both results, at a middle
// value it moves to the alpha table, and at full strength it stays in the frame.
TEST_F(GfxListTest, Alpha4EntriesSplitTheirFrameByTheAlphaPicture)
{
    // A frame of three opaque pixels and an alpha picture of none (0), some (40) and full (248).
    const auto row = [](std::vector<uint8_t> values) {
        PureGfxPtr sprite(pureGfx_new(3, int32_t(values.size()), 1));
        for (size_t i = 0; i < values.size(); ++i)
            sprite->pData[i * 3] = values[i];
        std::vector<uint8_t> tga;
        pureGfx_encodeTGA(sprite.get(), tga);
        return tga;
    };
    writeFile("GFX/A.MTU", buildGfxPack({{"F0001.TGA", row({80, 80, 80})},
                                         {"ALPH0001.TGA", row({0, 40, 248})},
                                         {"WIDE0001.TGA", row({0, 40, 248, 8})},
                                         {"LOST0001.TGA", row({0, 40, 248})}}));
    // F fills only 15360, so the entries aimed at 15361 and 15362 find no frame there.
    writeIni(formatGfxListSection("A", {{0, "A.MTU F 1 1 ANIM_TANK+0 NO_SHADOW", ""},
                                        {0, "A.MTU ALPH 1 1 NO_ANIM+0 ALPHA4 ANIM_TANK+0 200", ""},
                                        {0, "A.MTU WIDE 1 1 NO_ANIM+0 ALPHA4 ANIM_TANK+1", ""},
                                        {0, "A.MTU LOST 1 1 NO_ANIM+0 ALPHA4 ANIM_TANK+2", ""}}));
    test::LogCapture log;
    CGfxList list;
    LoadGFXList(list, "A");
    // Entries that are skipped do not make the pack fail: the call still returns true.
    ASSERT_TRUE(LoadGFXPack(*list.packs[0], *tables, settings));
    // Percent 200: 5 x 8 x 2 = 80 gives m = 175; 31 x 8 x 2 is capped at 255, m = 0 keeps the pixel.
    PUREGFX* pairs = tables->alphas[15360];
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->sWidth, 6);
    EXPECT_EQ(pairs->sBpp, 2);
    // Each pixel is a pair of its colour and m. Only the middle pixel has one; the dropped and the
    // kept pixel both leave 0, 0.
    const std::vector<uint16_t> values = pixels16(pairs);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_NE(values[2], 0) << "the frame's pixel";
    EXPECT_EQ(values[3], 175);
    EXPECT_EQ(values[4], 0);
    EXPECT_EQ(values[5], 0);
    // Only the kept pixel stays in the frame, which is then cropped to it.
    PUREGFX* frame = tables->sprites[15360];
    ASSERT_NE(frame, nullptr);
    // The kept pixel was the third of the row, so the crop leaves a width of 1 at offset 2.
    EXPECT_EQ(frame->sWidth, 1);
    EXPECT_EQ(frame->sOffX, 2);
    // A picture of another size, or no frame at the second number: skipped with a line.
    EXPECT_EQ(tables->alphas[15361], nullptr);
    EXPECT_EQ(tables->alphas[15362], nullptr);
    EXPECT_EQ(test::LogCapture::errorLines(), 2) << test::LogCapture::text();
    EXPECT_NE(test::LogCapture::text().find("alpha picture 1 of 'WIDE' has no frame 15361"), std::string::npos)
        << test::LogCapture::text();
}

// Every kind of failure leaves its slot empty and writes a line, while frame 1 of the same pack
// still loads and the entries after the failing ones are still tried.
TEST_F(GfxListTest, BadEntriesFailOnlyTheirFrames)
{
    std::vector<GfxPackFile> files = {{"F0001.TGA", frame(4, 4, 8)}, {"F0002.TGA", frame(4, 4, 16)}};
    std::vector<uint8_t> pack = buildGfxPack(files);
    // A pack starts with a four-byte count followed by entries of fixed size, each beginning with
    // its name. The address skips the count, the first entry and the second entry's name, and so
    // hits the field right after that name.
    putLE32(pack.data() + 4 + kGfxPackEntrySize + kGfxPackNameSize, 0x7FFFFFF0);  // second entry past the end
    writeFile("GFX/BAD.MTU", pack);
    writeIni(formatGfxListSection("S", {{0, "BAD.MTU F 1 3 ANIM_TANK+0 NO_SHADOW", ""},
                                         {0, "BAD.MTU F 1 1 ANIM_BIGCHARS+8000 NO_SHADOW", ""},
                                         {0, "MISSING.MTU F 1 1 ANIM_TANK+9 NO_SHADOW", ""}}));
    test::LogCapture log;
    CGfxList list;
    LoadGFXList(list, "S");
    LoadGFXPacks(list, *tables, settings);
    EXPECT_NE(tables->sprites[15360], nullptr);
    EXPECT_EQ(tables->sprites[15361], nullptr) << "entry outside the pack";
    EXPECT_EQ(tables->sprites[15362], nullptr) << "frame missing from the directory: no stand-in";
    EXPECT_EQ(tables->sprites[15369], nullptr);
    const std::string& text = test::LogCapture::text();
    EXPECT_NE(text.find("F0002' lies outside the pack"), std::string::npos) << text;
    EXPECT_NE(text.find("F0003' is not in the directory"), std::string::npos) << text;
    // 26432 is the base of ANIM_BIGCHARS, 18432, plus the 8000 of the entry.
    EXPECT_NE(text.find("frame number 26432"), std::string::npos) << text;
    EXPECT_NE(text.find("'MISSING.MTU': cannot be read"), std::string::npos) << text;
    std::vector<GfxPackDirEntry> directory;
    // The count still says two entries, but the size passed in has room for one only, so the
    // directory is refused.
    EXPECT_FALSE(parseGfxPackDirectory(pack.data(), 4 + kGfxPackEntrySize, directory)) << "count past the file";
}

// Without a memory block the unload only warns and leaves the packs in place. With one it frees
// the block, clears both block fields and drops the packs.
TEST_F(GfxListTest, UnloadWritesItsTexts)
{
    test::LogCapture log;
    CGfxList list;
    list.packs.push_back(std::make_unique<GfxPackNode>());
    UnloadGFXList(list);
    EXPECT_EQ(test::LogCapture::text(), "[W] UnloadGFXList : no memblock to free...\n");
    EXPECT_EQ(list.packs.size(), 1u);
    // The block now belongs to the list: UnloadGFXList has to free it, and the test does not.
    list.pMemBlock = static_cast<uint8_t*>(std::malloc(64));
    list.lMemBlockSize = 64;
    // text() returns a reference to the captured log itself, so clearing it lets the next
    // comparison see only the second call's lines.
    test::LogCapture::text().clear();
    UnloadGFXList(list);
    EXPECT_EQ(test::LogCapture::text(), "UnloadGFXList frees : 64\n... Accumulated size: 0\n");
    EXPECT_EQ(list.pMemBlock, nullptr);
    EXPECT_EQ(list.lMemBlockSize, 0);
    EXPECT_TRUE(list.packs.empty());
}

// NO_ANIM has a value of its own, -255, which keeps "no sprite slot wanted" apart from the -1 of
// an unknown name.
TEST(GfxListNames, BasesTypesAndProcedures)
{
    EXPECT_EQ(gfxAnimBase("NO_ANIM"), -255);
    EXPECT_EQ(gfxAnimBase("ANIM_PARTYDELTA"), 23040);
    EXPECT_EQ(gfxAnimBase("anim_tank"), -1) << "names are matched exactly";
    EXPECT_EQ(gfxEntryType("LOAD_ON_3DCARD_SINGLE"), 14);
    EXPECT_EQ(gfxEntryType("RENDERSHADOW4"), 5);
    EXPECT_EQ(gfxModProc("MODPROC_INCLIGHTFILTERLOW"), 24);
    EXPECT_EQ(gfxModProc("MODPROC_HALFTONE"), 12);
}

}  // namespace
}  // namespace zq
