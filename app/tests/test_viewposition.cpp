// The view position kept inside the map, group anchors, hover tracking of markers, the video
// panel's start layout and the fade-out of the game's sounds.

#include "app/input/mouse.h"
#include "app/level/levelglobals.h"
#include "app/view/igvpanel.h"
#include "app/view/viewposition.h"
#include "gfx/display/igvtable.h"
#include "gfx/draw/drawutils.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using zq::test::CapturedLog;

namespace {

// Fixes the screen at 800 x 600, from which the expected positions follow, and takes the hover
// callbacks out again after each test.
class ViewPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_screenWidth = 800;
        g_screenHeight = 600;
        g_viewX = 0;
        g_viewY = 0;
    }
    void TearDown() override { SetHoverServices(HoverServices{}); }
};

// The callbacks name a marker by its index in this array, found by pointer subtraction, so g_under
// must point into it or be null.
_OBJECT g_markers[2];
_OBJECT* g_under = nullptr;
std::vector<std::string> g_hoverCalls;

// Ignores the position it is asked about: a test picks the marker under the pointer by setting
// g_under.
_OBJECT* findUnder(int32_t, int32_t, int32_t, int32_t)
{
    return g_under;
}
bool enter(_OBJECT* object)
{
    g_hoverCalls.push_back("enter " + std::to_string(object - g_markers));
    return true;
}
bool leave(_OBJECT* object)
{
    g_hoverCalls.push_back("leave " + std::to_string(object - g_markers));
    return true;
}

}  // namespace

TEST_F(ViewPositionTest, ClampingKeepsTheViewInsideTheMap)
{
    struct Case {
        int32_t x, y, mapWidth, mapHeight, wantX, wantY;
    };
    // The largest position is the map size less the screen size, here 2000 - 800 = 1200 and 2000 -
    // 600 = 1400. For the 500 x 400 map that is negative, and the lower bound 0 wins.
    const Case cases[] = {
        {-5, -1, 2000, 2000, 0, 0},
        {1500, 1500, 2000, 2000, 1200, 1400},
        {300, 200, 2000, 2000, 300, 200},
        {100, 50, 500, 400, 0, 0},  // a map narrower than the screen ends at 0
        {1200, 1400, 2000, 2000, 1200, 1400},
    };
    for (const Case& c : cases) {
        g_viewX = c.x;
        g_viewY = c.y;
        ClampViewPos(c.mapWidth, c.mapHeight);
        EXPECT_EQ(g_viewX, c.wantX) << c.x;
        EXPECT_EQ(g_viewY, c.wantY) << c.y;
    }
}

TEST_F(ViewPositionTest, CentringAndScrolling)
{
    // Centring subtracts half the screen, 400 and 300, and then clamps: 0 - 400 becomes 0, 4000 -
    // 400 = 3600 becomes 3200, and 1000 - 400 = 600 stays.
    CenterViewOn(0, 0, 4000, 3000);
    EXPECT_EQ(g_viewX, 0);
    EXPECT_EQ(g_viewY, 0);
    CenterViewOn(4000, 3000, 4000, 3000);
    EXPECT_EQ(g_viewX, 3200);
    EXPECT_EQ(g_viewY, 2400);
    CenterViewOn(1000, 1000, 4000, 3000);
    EXPECT_EQ(g_viewX, 600);
    EXPECT_EQ(g_viewY, 700);
    // Scrolling starts from the position just set: 600 - 32 = 568, and 700 + 4000 is clamped to
    // 3000 - 600 = 2400.
    ScrollViewBy(-32, 4000, 4000, 3000);
    EXPECT_EQ(g_viewX, 568);
    EXPECT_EQ(g_viewY, 2400);
}

TEST_F(ViewPositionTest, GroupAveragesRoundEachMemberAndDivideWholly)
{
    // 34 / 3 is cut to 11. An empty group gives 0 rather than dividing by its size.
    EXPECT_EQ(GroupAverageX({{10, 0, 0.0f}, {11, 0, 0.0f}, {13, 0, 0.0f}}), 11);
    EXPECT_EQ(GroupAverageX({}), 0);
    EXPECT_EQ(GroupAverageY({}), 0);
    // 100 - 11.76 / 1.176 = 90; 50 - 0 = 50; 200 - 58.8 / 1.176 = 150: (90 + 50 + 150) / 3 = 96.
    EXPECT_EQ(GroupAverageY({{0, 100, 11.76f}, {0, 50, 0.0f}, {0, 200, 58.8f}}), 96);
    // Each member is rounded first: 10.6 → 11 and 20.5 → 21.
    EXPECT_EQ(GroupAverageY({{0, 11, 0.4704f}, {0, 21, 0.588f}}), 16);
}

