// Bitmap fonts: metrics of characters, texts and lines, and font files read back.
#include <gtest/gtest.h>

#include <string>

#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/tgachunk.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

// A blank glyph of the size with the offsets; the list takes it.
PUREGFX* glyph(CPureGfxList& list, uint32_t code, int32_t width, int32_t height, int16_t offX = 0, int16_t offY = 0)
{
    // Two bytes a pixel and nothing drawn: the metrics depend on the size and offsets alone, so
    // the tests need no picture.
    PUREGFX* g = pureGfx_new(2, width, height);
    g->sOffX = offX;
    g->sOffY = offY;
    list.setAt(code, g);
    return g;
}

TEST(Font, AdvancesOfLettersSpacesTabsAndMissingGlyphs)
{
    CPureGfxList list;
    glyph(list, 'A', 10, 8, 1);
    glyph(list, 'B', 4, 8);
    CFont font(&list);
    // The average takes the bare widths, without offsets: (10 + 4) / 2 = 7. The tab and
    // missing-glyph widths below build on it.
    ASSERT_EQ(font.averageWidth(), 7);
    EXPECT_EQ(font.spacing(), 1);
    EXPECT_EQ(font.lineSpacing(), 1);
    EXPECT_EQ(font.tabSize(), 4);
    // A letter advances by its offset, width and spacing: 1 + 10 + 1 = 12 for A, and 0 + 4 + 1 = 5
    // for B in the sums below.
    EXPECT_EQ(font.getCharWidth('A'), 12);
    EXPECT_EQ(font.getCharWidth(' '), 6);
    // A tab is tabSize times the average plus spacing: 4 * (7 + 1) = 32.
    EXPECT_EQ(font.getCharWidth('\t'), 32);
    // No glyph: average + spacing, also for codes above 127 and past the list's end.
    EXPECT_EQ(font.getCharWidth('z'), 8);
    EXPECT_EQ(font.getCharWidth(0xE4), 8);
    // A count of -1 measures up to the terminating zero, while 2 stops before the tab and leaves
    // 12 + 5 = 17.
    EXPECT_EQ(font.getTextWidth(-1, "AB\t"), 12 + 5 + 32);
    EXPECT_EQ(font.getTextWidth(2, "AB\t"), 17);
    EXPECT_EQ(font.getTextWidth(10, "A"), 12);  // stops at the terminating zero
    EXPECT_EQ(font.getTextWidth(0, "AB"), 0);
    EXPECT_EQ(font.getTextWidth(-1, nullptr), 0);
    EXPECT_EQ(font.maxWidth(), 10);
}

TEST(Font, FixedWidthCountsEveryCharacterInTextsOnly)
{
    CPureGfxList list;
    glyph(list, 'A', 10, 8, 1);
    CFont font(&list);
    font.setFixedWidth(8);
    // The tab is one fixed cell like the letters, 3 * 8 = 24, and the single-character width below
    // ignores the setting.
    EXPECT_EQ(font.getTextWidth(-1, "AA\t"), 24);
    EXPECT_EQ(font.getCharWidth('A'), 12);
}

// Table and list share the same three sprites, so the table font must be checked first: building
// the list font rewrites their offsets.
TEST(Font, ListGlyphsAreNormalisedToTheTopmostOffsetTablesAreNot)
{
    CPureGfxList list;
    PUREGFX* a = glyph(list, 'a', 3, 6, 0, 3);
    PUREGFX* b = glyph(list, 'b', 3, 6, 0, 5);
    PUREGFX* c = glyph(list, 'c', 3, 6, 0, 4);
    PUREGFX* table[CFont::kGlyphCount] = {};
    table['a'] = a;
    table['b'] = b;
    table['c'] = c;
    CFont fromTable(table);
    // The glyph reaching lowest decides: b has offset 5 and height 6, which makes 11.
    EXPECT_EQ(fromTable.maxExtent(), 11);
    EXPECT_EQ(b->sOffY, 5);

    CFont font(&list);
    // The smallest offset, 3, is subtracted from all three, so 3, 5, 4 become 0, 2, 1. The extent
    // falls to 2 + 6 = 8, and the line height adds the line spacing of 1.
    EXPECT_EQ(a->sOffY, 0);
    EXPECT_EQ(b->sOffY, 2);
    EXPECT_EQ(c->sOffY, 1);
    EXPECT_EQ(font.maxExtent(), 8);
    EXPECT_EQ(font.getLineHeight(), 9);
    EXPECT_EQ(font.glyph('b'), b);
}

TEST(Font, WithoutGlyphsEverythingIsNeutral)
{
    CFont font;
    EXPECT_EQ(font.averageWidth(), 0);
    // With an average of 0 a missing glyph still advances by the spacing, 0 + 1.
    EXPECT_EQ(font.getCharWidth('x'), 1);
    EXPECT_EQ(font.glyph('x'), nullptr);
    CPureGfxList empty;
    font.setGlyphs(&empty);
    EXPECT_EQ(font.maxExtent(), 0);
    EXPECT_EQ(font.getLineHeight(), 1);
}

class FontFile : public ::testing::Test {
protected:
    std::string path() const { return m_folder.path() + "/test.fnt"; }

