// The in-game mouse commands: what each scheme's buttons do to the selection, the view and the
// drag flags, the double-click, the minimap zoom's bounds and the edge scrolling.
#include "behaviour/view/viewcontrol.h"
#include "hud/tests/igmousetest.h"
#include "map/level/levelcalls.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zq;
using namespace zq::test;

namespace {

// Calls the mouse handlers directly and reads the outcome from the state they share: g_igMouse for
// drag flags and zoom, interfaceState() for orders and the pending building, the shell's gameView
// for scrolling, and the counters of the fakes. The first test walks a table of schemes and puts
// that state back before each case, since a handler leaves flags behind for the next one. The
// others cover the detail panel, the console, double-clicks, the wheel and the minimap. Scrolling
// over time is driven by raising shell.tick by hand before a call of EdgeScrollView.
TEST_F(IgMouseTest, EachSchemeSelectsOrdersAndDragsWithItsButtons)
{
    struct Case {
        const char* name;
        int16_t scheme;
        int16_t pendingBuilding;
        std::function<void()> act;
        // The one soldier selected before, and what is checked after.
        std::function<void(_OBJECT* unit, IgMouseTest& t)> check;
    };
    const Case cases[] = {
        {"scheme 0: a left click on the ground deselects and arms the rectangle", kMouseSchemeTwoButtons, 0,
         [] { OnIgLeftDown(500, 300); },
         [](_OBJECT*, IgMouseTest& t) {
             EXPECT_TRUE(t.selected().empty());
             EXPECT_EQ(g_igMouse.dragMode, kDragSelectionRect);
             EXPECT_EQ(t.actions.calls, std::vector<std::string>{"start"});
         }},
        {"scheme 0: a drag from the ground starts and ends the rectangle", kMouseSchemeTwoButtons, 0,
         [] {
             OnIgLeftDown(500, 300);
             OnIgLeftDragStart(500, 300);
             OnIgLeftDragEnd(560, 360);
             OnIgLeftUp(560, 360);
         },
         [](_OBJECT*, IgMouseTest& t) {
             EXPECT_EQ(t.actions.calls, (std::vector<std::string>{"start", "begin", "end"}));
             EXPECT_FALSE(g_igMouse.selectionRectDrag);
         }},
        {"scheme 0: a left click on a unit selects it and arms nothing", kMouseSchemeTwoButtons, 0,
         [] {
             // The loop below selects the unit beforehand; clearing that first makes the click
             // alone account for the selection.
             unlockAllObjects();
             // The click lands 10 pixels above the soldier's position and still picks it.
             OnIgLeftDown(300, 390);
         },
         [](_OBJECT* unit, IgMouseTest& t) {
             // ASSERT leaves the lambda on failure, which keeps the next line from indexing an
             // empty vector.
             ASSERT_EQ(t.selected().size(), 1u);
             EXPECT_EQ(t.selected()[0], unit);
             EXPECT_EQ(g_igMouse.dragMode, kDragNothing);
         }},
        {"scheme 0: a right click on the ground orders the selection there", kMouseSchemeTwoButtons, 0,
         [] { OnIgRightDown(620, 450); },
         [](_OBJECT* unit, IgMouseTest& t) {
             // lastDestKey names the unit that got the order by its sOpsId; the cases that expect
             // no order look for -1 instead.
             EXPECT_EQ(interfaceState().lastDestKey, unit->sOpsId);
             EXPECT_EQ(interfaceState().lastDestX, 620);
             EXPECT_EQ(t.selected().size(), 1u);
         }},
        {"scheme 1: a left click on the ground orders, nothing is deselected", kMouseSchemeLeftOnly, 0,
         [] { OnIgLeftDown(620, 450); },
         [](_OBJECT* unit, IgMouseTest& t) {
             EXPECT_EQ(interfaceState().lastDestKey, unit->sOpsId);
             EXPECT_EQ(t.selected().size(), 1u);
         }},
        {"scheme 1: a right drag scrolls the view by twice the movement", kMouseSchemeLeftOnly, 0,
         [] {
             OnIgRightDown(400, 300);
             OnIgRightDrag(10, 5);
             OnIgRightUp(410, 305);
         },
         [](_OBJECT*, IgMouseTest& t) {
             EXPECT_EQ(t.shell.gameView.left, 20);
             EXPECT_EQ(t.shell.gameView.top, 10);
             EXPECT_FALSE(g_igMouse.viewDrag);
             EXPECT_EQ(interfaceState().lastDestKey, -1) << "no order";
         }},
        {"scheme 1: a long right press deselects everything", kMouseSchemeLeftOnly, 0,
         [] { OnIgRightLongUp(400, 300); }, [](_OBJECT*, IgMouseTest& t) { EXPECT_TRUE(t.selected().empty()); }},
        {"scheme 0: a long right press keeps the selection", kMouseSchemeTwoButtons, 0,
         [] { OnIgRightLongUp(400, 300); }, [](_OBJECT*, IgMouseTest& t) { EXPECT_EQ(t.selected().size(), 1u); }},
        {"scheme 2 with a building pending: a right click cancels it", kMouseSchemePlacing, 7,
         [] { OnIgRightDown(620, 450); },
         [](_OBJECT*, IgMouseTest& t) {
             EXPECT_EQ(interfaceState().pendingBuildingType, 0);
             EXPECT_TRUE(t.selected().empty());
             EXPECT_EQ(interfaceState().lastDestKey, -1) << "no order";
         }},
        {"scheme 2 without a building: a right click orders", kMouseSchemePlacing, 0,
         [] { OnIgRightDown(620, 450); },
         [](_OBJECT* unit, IgMouseTest&) { EXPECT_EQ(interfaceState().lastDestKey, unit->sOpsId); }},
        {"the middle button drags the view in every scheme", kMouseSchemeLeftOnly, 0,
         [] {
             OnIgMiddleDown(400, 300);
             OnIgMiddleDrag(-3, 4);
         },
         [](_OBJECT*, IgMouseTest& t) {
             // No release follows the drag in this case, so the flag is still set.
             EXPECT_TRUE(g_igMouse.viewDrag);
             EXPECT_EQ(t.shell.gameView.top, 8);
             // Twice -3 would put the left edge at -6; it is held at 0, while the vertical 4 gives
             // 8.
             EXPECT_EQ(t.shell.gameView.left, 0) << "kept inside the map";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so SetUp does not run between them and units,
        // selection, calls and flags have to be cleared here.
        world().deleteAllObjects();
        unlockAllObjects();
        resetInterfaceState();
        actions.calls.clear();
        g_igMouse = IgMouseState{};
        // With the view at the map's origin, screen and map coordinates agree, so a click at x 620
        // is expected as a destination of x 620.
        shell.gameView = {0, 0, 800, 600};
        mover.mapWidth = 4096;
        mover.mapHeight = 4096;
        // The scheme is held both in g_igMouse and in the shell; the two are kept equal so that a
        // case does not mix schemes.
        g_igMouse.scheme = c.scheme;
        shell.mouseScheme = c.scheme;
        // The unit is selected by a click first; the ground is then clicked far from it.
        _OBJECT* unit = soldier(300, 400);
        // Selects the unit directly, without going through OnIgLeftDown.
        lockObject(unit);
        interfaceState().pendingBuildingType = c.pendingBuilding;
        // The order commands read the mouse from the shell; the handlers get it as arguments.
        mouseAt(620, 450);
        c.act();
        c.check(unit, *this);
    }
}

TEST_F(IgMouseTest, APressClosesAnOpenDetailPanelOnce)
{
    using Press = void (*)(int32_t, int32_t);
    for (Press press : {Press(&OnIgLeftDown), Press(&OnIgRightDown), Press(&OnIgMiddleDown)}) {
        // Each button starts with rows in the panel and a count of zero, so the presses of one do
        // not count for the next.
        FakeDetailPanel::rows = true;
        FakeDetailPanel::clears = 0;
        press(500, 300);
        EXPECT_EQ(FakeDetailPanel::clears, 1);
        press(500, 300);
        EXPECT_EQ(FakeDetailPanel::clears, 1) << "an empty panel is not cleared again";
    }
}

TEST_F(IgMouseTest, AClickOnAnOpenConsoleWindowGoesNoFurtherIntoTheGame)
{
    _OBJECT* mine = soldier(500, 300);
    lockObject(mine);
    FakeDetailPanel::rows = true;
    // Over the console: the selection, the detail panel and the drag stay as they were.
    actions.consoleHit = true;
    OnIgLeftDown(100, 100);
    EXPECT_EQ(actions.consoleClicks, 1);
    EXPECT_EQ(selected(), std::vector<_OBJECT*>{mine});
    EXPECT_EQ(FakeDetailPanel::clears, 0);
    EXPECT_EQ(g_igMouse.dragMode, kDragNothing);
    // Beside it (or with no console): the click deselects and arms the selection rectangle.
    actions.consoleHit = false;
    OnIgLeftDown(100, 500);
    // The count rises although the fake reports a miss: the console is asked about this press too,
    // and its answer decides whether the click goes on to the game.
    EXPECT_EQ(actions.consoleClicks, 2);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(FakeDetailPanel::clears, 1);
    EXPECT_EQ(g_igMouse.dragMode, kDragSelectionRect);
}

TEST_F(IgMouseTest, ADoubleClickOpensTheDetailPanelOrWithTheKeySelectsTheOwnUnitsOnScreen)
{
    _OBJECT* a = soldier(100, 100);
    _OBJECT* b = soldier(700, 500);
    soldier(1500, 500);  // off screen
    soldier(200, 200, 2);  // another party's
    OnIgLeftDblClick(100, 90);
    EXPECT_TRUE(g_igMouse.openDetailAtMouse);
    EXPECT_TRUE(selected().empty());

    // Cleared by hand, so that the check after the second double-click shows whether that one set
    // it again.
    g_igMouse.openDetailAtMouse = false;
    shell.pressedBindings = {kAddToSelectionKey};
    OnIgLeftDblClick(100, 90);
    EXPECT_FALSE(g_igMouse.openDetailAtMouse);
    std::vector<_OBJECT*> chosen = selected();
    // The order of the selection does not matter here, so both lists are sorted by address before
    // they are compared.
    std::sort(chosen.begin(), chosen.end());
    std::vector<_OBJECT*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
}

// One notch up divides the zoom by 0.95, one down multiplies it by 0.95. The lower bound is 192
// over the longer map side in cells of 32 pixels, in integers: 4096 gives 128 cells and a bound of
// 1. For 2048 it is 192 / 64 = 3, which lies above the upper bound of 2.5, and the zoom then stays
// at 3 in both directions.
TEST_F(IgMouseTest, TheMinimapZoomStaysWithinItsBounds)
{
    struct Case {
        int32_t mapWidth;
        int32_t mapHeight;
        float start;
        int32_t notches;
        float expected;
    };
    const Case cases[] = {
        {4096, 2048, 1.0f, 100, 2.5f},        // up: never above 2.5
        {4096, 2048, 2.0f, -100, 1.0f},       // down: not below 192 / max(128, 64) = 1
        {8192, 8192, 1.0f, -1, 0.95f},        // 192 / 256 in integers is 0: no floor in reach
        {8192, 8192, 1.0f, 1, 1.0f / 0.95f},
        {20, 10, 1.0f, -3, 192.0f},           // a map below 32 pixels counts as one cell
        {2048, 2048, 3.0f, 2, 3.0f},          // a small map that needs 3 to fill the minimap keeps it
        {2048, 2048, 3.0f, -2, 3.0f},
    };
    for (const Case& c : cases) {
        g_igMouse = IgMouseState{};
        // A fresh state has the minimap hidden, and the wheel would then leave the zoom alone.
        g_igMouse.minimapShown = true;
        g_igMouse.mapWidth = c.mapWidth;
        g_igMouse.mapHeight = c.mapHeight;
        g_igMouse.minimapZoom = c.start;
        OnIgMouseWheel(0, c.notches);
        EXPECT_FLOAT_EQ(g_igMouse.minimapZoom, c.expected) << c.mapWidth << "x" << c.mapHeight << " " << c.notches;
    }
    g_igMouse = IgMouseState{};
    OnIgMouseWheel(0, 5);
    EXPECT_FLOAT_EQ(g_igMouse.minimapZoom, 1.0f) << "without the minimap the wheel does nothing";
}

TEST_F(IgMouseTest, AQuickClickOnTheMinimapCentresTheViewAsAHeldDragDoes)
{
    // The map size is a global, so it is saved and put back at the end; only EXPECT checks lie
    // between, so the restore is reached even when one fails.
    const MapPixelSize map = g_mapPixelSize;
    g_mapPixelSize = {4096, 4096};
    resetMinimapWindow();
    do_view_getMinimapWindow();
    // The pointer near the far corner of the minimap square in the bottom-right corner.
    mouseAt(800 - 192 + 180, 600 - 192 + 180);
    g_igMouse.minimapDrag = true;
    shell.tick += kEdgeScrollPeriodMs;
    EdgeScrollView(4096, 4096);
    const GameView held = shell.gameView;
    EXPECT_GT(held.left, 0) << "the held drag moves the view";
    EXPECT_GT(held.top, 0);

    // Back to the origin, so that the release itself has to move the view; ending where the held
    // drag did shows that both ways agree.
    shell.gameView = {0, 0, 800, 600};
    g_igMouse.minimapDrag = true;
    OnIgLeftUp(800 - 192 + 180, 600 - 192 + 180);  // released before any frame ran
    EXPECT_FALSE(g_igMouse.minimapDrag);
    EXPECT_EQ(shell.gameView.left, held.left);
    EXPECT_EQ(shell.gameView.top, held.top);
    g_mapPixelSize = map;
    // Reset again once the old map size is back, so that no window from the 4096 map is left for
    // later tests.
    resetMinimapWindow();
}

// Eleven full steps, from 8 up to 28, bring the view to 198. The next step would be 30, but only 2
// pixels are left, so it ends at 200.
TEST_F(IgMouseTest, RestingAtTheRightEdgeScrollsFasterEachStepAndStopsAtTheMapBorder)
{
    mover.mapWidth = 1000;
    mover.mapHeight = 4096;
    mouseAt(790, 300);
    std::vector<int32_t> positions;
    for (int32_t frame = 0; frame < 13; ++frame) {
        // One whole period per frame makes each call due for a step.
        shell.tick += kEdgeScrollPeriodMs;
        EdgeScrollView(1000, 4096);
        positions.push_back(shell.gameView.left);
    }
    // The first call only takes the clock; then steps of 8, 10, 12, ... until the view's right
    // edge meets the map's (1000 - 800).
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 8, 18, 30, 44, 60, 78, 98, 120, 144, 170, 198, 200}));
    // At y 300 the pointer is far from the top and bottom edges, so only the horizontal axis
    // scrolls.
    EXPECT_EQ(shell.gameView.top, 0);

    // In the middle of the screen the step returns to its base.
    mouseAt(400, 300);
    shell.tick += kEdgeScrollPeriodMs;
    EdgeScrollView(1000, 4096);
    // Leaving the edge drops the speed gained there, so the next scroll starts slowly again.
    EXPECT_EQ(g_igMouse.edgeStep, g_igMouse.edgeStepBase);
    EXPECT_EQ(shell.gameView.left, 200);
    // Within one scroll period nothing moves.
    mouseAt(5, 300);
    // The pointer is now at the left edge, but shell.tick has not advanced since the last call.
    // Without this wait the scrolling speed would depend on the frame rate.
    EdgeScrollView(1000, 4096);
    EXPECT_EQ(shell.gameView.left, 200);
}

}  // namespace
