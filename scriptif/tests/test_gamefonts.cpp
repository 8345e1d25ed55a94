// The game's fonts loaded from the generated sample folder into the graphics resource list with
// gfx::loadFont, as the start-up loader does.
#include <gtest/gtest.h>

#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "platform/files/files.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/tests/samplefonts.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <string>

namespace zq {
namespace {

class GameFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::currentDirectory();
        platform::setCurrentDir(ZQ_BINARY_DIR "/data");
    }
    void TearDown() override
    {
        platform::setCurrentDir(previous);
        g_resGfx.freeAll();
    }
    std::string previous;
};

CPureGfxList* fontList(const char* name)
{
    return dynamic_cast<CPureGfxList*>(g_resGfx.findResource(name));
}

TEST_F(GameFonts, EveryNamedFontLoadsFromTheSampleFolder)
{
    ASSERT_EQ(test::LoadSampleFonts(), static_cast<int32_t>(gameFontNames().size()));
    for (const std::string& name : gameFontNames()) {
        const CPureGfxList* list = fontList(name.c_str());
        ASSERT_NE(list, nullptr) << name;
        EXPECT_NE(list->getAt('A'), nullptr) << name;
        EXPECT_NE(list->getAt(0xFC), nullptr) << name;
        EXPECT_EQ(list->getAt(' '), nullptr) << name;
    }
    // The in-game sizes grow with their number.
    EXPECT_LT(fontList("fnt_ig0")->getAt('A')->sHeight, fontList("fnt_ig15")->getAt('A')->sHeight);
}

TEST_F(GameFonts, ACaptionMeasuresAsItsGlyphsSay)
{
    ASSERT_GT(test::LoadSampleFonts(), 0);
    CFont font(fontList("fnt_system"));
    // At scale 2 "H" is 5 columns of ink and "i" 3, each after a 2-pixel bearing, plus spacing 1.
    EXPECT_EQ(font.getTextWidth(-1, "Hi"), (2 + 10 + 1) + (2 + 6 + 1));
    const char* caption = "Start a new game";
    int32_t sum = 0;
    for (const char* p = caption; *p; ++p) {
        const PUREGFX* g = font.glyph(static_cast<uint8_t>(*p));
        sum += *p == ' ' ? (font.glyph('A')->sOffX + font.glyph('A')->sWidth + 1) / 2 : g->sOffX + g->sWidth + 1;
    }
    EXPECT_EQ(font.getTextWidth(-1, caption), sum);
    // Eight rows of the 5 x 8 table at scale 2, the accents of the capitals included.
    EXPECT_EQ(font.maxExtent(), 16);
}

TEST_F(GameFonts, ALoadedListIsFilledNotReplacedAndAMissingFolderLoadsNothing)
{
    auto* existing = new CPureGfxList;
    ASSERT_TRUE(g_resGfx.add("fnt_tiny", existing));
    {
        platform::ScopedQueuedMessageBox box;
        EXPECT_FALSE(GfxLoadFont("gfx\\fonts\\none.fnt", "fnt_tiny"));
        ASSERT_EQ(box.box.shown().size(), 1u);
        EXPECT_EQ(box.box.shown()[0].text.rfind("funcLoadFont: error while loading font from file 'gfx\\fonts\\none.fnt'...", 0),
                  0u);
        // A path that leaves the game folder is refused the same way.
        EXPECT_FALSE(GfxLoadFont("..\\..\\fnt_tiny.fnt", "fnt_tiny"));
    }
    EXPECT_GT(test::LoadSampleFonts(), 0);
    EXPECT_EQ(fontList("fnt_tiny"), existing);
    EXPECT_NE(existing->getAt('a'), nullptr);
}

}  // namespace
}  // namespace zq