TEST_F(ViewPositionTest, HoverLeavesTheOldMarkerBeforeEnteringTheNew)
{
    g_hoverCalls.clear();
    HoverServices services;
    services.findMarker = findUnder;
    services.enter = enter;
    services.leave = leave;
    SetHoverServices(services);
    g_under = &g_markers[0];
    HoverTracking();
    // The same marker again: no second "enter" is expected. The repeated call with no marker below
    // likewise adds no second "leave".
    HoverTracking();
    g_under = &g_markers[1];
    HoverTracking();
    g_under = nullptr;
    HoverTracking();
    HoverTracking();
    EXPECT_EQ(g_hoverCalls, (std::vector<std::string>{"enter 0", "leave 0", "enter 1", "leave 1"}));
    EXPECT_EQ(HoveredMarker(), nullptr);
}

TEST_F(ViewPositionTest, TheLevelResetPutsTheVideoPanelIntoItsFirstLayout)
{
    g_igvPanel = IgvPanel{};
    // Values that differ from the expected ones, so that the reset has something to clear.
    g_igvPanel.extra[2] = 5.0f;
    g_igvPanel.extraShort = 9;
    ResetLevelGlobals();
    EXPECT_EQ(g_igvPanel.y, -66.0f);
    EXPECT_EQ(g_igvPanel.yTarget, -66.0f);
    EXPECT_EQ(g_igvPanel.enable, 1);
    EXPECT_EQ(g_igvPanel.extra[2], 0.0f);
    EXPECT_EQ(g_igvPanel.frame, 6944);
    EXPECT_EQ(g_igvPanel.targetFrame, 6944);
    EXPECT_EQ(g_igvPanel.extraShort, 0);
    EXPECT_EQ(g_igvPanel.state, 0x501);
}

TEST_F(ViewPositionTest, AHiddenVideoPanelStartsWithoutVideosAndHandsItsPositionToTheDrawing)
{
    // Sets up the video table before igv_define adds an entry, whose presence or absence then
    // shows through igv_first.
    igv_init();
    g_igvPanel = IgvPanel{};
    g_igvPanel.shownPosition = 0.0f;  // shown: the videos stay
    igv_define(1, "a.igv", 0, 0, -1);
    SetIgvPanelMode(2);
    EXPECT_NE(igv_first(), nullptr);
    g_igvPanel.shownPosition = kIgvSlidOutValue;  // hidden: they go
    SetIgvPanelMode(2);
    EXPECT_EQ(igv_first(), nullptr);

    // Brings the panel back to its start values, so the y of -66 expected below comes from the
    // reset, and only extra[1] is set by hand.
    ResetLevelGlobals();
    g_igvPanel.extra[1] = 12.5f;
    HandIgvPanelToDrawUtils();
    EXPECT_EQ(drawUtils().panelX, 0.0f);
    EXPECT_EQ(drawUtils().panelY, -66.0f);
    EXPECT_EQ(drawUtils().barColumn, 12.5f);
    EXPECT_NE(drawUtils().tables, nullptr);
    // The context outlives the test, so it is emptied to keep the panel's values and table pointer
    // from later tests.
    drawUtils() = DrawUtilsContext{};
}

TEST_F(ViewPositionTest, FadingOutTheGameSoundsResetsTheFadersAndTellsThePeers)
{
    CapturedLog::clear();
    // The hook is in place only around the call, so the list holds just its output. The comparison
    // is exact, in order: the local engine's calls come first, then those to the network peers.
    setLogOutputHook(CapturedLog::hook);
    FadeOutGameSounds();
    setLogOutputHook(nullptr);
    EXPECT_EQ(CapturedLog::calls(),
              (std::vector<std::string>{"CSoundEngine::fadeOut 0 1000\n", "CSoundEngine::setFadeSFX 1.0\n",
                                        "CSoundEngine::setFadeVoice 1.0\n",
                                        "CSoundEngine::setFadeMusic 1.0\n",
                                        "CSoundEngine_net::music_fadeTo 100 1000\n",
                                        "CSoundEngine_net::voice_fadeTo 100 1000\n",
                                        "CSoundEngine_net::sfx_fadeTo 100 1000\n"}));
}
