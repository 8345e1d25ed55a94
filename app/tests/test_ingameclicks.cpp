// The sample skirmish map through the real main loop with window mouse messages: a left click
// selects a unit, a right click on the ground sends it there, a drag selects two units, a double
// click opens the detail panel of the unit under the mouse, and the mouse resting at the right edge
// scrolls the view.

#include "app/control/appgameshell.h"
#include "app/control/gamecontrol.h"
#include "app/frame/appactive.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/frame/mainloop.h"
#include "app/input/ingamemouse.h"
#include "app/input/mouse.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/headlesswindow.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/samplemapframe.h"
#include "app/typedata/unitgfx.h"
#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/view/viewposition.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "hud/screenfader.h"
#include "behaviour/economy/resnetworks.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/tests/golden.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "map/level/levelcalls.h"
#include "objects/interface/objectcalls.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

std::vector<int32_t> g_detailOpened;
bool g_detailRows = false;
bool detailHasRows()
{
    return g_detailRows;
}
bool detailOpen(_OBJECT* object, int32_t, int32_t)
{
    g_detailOpened.push_back(object->sObjNr);
    g_detailRows = true;
    return true;
}
void detailClear()
{
    g_detailRows = false;
}

class InGameClicksTest : public zq::test::SampleMapFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SampleMapFrameTest::SetUp());
        InstallHudActions();
        m_frames = CurrentFrameHandlers();
        SetFrameHandlers({nullptr, GameFrame});
        g_detailOpened.clear();
        g_detailRows = false;
        InfoPanelCalls panels;
        panels.detailHasRows = detailHasRows;
        panels.detailOpen = detailOpen;
        SetInfoPanelCalls(panels);
        SetDetailPanelCalls({detailHasRows, detailClear});
    }
    void TearDown() override
    {
        SetFrameHandlers(m_frames);
        SetInfoPanelCalls({});
        SetDetailPanelCalls({});
        SampleMapFrameTest::TearDown();
    }

    // Game-control command 1, as the menu's Skirmish button posts it.
    void startSampleMap()
    {
        postSampleMapStart();
        // The in-game frame carries the command out (the menu's frame would, in the program).
        s_fakeNs += kFrameNs;
        GameFrame();
    }
    // The sample map started with the interface on and run in for 130 turns. The level's graphics
    // script is not run here: the cursor pictures and the placement tile are loaded in fresh lists
    // (an earlier test of the process may have left lists cached by its own engine), and lists an
    // earlier test looked for in vain are looked for again.
    void startWithCursorPictures()
    {
        startSampleMap();
        cui_enable(true);
        for (const char* list : {"GUI_BigCursors", "GUI_Icons128"}) {
            g_resGfx.remove(list);
            ASSERT_TRUE(GfxLoadSpriteList("gfx\\interface.gfx", list, list, false)) << list;
        }
        g_resFinderGfx.resetAll();
        step(130);
    }
    // One turn of the main loop (the window's messages, then the frame), the clock 16 ms on.
    void step(int32_t turns = 1)
    {
        for (int32_t i = 0; i < turns; ++i) {
            s_fakeNs += kFrameNs;
            MainLoopStep();
        }
    }
    void post(uint32_t message, uint64_t wParam, int32_t x, int32_t y)
    {
        m_windows.postMessage(g_gameWindow, message, wParam, makeLParam(x, y));
    }
    void click(int32_t x, int32_t y, bool right = false)
    {
        post(WM_MOUSEMOVE, 0, x, y);
        post(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, x, y);
        post(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, x, y);
        step();
    }
    // The local party's harvesters, as the level placed them.
    std::vector<_OBJECT*> ownHarvesters()
    {
        std::vector<_OBJECT*> out;
        for (_OBJECT* object : objectPtrsMembers(&m_world.mainUsed))
            if (object->sParty == getLocalParty() && object->sGroup == 2 && !object->bDeleted)
                out.push_back(object);
        std::sort(out.begin(), out.end(),
                  [](const _OBJECT* a, const _OBJECT* b) { return objectAnchor(a).y < objectAnchor(b).y; });
        return out;
    }
    // Where an object shows on the screen: the middle of the rectangle its drawing covered (map
    // pixels), less the view.
    static void screenPoint(const _OBJECT* object, int32_t& x, int32_t& y)
    {
        zq::ScreenRect rect;
        do_obj_getScreenRect(object, rect);
        x = (rect.left + rect.right) / 2 - g_viewX;
        y = (rect.top + rect.bottom) / 2 - g_viewY;
    }
    static bool isSelected(const _OBJECT* object)
    {
        const std::vector<_OBJECT*> chosen = cui_collectSelected();
        return std::find(chosen.begin(), chosen.end(), object) != chosen.end();
    }

    // The frame drawn again and read back (1024 x 768, RGB).
    std::vector<uint8_t> capture()
    {
        DrawGameFrame();
        std::vector<uint8_t> rgb(size_t(g_gfxEngine.api().screen_getMem()));
        EXPECT_EQ(g_gfxEngine.api().screen_capture(rgb.data()), kWidth * kHeight * 3);
        return rgb;
    }

    FrameHandlers m_frames;
};

}  // namespace

