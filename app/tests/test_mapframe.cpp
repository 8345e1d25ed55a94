// The sample skirmish map on screen: started through game-control command 1, in-game frames at
// 1024 x 768 on the OpenGL device under the software renderer draw its ground from the ground grid,
// the tree line over a unit standing behind it (drawn from its part table at its position and
// depth: shadow, body and party colour), the other party's base with its status ring, the pond's water shape and the local party's fog; the capture equals its
// golden, and scrolling by one cell composes one new column. The level script's banner scrolls
// with the game clock.

#include "app/control/appgameshell.h"
#include "app/frame/appactive.h"
#include "app/view/cinescope.h"
#include "app/startup/commandline.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/leavegame.h"
#include "app/world/levelground.h"
#include "app/level/levelstart.h"
#include "app/frame/mainloop.h"
#include "app/menu/menuframe.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/samplemapframe.h"
#include "app/typedata/typetables.h"
#include "app/typedata/unitgfx.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "app/tests/headlesswindow.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/session/sessioncontrol.h"
#include "app/input/ingamemouse.h"
#include "app/input/mouse.h"
#include "gui/text/contentbm.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "hud/screenfader.h"
#include "hud/squadbottompanel.h"
#include "hud/squadinfopanels.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/markup/content.h"
#include "hud/timerwindow.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/classes/scriptvarillo.h"
#include "scriptif/tests/samplefonts.h"
#include "gfx/fonts/standardfonts.h"
#include "map/level/levelcalls.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "map/fog/fowmap.h"
#include "objects/drawing/objectanimation.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace zq;

namespace {

// The view: the tree line (row 38) and the pond (columns 40 to 45, rows 40 to 44) on screen.
constexpr int32_t kViewX = 1088;
constexpr int32_t kViewY = 1024;
// A harvester of the local party standing just behind the tree line.
constexpr int16_t kUnitX = 1300;
constexpr int16_t kUnitY = 1212;

class MapFrameTest : public test::SampleMapFrameTest {
protected:
    // Game-control command 1, as the menu's Skirmish button posts it, carried out by the next frame.
    void startSampleMap()
    {
        postSampleMapStart();
        frames(1);
    }

    void frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            g_viewX = kViewX + m_scroll;
            g_viewY = kViewY;
            s_fakeNs += kFrameNs;
            GameFrame();
        }
    }

    std::vector<uint8_t> capture()
    {
        std::vector<uint8_t> rgb(size_t(g_gfxEngine.api().screen_getMem()));
        EXPECT_EQ(g_gfxEngine.api().screen_capture(rgb.data()), kWidth * kHeight * 3);
        return rgb;
    }

    static uint32_t pixel(const std::vector<uint8_t>& rgb, int32_t x, int32_t y)
    {
        const size_t at = (size_t(y) * kWidth + size_t(x)) * 3;
        return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
    }

    int32_t m_scroll = 0;
};

}  // namespace

TEST_F(MapFrameTest, TheSampleMapShowsGroundTreesWaterAndFogAndScrollsByOneColumn)
{
    startSampleMap();
    ASSERT_EQ(g_currentLevelPath, "skirmish1");
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(LevelGroundDrawSource(), nullptr);
    _OBJECT* unit = createMainObject(m_world, 1, 2, kUnitX, kUnitY);
    ASSERT_NE(unit, nullptr);
    // The local party sees the pond; the rest of the view keeps its fog.
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    // The level script fades the screen in from black over 2,000 ms of real time.
    frames(130);
    ASSERT_EQ(g_screenFader.getColor(), 0u);
    EXPECT_NE(unit->lScreenRect[0], kUnsetScreenCoord) << "the unit behind the tree line is drawn";

    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    test::expectGolden("map_skirmish1", rgb, kWidth, kHeight, "app/tests/golden");
    // The unit's body (its sprite's corner at the unit's point) shows its top rows above the tree
    // line; the rest lies under the trees.
    const int32_t unitX = kUnitX - kViewX + 16, unitY = kUnitY - kViewY;
    EXPECT_NE(pixel(rgb, unitX, unitY + 2), pixel(rgb, unitX - 100, unitY + 2));
    EXPECT_EQ(pixel(rgb, unitX, unitY + 10), pixel(rgb, unitX - 100, unitY + 10));
    // The pond's water shape (its texture's fill) over the pond's ground.
    EXPECT_EQ(pixel(rgb, 288, 336), 0x316BBDu);

    CGroundTexGrid& grid = g_gfxEngine.groundGrid();
    EXPECT_EQ(grid.columns(), 18);
    EXPECT_EQ(grid.rows(), 14);
    const int64_t composed = grid.cellsComposed();
    frames(1);
    EXPECT_EQ(grid.cellsComposed(), composed) << "a frame at the same place composes nothing";
    m_scroll = 64;
    frames(1);
    EXPECT_EQ(grid.cellsComposed(), composed + grid.rows()) << "one new column";
}

