// Rich text: pieces cut by the inline codes, their fonts, colours and icons, and the word wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/engine/partycolors.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

class RichText : public ::testing::Test {
protected:
    void SetUp() override { contentIconsReset(); }
    void TearDown() override
    {
        g_resGfx.freeAll();
        contentIconsReset();
        setInterfaceSymbolLookup(nullptr);
    }

    // Lays the text out and answers its pieces.
    const _content_bm& lay(const char* text, int32_t wrap = 0, int16_t align = 1)
    {
        content.setText(text);
        content.layout(wrap, align);
        return content;
    }
    const _contentChunk_bm& piece(int32_t i) const { return static_cast<const _contentChunk_bm&>(content.chunk(i)); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < content.chunkCount(); ++i)
            out.push_back(piece(i).isIcon() ? "[icon]" : piece(i).getText());
        return out;
    }

    // A sprite list "GUI_sgmisc" with blocks of the given heights.
    void addMiscSigns(std::initializer_list<std::pair<int32_t, int32_t>> indexHeight)
    {
        auto* list = new CPureGfxList;
        for (auto [index, height] : indexHeight)
            list->setAt(size_t(index), test::TestFonts::block(20, height));
        ASSERT_TRUE(g_resGfx.add("GUI_sgmisc", list));
    }

    test::TestFonts fonts;
    _content_bm content;
};

TEST_F(RichText, WordsWrapAndALineEndsWithoutItsTrailingGap)
{
    // "a" is 6 wide, a space 3: the two words need 15, the wrap gives 10.
    lay("a b", 10);
    ASSERT_EQ(content.chunkCount(), 2);
    EXPECT_EQ(piece(0).trailingGap, 3);
    EXPECT_EQ(content.position(1).y, 10);
    EXPECT_EQ(content.getWidth(), 6);
    EXPECT_EQ(content.getHeight(), 20);
    // Unwrapped the gap stays between the words but not after the last.
    lay("a b  ");
    EXPECT_EQ(content.position(1).x, 9);
    EXPECT_EQ(content.getWidth(), 15);
}

TEST_F(RichText, AHyphenatedWordWrapsAfterTheHyphen)
{
    lay("ab-cd", 20);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab-", "cd"}));
    EXPECT_EQ(content.position(1).x, 0);
    EXPECT_EQ(content.position(1).y, 10);
    lay("ab-cd", 30);
    EXPECT_EQ(content.position(1).x, 18);
}

TEST_F(RichText, FontCodesFollowTheDeltaAndUnbalancedClosesKeepTheStartFont)
{
    g_contentStyle.fontDelta = 2;
    lay("[f:2]a[/f]b [/f][/f]c [f:99]d [f:-50]e");
    ASSERT_EQ(content.chunkCount(), 5);
    EXPECT_EQ(piece(0).font, fonts.font(4));
    EXPECT_EQ(piece(1).font, fonts.font(2));
    EXPECT_EQ(piece(2).font, fonts.font(2));
    EXPECT_EQ(piece(3).font, fonts.font(8));  // clamped
    EXPECT_EQ(piece(4).font, fonts.font(0));
    EXPECT_EQ(piece(0).height, fonts.font(4)->getLineHeight());
}

TEST_F(RichText, ColourUnderlineAndUnknownCodes)
{
    g_contentStyle.defaultColor = 0xFF112233;
    lay("[c:FF000080]red [U]under[/u] [/c][/C]plain [c]x [zz:1]y [c:00FF00FF]g");
    // The space between two codes makes an empty piece that only carries the gap.
    EXPECT_EQ(texts(), (std::vector<std::string>{"red", "under", "", "plain", "x", "y", "g"}));
    EXPECT_EQ(piece(0).color, 0x80FF0000u);
    EXPECT_FALSE(piece(0).underline);
    EXPECT_TRUE(piece(1).underline);
    EXPECT_EQ(piece(1).color, 0x80FF0000u);
    EXPECT_EQ(piece(2).trailingGap, 3);
    EXPECT_EQ(piece(3).color, 0xFF112233u);
    EXPECT_EQ(piece(4).color, 0xFF112233u);  // "[c]" without ':' does nothing
    EXPECT_EQ(piece(6).color, 0xFF00FF00u);
}

