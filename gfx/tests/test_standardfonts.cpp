// The game's named fonts bound to registered glyph lists: monospaced small fonts, the digit width
// of the digital and in-game fonts, fonts left alone when their glyphs are missing.
#include <gtest/gtest.h>

#include <string>

#include "gfx/fonts/fontfile.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

class StandardFonts : public ::testing::Test {
protected:
    // The registered lists are created with new and handed to resources, which frees them here.
    void TearDown() override { resources.freeAll(); }

    // Registers every game font of the sample folder but the one named.
    void registerSampleFonts(const std::string& except = "")
    {
        // With except given, bind meets exactly one font without glyphs; a name that matches
        // nothing registers them all.
        for (const std::string& name : gameFontNames()) {
            if (name == except)
                continue;
            auto* list = new CPureGfxList;
            // Glyphs are loaded for the pixel layout in force now. A failed assertion leaves only
            // this helper, not the calling test.
            ASSERT_TRUE(loadFontFile(fontFilePath(ZQ_BINARY_DIR "/data", name).c_str(), *list,
                                     g_pixelLayout16.selector));
            resources.add(name.c_str(), list);
        }
    }

    CResPtrListGfx resources;
    CStandardFonts fonts;
};

// Rebuilds the width expected from the digit rule: the offset, width and spacing of '0'. The font
// must have that glyph, as the pointer is used directly.
int32_t digitAdvance(const CFont& font)
{
    const PUREGFX* zero = font.glyph('0');
    return zero->sOffX + zero->sWidth + font.spacing();
}

TEST_F(StandardFonts, AllFontsBindAndTheSmallOnesAreMonospaced)
{
    registerSampleFonts();
    // bind returns the number of fonts that found their list. Asserting the full count means every
    // font checked below is bound.
    ASSERT_EQ(fonts.bind(resources), CStandardFonts::kCount);
    for (const std::string& name : gameFontNames()) {
        const CFont* font = fonts.find(name.c_str());
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->glyphList(), resources.findResource(name.c_str())) << name;
        const bool monospaced = name == "fnt_small" || name == "fnt_tiny";
        // A fixed width of 0 means proportional; the two small fonts take their widest glyph
        // instead.
        EXPECT_EQ(font->fixedWidth(), monospaced ? font->maxWidth() : 0) << name;
        if (monospaced) {
            EXPECT_GT(font->fixedWidth(), 0);
            // Narrow and wide letters must measure the same if the fixed width is really used for
            // text.
            EXPECT_EQ(font->getTextWidth(-1, "il"), font->getTextWidth(-1, "WM")) << name;
        }
    }
    // The upper-case name shows that the lookup ignores case; the two indexes pin the order of the
    // fonts.
    EXPECT_EQ(fonts.find("FNT_SYSTEM"), &fonts.at(0));
    EXPECT_EQ(fonts.find("fnt_ig15"), &fonts.at(22));
    EXPECT_EQ(fonts.find("fnt_unknown"), nullptr);
    EXPECT_EQ(fonts.find(nullptr), nullptr);
    // A reset drops the glyph lists and fixed widths, but the fonts can still be found by name.
    fonts.reset();
    EXPECT_EQ(fonts.at(0).glyphList(), nullptr);
    EXPECT_EQ(fonts.find("fnt_small")->fixedWidth(), 0);
}

TEST_F(StandardFonts, DigitalAndInGameFontsTakeTheDigitWidthOthersTheirAverage)
{
    registerSampleFonts();
    fonts.bind(resources);
    for (const std::string& name : gameFontNames()) {
        const CFont& font = *fonts.find(name.c_str());
        // The rule covers every name that begins with fnt_ig, not a fixed list.
        const bool digitRule = name == "fnt_digital" || name.rfind("fnt_ig", 0) == 0;
        EXPECT_EQ(font.defaultWidth(), digitRule ? digitAdvance(font) : font.averageWidth()) << name;
    }
}

TEST_F(StandardFonts, AMissingGlyphListLeavesItsFontAsItWas)
{
    registerSampleFonts("fnt_ig3");
    // Fonts exist and can be found before bind, so this one can be given a value to recognise; 77
    // would be overwritten if bind touched a font without glyphs.
    CFont& ig3 = *fonts.find("fnt_ig3");
    ig3.setDefaultWidth(77);
    EXPECT_EQ(fonts.bind(resources), CStandardFonts::kCount - 1);
    EXPECT_EQ(ig3.glyphList(), nullptr);
    EXPECT_EQ(ig3.defaultWidth(), 77);
    // A missing list skips its own font only; the next one is still bound.
    EXPECT_NE(fonts.find("fnt_ig4")->glyphList(), nullptr);
}

TEST_F(StandardFonts, WithoutADigitGlyphTheSpacingIsAdded)
{
    auto* list = new CPureGfxList;
    PUREGFX* a = pureGfx_new(2, 6, 8);
    // The list holds 'A' but no '0', so the digit width cannot be taken and the average width plus
    // the spacing takes its place.
    list->setAt('A', a);
    resources.add("fnt_digital", list);
    // An empty list still counts as found, so bind has to cope with a font that has no widest
    // glyph.
    resources.add("fnt_small", new CPureGfxList);  // no glyphs at all: width 0
    fonts.bind(resources);
    const CFont& digital = *fonts.find("fnt_digital");
    EXPECT_EQ(digital.defaultWidth(), digital.averageWidth() + digital.spacing());
    EXPECT_EQ(fonts.find("fnt_small")->fixedWidth(), 0);
}

TEST_F(StandardFonts, TheProgramFontsAreReachedByName)
{
    // These are the program's shared fonts, not the fixture's, and they can be found without any
    // bind in this test.
    EXPECT_EQ(gameFont("fnt_dialog"), standardFonts().find("fnt_dialog"));
    EXPECT_NE(gameFont("fnt_dialog"), nullptr);
    // The name must be complete; the fnt_ prefix is not added by the lookup.
    EXPECT_EQ(gameFont("dialog"), nullptr);
}

}  // namespace
}  // namespace zq