// Halfway through a fade-in from black, with the mission timer box open over the faded frame.
TEST_F(MapFrameTest, AHalfFadedFrameShowsTheTimerBoxOverTheFader)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    frames(120);
    // The timer box's digital font, bound as the program binds it at start-up.
    ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
    standardFonts().bind(g_resGfx);
    ASSERT_NE(gameFont("fnt_digital"), nullptr);
    const CTimerWindow kept = g_timerWindow;
    g_timerWindow.setBGText("88:88");
    g_timerWindow.setText("01:23");
    g_timerWindow.open();
    ScreenFaderSet(0xFF000000);
    ScreenFaderFadeIn();
    ScreenFaderAdvance(1000);
    ASSERT_EQ(g_screenFader.getColor(), 0x7F000000u);
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    g_timerWindow = kept;
    standardFonts().reset();
    test::expectGolden("map_skirmish1_faded", rgb, kWidth, kHeight, "app/tests/golden");
    // The pond's water at half its brightness.
    const uint32_t water = pixel(rgb, 288, 336);
    EXPECT_NEAR(double(water >> 16), double(0x31) / 2, 2.0);
    EXPECT_NEAR(double(water & 0xFF), double(0xBD) / 2, 2.0);
}

// A unit under the resting mouse: its hover panel above the pointer and, half slid in, its bottom
// panel; the game's fonts set the panels' texts.
TEST_F(MapFrameTest, AUnitUnderTheRestingMouseShowsItsHoverPanelAndSlidesInItsBottomPanel)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    _OBJECT* unit = createMainObject(m_world, 1, 2, 1376, 1344);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
    standardFonts().bind(g_resGfx);
    ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", g_tdb));
    const CContentStyle keptStyle = g_contentStyle;
    setContentFactory(_content_bm::create);
    for (int32_t i = 0; i < CContentStyle::kFontCount; ++i)
        g_contentStyle.fonts[i] = gameFont(("fnt_ig" + std::to_string(i)).c_str());
    frames(130);
    ASSERT_NE(unit->lScreenRect[0], kUnsetScreenCoord);
    g_mouseX = int16_t((unit->lScreenRect[0] + unit->lScreenRect[2]) / 2 - kViewX);
    g_mouseY = int16_t((unit->lScreenRect[1] + unit->lScreenRect[3]) / 2 - kViewY);
    g_mouse.reset();
    // The mouse rests after 250 ms; the panel then slides in for 600 ms: stop about halfway.
    frames(36);
    const bool hover = g_hoverInfo.hasRows();
    const int16_t slide = g_pointedPanel.sState;
    const float fraction = g_pointedPanel.slideFraction();
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    g_contentStyle = keptStyle;
    setContentFactory(nullptr);
    g_tdb.clear();
    standardFonts().reset();
    g_pointedPanel.reset();
    g_hoverInfo.setObject(nullptr, 0, 0);
    EXPECT_TRUE(hover);
    EXPECT_EQ(slide, CSquadBottomPanel::kSlidingIn);
    EXPECT_GT(fraction, 0.2f);
    EXPECT_LT(fraction, 0.8f);
    test::expectGolden("hud_skirmish1", rgb, kWidth, kHeight, "app/tests/golden");
}