TEST_F(RichText, LineFeedsAndUnclosedBrackets)
{
    lay("a\n\nb");
    ASSERT_EQ(content.chunkCount(), 3);
    EXPECT_TRUE(piece(0).hasLineBreak());
    EXPECT_EQ(piece(1).getText(), std::string());
    EXPECT_EQ(piece(1).height, 10);
    EXPECT_EQ(content.position(2).y, 20);
    EXPECT_EQ(content.getHeight(), 30);
    lay("a\n");
    EXPECT_EQ(content.getHeight(), 10);
    // A "[" with no "]" after it is text up to the end.
    lay("x [f:3 y[z");
    EXPECT_EQ(texts(), (std::vector<std::string>{"x", "[f:3", "y[z"}));
    lay("");
    EXPECT_EQ(content.chunkCount(), 0);
    EXPECT_EQ(content.getWidth(), 0);
    EXPECT_EQ(content.getHeight(), 0);
}

TEST_F(RichText, IconsTakeTheirSpriteSizeAndSitOnTheLineBottom)
{
    addMiscSigns({{0, 20}, {11, 8}, {12, 8}});
    lay("ab [i:3000]c [i:3000,-4]");
    ASSERT_EQ(texts(), (std::vector<std::string>{"ab", "[icon]", "c", "[icon]"}));
    EXPECT_EQ(piece(1).width, 20);
    EXPECT_EQ(piece(1).height, 20);
    EXPECT_EQ(piece(3).width, 12);
    EXPECT_EQ(piece(3).iconGrow, -4);
    // The 10-pixel words move down by 10 beside the 20-pixel icon.
    EXPECT_EQ(content.position(0).y, 10);
    EXPECT_EQ(content.position(1).y, 0);
    EXPECT_EQ(content.position(2).x, 12 + 3 + 20);
    // "[i:x]" without digits is icon 0, an icon without sprite is 0 x 0 plus its growth.
    lay("[i:x][i:3999,2]");
    EXPECT_EQ(piece(0).icon, 0);
    EXPECT_EQ(piece(1).width, 4);
}

TEST_F(RichText, IconLookupRangesColoursAndBlends)
{
    addMiscSigns({{11, 8}, {12, 8}});
    EXPECT_NE(contentIconLookup(3011).sprite, nullptr);
    EXPECT_EQ(contentIconLookup(3011).color, 0xFFFFFFFFu);
    EXPECT_EQ(contentIconLookup(3012).color, 0xFFA0A0A0u);
    EXPECT_EQ(contentIconLookup(3012).blend, 4);
    EXPECT_EQ(contentIconLookup(5).sprite, nullptr);  // no "GUI_MapMisc": none, and not searched again
    EXPECT_EQ(contentIconLookup(5).blend, 6);
    EXPECT_EQ(contentIconLookup(5).color, 0xC4FFFFFFu);
    EXPECT_EQ(contentIconLookup(2001).blend, 7);
    EXPECT_EQ(contentIconLookup(5000).sprite, nullptr);
    EXPECT_EQ(contentIconLookup(5000).blend, 0);

    static PUREGFX* symbol = test::TestFonts::block(4, 4);
    setInterfaceSymbolLookup([](int32_t m) { return m == 55 || m == 7 ? symbol : nullptr; });
    const GfxPartyColors saved = g_gfxPartyColors;
    g_gfxPartyColors.colors[2] = 0xFF0000FF;
    EXPECT_EQ(contentIconLookup(1207).sprite, symbol);
    EXPECT_EQ(contentIconLookup(1207).blend, 4);
    EXPECT_EQ(contentIconLookup(1207).color, 0xFF7F7FFFu);
    EXPECT_EQ(contentIconLookup(1255).blend, 1);
    EXPECT_EQ(contentIconLookup(4007).color, 0xFF606060u);
    EXPECT_EQ(contentIconLookup(4107).sprite, symbol);
    g_gfxPartyColors = saved;
    pureGfx_free(symbol);
}

TEST_F(RichText, RightAndCentreAlignmentShiftShorterLines)
{
    // Lines of 18 and 6 pixels.
    for (int16_t align : {3, 6, 9}) {
        lay("aaa\nb", 0, align);
        EXPECT_EQ(content.position(1).x, 12) << align;
    }
    for (int16_t align : {2, 5, 8}) {
        lay("aaa\nb", 0, align);
        EXPECT_EQ(content.position(1).x, 6) << align;
    }
    lay("aaa\nb", 0, 4);
    EXPECT_EQ(content.position(1).x, 0);
}

}  // namespace
}  // namespace zq
