// Tests of the info bars: the energy bar's border and fill by the share left, the white trail after
// damage, the bar height by the bar width, labels and stacking, the own objects' build bar, and
// the quick-select frame drawn only while the selection has not faded out.
#include "hud/objectinfobars.h"
#include "behaviour/tests/minimaptestworld.h"
#include "commands/input/selectioncalls.h"
#include "commands/tests/fakeshell.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/processing/objectprocessing.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;
using zq::test::TypeTable;

namespace {

constexpr int16_t kUnit = 5;       // class 3, bars 40 wide
constexpr int16_t kWideUnit = 6;   // class 3, bars 80 wide
constexpr int16_t kField = 7;      // class 1, bars 40 wide, fill colour 0xFF00A000
constexpr int16_t kOther = 3;      // a party the local party 2 does not command

class InfoBarTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 1, {100})
            .set(kUnit, 36, {0, 40, 0})
            .set(kWideUnit, 98, {3})
            .set(kWideUnit, 1, {100})
            .set(kWideUnit, 36, {20, 80, 0})
            .set(kField, 98, {1})
            .set(kField, 36, {0, 40, 0})
            .set(kField, 120, {int32_t(0xFF00A000)})
            .setFloat(kSettingsRow, 413, 1.0f)  // unit energy as the type gives it
            .load();
        world().createSectorGrids(4096, 4096);
        world().initialState = 2;
        pipe.install();
        g_quickSelect.clear();
    }
    void TearDown() override
    {
        g_quickSelect.clear();
        world().deleteAllObjects();
        pipe.uninstall();
        ObjectWorldTest::TearDown();
    }
    _OBJECT* unit(int16_t type, int32_t energy, int16_t party = kOther)
    {
        _OBJECT* object = createMainObject(world(), party, type, 400, 300);
        if (object) {
            object->sMaxEnergy = 100;
            object->sEnergy = uint16_t(energy);
            object->sDisplayedEnergy = uint16_t(energy);
        }
        return object;
    }
    std::vector<std::string> drawn(_OBJECT* object, float opacity = 0.0f)
    {
        return pipe.record([&] { drawObjectInfoBars(object, opacity, 1.0f); });
    }

    test::PipeWorld pipe;
    test::TestFonts fonts;
};

TEST_F(InfoBarTest, TheEnergyBarsBorderAndFillFollowTheShareLeft)
{
    struct Case {
        int32_t energy;
        const char* border;
        const char* fill;
        const char* filled;
    };
    // Bars 40 wide and 5 high about (400, 300): x 380, top 298.
    const Case cases[] = {
        {100, "colour FF404040", "colour FF004000", "rect 380,298 419,302"},
        {50, "colour FF404000", "colour FF202000", "rect 380,298 399,302"},
        {20, "colour FF400000", "colour FF330C00", "rect 380,298 387,302"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        const std::vector<std::string> expected = {
            "blend 112", "colour FF404040", "rect 378,296 421,304",
            "blend 111", c.border,          "frame 378,296 421,304",
            c.fill,      c.filled,
        };
        EXPECT_EQ(drawn(unit(kUnit, c.energy)), expected);
        world().deleteAllObjects();
    }
}

TEST_F(InfoBarTest, LostEnergyShowsAsAWhiteTrailUntilTheDisplayCatchesUp)
{
    _OBJECT* object = unit(kUnit, 50);
    object->sDisplayedEnergy = 80;
    std::vector<std::string> lines = drawn(object);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"colour FFFFFFFF", "rect 400,298 411,302"}));
    // Healed: the displayed energy below the energy shows no trail.
    object->sDisplayedEnergy = 30;
    lines = drawn(object);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "colour FFFFFFFF"), 0);
}