// A double click on the unit opens its detail panel at the mouse (it grows for 500 ms, then shows
// the unit's detail text framed, the cursor turned to the panel's); then the developer's cache
// viewer (texture statistics 1) shows the sprite caches in their grid over the frame.
TEST_F(MapFrameTest, ADoubleClickedUnitShowsItsDetailPanelAndTheCacheViewerItsGrid)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    _OBJECT* unit = createMainObject(m_world, 1, 2, 1376, 1344);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
    standardFonts().bind(g_resGfx);
    ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", g_tdb));
    const CContentStyle keptStyle = g_contentStyle;
    setContentFactory(_content_bm::create);
    for (int32_t i = 0; i < CContentStyle::kFontCount; ++i)
        g_contentStyle.fonts[i] = gameFont(("fnt_ig" + std::to_string(i)).c_str());
    InstallHudActions();
    frames(130);
    ASSERT_NE(unit->lScreenRect[0], kUnsetScreenCoord);
    g_mouseX = int16_t((unit->lScreenRect[0] + unit->lScreenRect[2]) / 2 - kViewX);
    g_mouseY = int16_t((unit->lScreenRect[1] + unit->lScreenRect[3]) / 2 - kViewY);
    g_mouse.reset();
    frames(2);
    g_igMouse.openDetailAtMouse = true;  // what the left double click sets
    frames(40);
    const bool detail = g_detailInfo.hasRows();
    const int16_t cursor = g_overlay.cursor;
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    // The cache viewer draws last, over everything.
    g_devVars.textureStats = 1;
    frames(1);
    DrawGameFrame();
    const std::vector<uint8_t> caches = capture();
    g_devVars.textureStats = 0;
    SetInfoPanelCalls({});
    SetDetailPanelCalls({});
    g_detailInfo.setObject(nullptr, 0, 0);
    g_hoverInfo.setObject(nullptr, 0, 0);
    g_pointedPanel.reset();
    g_contentStyle = keptStyle;
    setContentFactory(nullptr);
    g_tdb.clear();
    standardFonts().reset();
    EXPECT_TRUE(detail);
    EXPECT_EQ(cursor, kCursorDetailPanel);
    test::expectGolden("hud_skirmish1_detail", rgb, kWidth, kHeight, "app/tests/golden");
    test::expectGolden("hud_skirmish1_caches", caches, kWidth, kHeight, "app/tests/golden");
}

// The level script's banner, a 256-pixel window into a 512-pixel panorama moving 128 pixels a
// second of game time: each in-game frame moves it by the frame's game time, a paused game holds
// it, and it comes to rest where the window shows the panorama's right half.
TEST_F(MapFrameTest, TheLevelScriptsBannerScrollsWithTheGameClockAndRestsAtThePanoramasEdge)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    CScriptVarIllo* banner = nullptr;
    for (int32_t i = 0; i < 10 && !banner; ++i) {
        frames(1);
        for (CScriptVar* var : gameIllos()) {
            auto* illo = dynamic_cast<CScriptVarIllo*>(var);
            if (illo && illo->bVisible)
                banner = illo;
        }
    }
    ASSERT_NE(banner, nullptr) << "the level script shows its banner";
    EXPECT_EQ(banner->sW, 256);
    ASSERT_EQ(banner->imageWidth(), 512);
    ASSERT_FALSE(banner->bTileable);

    // Ten frames of 16 ms real time, each moving the game clock by the game's speed.
    const float start = banner->fXOfs;
    frames(10);
    const int32_t gameMs = int32_t(16 * g_speedFactor);
    ASSERT_EQ(g_frameMs, gameMs);
    EXPECT_NEAR(banner->fXOfs - start, 128.0f * float(10 * gameMs) / 1000.0f, 0.001f);
    EXPECT_EQ(banner->sXOfs, int16_t(banner->fXOfs));

    const uint8_t paused = g_gamePaused;
    g_gamePaused = 1;
    const float held = banner->fXOfs;
    frames(10);
    g_gamePaused = paused;
    EXPECT_EQ(banner->fXOfs, held) << "no game time passes while the game is paused";

    frames(150);
    EXPECT_EQ(banner->sXOfs, 256);
    EXPECT_EQ(banner->fXOfs, 256.0f);
}