    // Glyphs of growing width at the codes given.
    bool write(const std::vector<uint16_t>& codes)
    {
        // The glyph sources hold raw pointers, so this vector must own the sprites until
        // writeFontFile has returned.
        std::vector<PureGfxPtr> sprites;
        std::vector<FontGlyphSource> glyphs;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Width i + 1 and vertical offset i tell the tests which entry of the code list a
            // loaded glyph came from.
            sprites.emplace_back(pureGfx_new(2, static_cast<int32_t>(i + 1), 3));
            reinterpret_cast<uint16_t*>(sprites.back()->pData)[0] = 0x7FFF;
            sprites.back()->sOffY = static_cast<int16_t>(i);
            glyphs.push_back({codes[i], sprites.back().get()});
        }
        return writeFontFile(path().c_str(), glyphs);
    }

    platform::test::TempFolder m_folder;
};

TEST_F(FontFile, GlyphsComeBackAtTheirCodesCompressedInTheDisplayFormat)
{
    ASSERT_TRUE(write({'A', 'B', 0xFC}));
    CPureGfxList list;
    ASSERT_TRUE(loadFontFile(path().c_str(), list, 1));
    // The list grows to the highest code plus one, 0xFC + 1 = 0xFD, and codes without a glyph stay
    // null, as 'C' does below.
    ASSERT_EQ(list.size(), 0xFDu);
    for (uint32_t code : {uint32_t('A'), uint32_t('B'), 0xFCu}) {
        const PUREGFX* g = list.getAt(code);
        ASSERT_NE(g, nullptr) << code;
        EXPECT_TRUE(g->usFlags & PGA_COMPRESSED);
        EXPECT_TRUE(g->usFlags & PGA_FORMAT0565);
    }
    EXPECT_EQ(list.getAt('B')->sWidth, 2);
    EXPECT_EQ(list.getAt(0xFC)->sOffY, 2);
    EXPECT_EQ(list.getAt('C'), nullptr);
}

TEST_F(FontFile, CodesAbove255AndRepeatedCodesAreSkipped)
{
    // The widths written are 1, 2, 3 and 4. The first A wins with width 1, and C keeps width 4, so
    // skipped entries still use up their place in the sequence.
    ASSERT_TRUE(write({'A', 300, 'A', 'C'}));
    CPureGfxList list;
    ASSERT_TRUE(loadFontFile(path().c_str(), list, 2));
    EXPECT_EQ(list.size(), size_t('C') + 1);
    EXPECT_EQ(list.getAt('A')->sWidth, 1);
    EXPECT_EQ(list.getAt('C')->sWidth, 4);
}

TEST_F(FontFile, AShorterIndexSequenceEndsTheReading)
{
    std::vector<PureGfxPtr> sprites;
    std::vector<uint8_t> record;
    CChunkFile file;
    ASSERT_TRUE(file.open(path().c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(file.addNamedChunk("[TGAs]") && file.addNamedSubChunk("[CharSet]"));
    // Three glyphs are written but two codes follow, so the third glyph has no code. Pairing goes
    // by position: y gets the second glyph, of width 2.
    for (int32_t i = 0; i < 3; ++i) {
        PureGfxPtr g(pureGfx_new(2, i + 1, 2));
        ASSERT_TRUE(CTGAUtilityChunkFile::encodeUncompressed(g.get(), record));
        ASSERT_TRUE(file.addNamedSubChunk("g") && file.writeChunkData(record.data(), int32_t(record.size())) &&
                    file.gotoParentChunk());
    }
    // One step up leaves [CharSet], which makes [ftIdx] its sibling under [TGAs].
    ASSERT_TRUE(file.gotoParentChunk() && file.addNamedSubChunk("[ftIdx]"));
    // Two steps up, out of "idx" and then "i", are needed before the next entry can be added
    // beside this one.
    for (uint16_t code : {uint16_t('x'), uint16_t('y')})
        ASSERT_TRUE(file.addNamedSubChunk("i") && file.addNamedSubChunk("idx") && file.writeChunkUShort(code) &&
                    file.gotoParentChunk() && file.gotoParentChunk());
    ASSERT_TRUE(file.close());
    CPureGfxList list;
    ASSERT_TRUE(loadFontFile(path().c_str(), list, 2));
    EXPECT_EQ(list.size(), size_t('y') + 1);
    EXPECT_EQ(list.getAt('y')->sWidth, 2);
}

TEST_F(FontFile, MissingOrDamagedFilesFail)
{
    CPureGfxList list;
    // This must run before the block below creates a file at the same path.
    EXPECT_FALSE(loadFontFile(path().c_str(), list, 2));
    EXPECT_FALSE(loadFontFile(nullptr, list, 2));
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(path().c_str(), CChunkFile::kModeCreate));
        // Four bytes are too few for a TGA header, so the glyph cannot be decoded although its
        // code entry is valid.
        ASSERT_TRUE(file.addNamedChunk("[TGAs]") && file.addNamedSubChunk("[CharSet]") &&
                    file.addNamedSubChunk("0") && file.writeChunkData("junk", 4));
        ASSERT_TRUE(file.gotoParentChunk() && file.gotoParentChunk() && file.addNamedSubChunk("[ftIdx]") &&
                    file.addNamedSubChunk("0") && file.addNamedSubChunk("idx") && file.writeChunkUShort('A'));
        ASSERT_TRUE(file.close());
    }
    EXPECT_FALSE(loadFontFile(path().c_str(), list, 2));
    EXPECT_EQ(list.getAt('A'), nullptr);
}

}  // namespace
}  // namespace zq