TEST_F(InfoBarTest, TheBarHeightFollowsTheWidthUpToSeven)
{
    EXPECT_EQ(infoBarHeight(40), 5);
    EXPECT_EQ(infoBarHeight(80), 7);
    EXPECT_EQ(infoBarHeight(200), 7);
    EXPECT_EQ(infoBarHeight(0), 0);
    // 80 wide, 7 high about (400, 300): top 297; the brackets 20 apart first.
    const std::vector<std::string> lines = drawn(unit(kWideUnit, 100));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "line 390,300 390,295"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "line 405,295 410,295"), 1);
    EXPECT_EQ(lines.back(), "rect 360,297 439,303");
}

TEST_F(InfoBarTest, AResourceFieldWritesItsEnergyUnderAFourPixelBar)
{
    _OBJECT* field = unit(kField, 50, 0);
    const std::vector<std::string> lines = drawn(field);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "colour FF00A000"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "rect 380,300 399,303"), 1);
    const auto text = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("text", 0) == 0; });
    ASSERT_NE(text, lines.end());
    EXPECT_NE(text->find(" 50"), std::string::npos);
}

TEST_F(InfoBarTest, TheQuickSelectFrameFadesWithTheSelectionButTheBarsStay)
{
    _OBJECT* object = unit(kUnit, 100, 2);
    g_quickSelect.assign(3, object->sOpsId);
    ASSERT_EQ(cui_findObjectQs(object->sOpsId), 3);
    object->lScreenRect[0] = 380;
    object->lScreenRect[1] = 280;
    object->lScreenRect[2] = 420;
    object->lScreenRect[3] = 320;
    const auto texts = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("text", 0) == 0; });
    };
    const std::vector<std::string> faded = drawn(object, 0.0f);
    EXPECT_EQ(texts(faded), 0);
    EXPECT_EQ(std::count(faded.begin(), faded.end(), "rect 380,298 419,302"), 1);
    const std::vector<std::string> shown = drawn(object, 1.0f);
    EXPECT_EQ(texts(shown), 1);
    // The group's rectangle widened by 25, filled inset by 2.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "rect 357,257 443,343"), 1);
}

// The frame draws the draw list with the mask buffer on; the info bars come after it is off, and
// without the rectangle registration (flag bit 8) that lets tall tiles be drawn again over what
// was drawn, so no tile covers a bar. The flag is on again afterwards.
TEST_F(InfoBarTest, TheDrawListsBarsAreDrawnWithoutTheMaskBufferAndUnregistered)
{
    test::FakeShell shell;
    shell.gameView = {0, 0, 800, 600};
    installGameShell(&shell);
    _OBJECT* object = unit(kUnit, 100, 2);
    object->bSelected = 1;
    addToObjectPtrs(object, &world().lockList);
    CGfxEngineBrimel& gfx = *pipe.engine;
    gfx.createMinTileGrid(25, 19);  // the mask buffer needs the overdraw grid
    gfx.clearPipe();
    gfx.beginPipe();
    gfx.setAttr(GFXF_REGISTERRECTS);
    EXPECT_EQ(drawObjectList(world(), &world().drawList, true), 1);
    EXPECT_TRUE(gfx.testAttr(GFXF_REGISTERRECTS)) << "the frame's flag is back on";
    gfx.clearAttr(GFXF_REGISTERRECTS);
    std::vector<int32_t> maskSwitches;
    int32_t bars = 0;
    int32_t registeredBars = 0;
    for (const CGfxPipeCmd* c : gfx.pipe()) {
        if (c->sOpcode == GFXOP_MASKBUFFER)
            maskSwitches.push_back(CGfxPipeCmd::asInt(c->lParamA));
        if (c->sOpcode == GFXOP_DRAWRECT || c->sOpcode == GFXOP_DRAWFRAME) {
            ++bars;
            EXPECT_EQ(maskSwitches, (std::vector<int32_t>{1, 0})) << "drawn after the mask buffer is off";
            if (c->usFlags & GFXCMD_RECT)
                ++registeredBars;
        }
    }
    gfx.endPipe();
    gfx.clearPipe();
    EXPECT_EQ(maskSwitches, (std::vector<int32_t>{1, 0}));
    EXPECT_GT(bars, 0);
    EXPECT_EQ(registeredBars, 0);
    installGameShell(nullptr);
}

}  // namespace