TEST_F(InGameClicksTest, TheMouseSelectsOrdersDragsOpensTheDetailPanelAndScrolls)
{
    startSampleMap();
    ASSERT_EQ(g_gameState, kGameStateInGame);
    // The sample level's script gives the player the input (cui::enable); this harness runs no
    // level script, so the test does it. Then the fade-in runs its 2,000 ms.
    cui_enable(true);
    step(130);
    const std::vector<_OBJECT*> harvesters = ownHarvesters();
    ASSERT_GE(harvesters.size(), 2u);
    _OBJECT* first = harvesters[0];
    _OBJECT* second = harvesters[1];
    const ObjectAnchor at = objectAnchor(first);
    CenterViewOn(at.x, at.y, g_mapPixelSize.width, g_mapPixelSize.height);
    step();

    // A left click on a unit selects it (with its squad).
    int32_t x = 0, y = 0;
    screenPoint(first, x, y);
    click(x, y);
    EXPECT_TRUE(isSelected(first));

    // A right click on the ground gives it a move there.
    const int32_t groundX = x + 200, groundY = y + 40;
    click(groundX, groundY, true);
    EXPECT_EQ(interfaceState().lastDestX, g_viewX + groundX);
    EXPECT_EQ(interfaceState().lastDestY, g_viewY + groundY);

    // A left click on the ground deselects; a drag around both units selects both.
    click(groundX, groundY + 100);
    EXPECT_TRUE(cui_collectSelected().empty());
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    screenPoint(first, x1, y1);
    screenPoint(second, x2, y2);
    const int32_t left = std::min(x1, x2) - 30, top = std::min(y1, y2) - 30;
    const int32_t right = std::max(x1, x2) + 30, bottom = std::max(y1, y2) + 30;
    post(WM_MOUSEMOVE, 0, left, top);
    post(WM_LBUTTONDOWN, MK_LBUTTON, left, top);
    step();
    post(WM_MOUSEMOVE, MK_LBUTTON, (left + right) / 2, (top + bottom) / 2);
    step();
    post(WM_MOUSEMOVE, MK_LBUTTON, right, bottom);
    step();
    EXPECT_EQ(g_overlay.cursor, kCursorSelectionRect);
    EXPECT_GE(g_overlay.highlight.entries().size(), 2u) << "the units under the rectangle are highlighted";
    post(WM_LBUTTONUP, 0, right, bottom);
    step();
    EXPECT_TRUE(isSelected(first));
    EXPECT_TRUE(isSelected(second));

    // A double click on a unit opens its detail panel.
    screenPoint(second, x, y);
    post(WM_MOUSEMOVE, 0, x, y);
    post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    post(WM_LBUTTONUP, 0, x, y);
    post(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
    post(WM_LBUTTONUP, 0, x, y);
    step(2);
    EXPECT_EQ(g_detailOpened, std::vector<int32_t>{second->sObjNr});
    EXPECT_EQ(g_overlay.cursor, kCursorDetailPanel);

    // Resting at the right edge scrolls the view right, until the map's border.
    post(WM_MOUSEMOVE, 0, kWidth - 5, kHeight / 2);
    step();
    const int32_t before = g_viewX;
    step(20);
    EXPECT_GT(g_viewX, before);
    step(400);
    EXPECT_EQ(g_viewX, g_mapPixelSize.width - g_screenWidth);
}

// What the cursor previews on the sample map, as the player sees it: the selected squad's formation
// and weapon range where a move would send it, and the selection rectangle with the units it would
// take. A building chosen for placing is dropped once the party cannot pay it.
TEST_F(InGameClicksTest, TheCursorPreviewsAMoveAndASelectionAndDropsAnUnaffordableBuilding)
{
    ASSERT_NO_FATAL_FAILURE(startWithCursorPictures());
    const std::vector<_OBJECT*> harvesters = ownHarvesters();
    ASSERT_GE(harvesters.size(), 2u);
    const ObjectAnchor at = objectAnchor(harvesters[0]);
    CenterViewOn(at.x, at.y, g_mapPixelSize.width, g_mapPixelSize.height);
    step();
    int32_t x = 0, y = 0;
    screenPoint(harvesters[0], x, y);
    click(x, y);
    ASSERT_GE(cui_collectSelected().size(), 2u);

    // The move: the squad's rings where it would stand, the range about the mouse.
    post(WM_MOUSEMOVE, 0, x + 220, y + 60);
    step(2);
    EXPECT_EQ(g_overlay.cursor, 2);
    zq::test::expectGolden("hud_preview_move", capture(), kWidth, kHeight, "app/tests/golden");

    // A drag from the ground around the squad: the rectangle and the units it would select.
    post(WM_MOUSEMOVE, 0, x - 90, y - 120);
    post(WM_LBUTTONDOWN, MK_LBUTTON, x - 90, y - 120);
    step();
    post(WM_MOUSEMOVE, MK_LBUTTON, x + 60, y + 100);
    step();
    post(WM_MOUSEMOVE, MK_LBUTTON, x + 120, y + 130);
    step();
    EXPECT_EQ(g_overlay.cursor, kCursorSelectionRect);
    EXPECT_GE(g_overlay.highlight.entries().size(), 2u);
    zq::test::expectGolden("hud_preview_selection", capture(), kWidth, kHeight, "app/tests/golden");
    post(WM_LBUTTONUP, 0, x + 120, y + 130);
    step();

    // A lab chosen for placing stays chosen while the party can pay it, and is dropped when it
    // no longer can (and holds no free one).
    CResNetwork* network = resNetworks().mainOfParty(getLocalParty());
    ASSERT_NE(network, nullptr);
    network->stock = _PRICE(1000.0f, 1000.0f, 1000.0f, 1000.0f);
    interfaceState().pendingBuildingType = 21;
    step(2);
    EXPECT_EQ(interfaceState().pendingBuildingType, 21);
    network->stock = _PRICE();
    step();
    EXPECT_EQ(interfaceState().pendingBuildingType, 0);
    interfaceState().pendingBuildingType = 0;
}

// The builder's command menu on the sample map: the selected buildbot offers the barrack and the
// station; choosing the barrack makes the cursor carry its placement (the tiles around the mouse)
// and a right click on the ground puts up the barrack's site there. Once placed, the type is no
// longer chosen.
TEST_F(InGameClicksTest, TheBuildersMenuChoosesABarrackThatFollowsTheMouseUntilAClickPlacesItsSite)
{
    constexpr int16_t kBuildbot = 1;
    constexpr int16_t kBarrack = 16;
    constexpr int16_t kStation = 19;
    ASSERT_NO_FATAL_FAILURE(startWithCursorPictures());
    _OBJECT* bot = nullptr;
    for (_OBJECT* object : objectPtrsMembers(&m_world.mainUsed))
        if (!bot && object->sParty == getLocalParty() && object->sGroup == kBuildbot && !object->bDeleted)
            bot = object;
    ASSERT_NE(bot, nullptr);
    const ObjectAnchor at = objectAnchor(bot);
    CenterViewOn(at.x, at.y, g_mapPixelSize.width, g_mapPixelSize.height);
    step();
    int32_t x = 0, y = 0;
    screenPoint(bot, x, y);
    click(x, y);
    ASSERT_TRUE(isSelected(bot));
    step();

    // The menu: the barrack and the station, one above the other at the left edge.
    std::vector<int16_t> offered;
    _OBJECT* barrackItem = nullptr;
    for (_OBJECT* item : objectPtrsMembers(&m_world.markerUsed)) {
        offered.push_back(readRecordView<int16_t>(*item, kMenuItemId));
        if (offered.back() == kBarrack)
            barrackItem = item;
    }
    EXPECT_EQ(offered, (std::vector<int16_t>{kBarrack, kStation}));
    ASSERT_NE(barrackItem, nullptr);
    CResNetwork* network = resNetworks().mainOfParty(getLocalParty());
    ASSERT_NE(network, nullptr);
    network->stock = _PRICE(5000.0f, 5000.0f, 5000.0f, 5000.0f);
    step();
    const int32_t itemX = int32_t(barrackItem->fSubX) - g_viewX + barrackItem->sBoxWidth / 2;
    const int32_t itemY = int32_t(barrackItem->fSubY) - g_viewY + barrackItem->sBoxHeight / 2;
    EXPECT_LT(itemX, 200) << "at the left edge";
    click(itemX, itemY);
    EXPECT_EQ(interfaceState().pendingBuildingType, kBarrack);
    EXPECT_TRUE(isSelected(bot)) << "choosing keeps the builder selected";

    // The placement follows the mouse over free ground.
    const auto barracks = [&] {
        int32_t n = 0;
        for (_OBJECT* object : objectPtrsMembers(&m_world.mainUsed))
            n += object->sParty == getLocalParty() && object->sGroup == kBarrack && !object->bDeleted;
        return n;
    };
    const int32_t before = barracks();
    const int32_t groundX = x + 260, groundY = y + 20;
    post(WM_MOUSEMOVE, 0, groundX, groundY);
    step(2);
    EXPECT_EQ(g_overlay.cursor, kCursorBuild);
    // The tiles on the resource field blink at random: the same draws for the picture each run.
    visualRandom().seed(11);
    zq::test::expectGolden("hud_preview_build", capture(), kWidth, kHeight, "app/tests/golden");

    // A right click puts the site up; the barrack is no longer chosen.
    click(groundX, groundY, true);
    step(3);
    EXPECT_EQ(barracks(), before + 1);
    EXPECT_EQ(interfaceState().pendingBuildingType, 0);
}
