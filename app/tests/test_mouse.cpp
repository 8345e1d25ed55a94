// The mouse state machine: message sequences on a stepped clock and the handler slots they call;
// the handler sets of the menu, the game and the full-screen view.

#include "app/control/appgameshell.h"
#include "app/input/mouse.h"
#include "app/input/selectionrect.h"
#include "commands/gameshell.h"
#include "app/input/mousehandlersets.h"
#include "app/view/igvpanel.h"
#include "app/view/viewposition.h"
#include "gui/manager/guimanager.h"
#include "hud/mousecommands.h"
#include "hud/screenfader.h"
#include "platform/window/winmsg.h"
#include "scriptif/support/pickobjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

// One handler call as the tests see it: which slot ran and the position it was given. The
// defaulted comparison lets a test check a whole sequence with EXPECT_EQ, so the order and number
// of calls matter as much as their contents.
struct Call {
    int32_t slot;
    int32_t x;
    int32_t y;
    bool operator==(const Call&) const = default;
};

// Shared by the whole file, because a handler gets two coordinates and nothing that leads back to
// its mouse or its test. Calls from different CMouse objects mix here, so a test empties it before
// the part it wants to measure.
std::vector<Call> g_calls;

// The slot is a template argument because the handler signature has no room for it: each
// instantiation is a separate function that knows its own number.
template <int32_t Slot>
void record(int32_t x, int32_t y)
{
    g_calls.push_back({Slot, x, y});
}

// Expands to one setHandler call per number in the sequence. Callers pass 0 to MS_SLOT_COUNT - 1,
// so a call through an unexpected slot is recorded too and makes an exact comparison fail.
template <int32_t... Slots>
void installAll(CMouse& mouse, std::integer_sequence<int32_t, Slots...>)
{
    (mouse.setHandler(Slots, record<Slots>), ...);
}

// Packs a position as the window messages carry it, x in the low word and y in the high word. The
// 16-bit casts keep a negative x out of y's half: at(-1, 2) gives 0x0002FFFF.
int64_t at(int32_t x, int32_t y)
{
    return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

// Lets a failed comparison print the calls readably. It has to stand in the namespace of Call,
// where gtest's printer finds it through its argument.
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << "{" << c.slot << ", " << c.x << ", " << c.y << "}";
}

class MouseTest : public ::testing::Test {
protected:
    // The fixture and its mouse are new for each test, but the recorded calls are global and would
    // carry over from the test before.
    void SetUp() override
    {
        g_calls.clear();
        installAll(m_mouse, std::make_integer_sequence<int32_t, MS_SLOT_COUNT>{});
    }

    void move(int32_t x, int32_t y) { m_mouse.onMessage(WM_MOUSEMOVE, 0, at(x, y), 0); }
    void message(uint32_t msg, int32_t x = 0, int32_t y = 0) { m_mouse.onMessage(msg, 0, at(x, y), 0); }
    // The calls since the last look.
    std::vector<Call> take()
    {
        // A moved-from vector has no guaranteed contents, so it is cleared explicitly before the
        // next calls are recorded.
        std::vector<Call> calls = std::move(g_calls);
        g_calls.clear();
        return calls;
    }

    CMouse m_mouse;
};

}  // namespace

TEST_F(MouseTest, OnlyMouseMessagesAreTaken)
{
    // The result is 1 for a message that was taken and 0 for one left to others. The wheel message
    // is the last one taken here; the number right after it is already refused.
    EXPECT_EQ(m_mouse.onMessage(WM_MOUSEMOVE, 0, 0, 0), 1);
    EXPECT_EQ(m_mouse.onMessage(WM_MOUSEWHEEL, 0, 0, 0), 1);
    EXPECT_EQ(m_mouse.onMessage(WM_MOUSEWHEEL + 1, 0, 0, 0), 0);
    EXPECT_EQ(m_mouse.onMessage(WM_KEYDOWN, 0, 0, 0), 0);
}

TEST_F(MouseTest, PressesCloseTogetherMakeADoubleClickAndThenAFreshPress)
{
    message(WM_LBUTTONDOWN, 10, 20);
    message(WM_LBUTTONUP, 10, 20);
    m_mouse.update(400);
    // The second press arrives as the system's double-click message. It calls MS_LEFT_DBLCLICK in
    // place of MS_LEFT_DOWN, while MS_ANY_DOWN and the calls of the release stay the same.
    message(WM_LBUTTONDBLCLK, 10, 20);
    message(WM_LBUTTONUP, 10, 20);
    m_mouse.update(100);
    // Although it follows soon after, this third press is a plain MS_LEFT_DOWN: a finished
    // double-click does not serve as the first half of another.
    message(WM_LBUTTONDOWN, 10, 20);
    EXPECT_EQ(take(), (std::vector<Call>{{MS_LEFT_DOWN, 10, 20}, {MS_ANY_DOWN, 10, 20}, {MS_LEFT_UP, 10, 20},
                                         {MS_ANY_UP, 10, 20}, {MS_LEFT_CLICK, 10, 20}, {MS_LEFT_DBLCLICK, 10, 20},
                                         {MS_ANY_DOWN, 10, 20}, {MS_LEFT_UP, 10, 20}, {MS_ANY_UP, 10, 20},
                                         {MS_LEFT_CLICK, 10, 20}, {MS_LEFT_DOWN, 10, 20}, {MS_ANY_DOWN, 10, 20}}));
}

TEST_F(MouseTest, ALeftPressThatMovedGivesNoClickWhereTheRightButtonDoes)
{
    struct Case {
        uint32_t down;
        uint32_t up;
        int32_t clickSlot;
        bool clicks;
    };
    const Case cases[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MS_LEFT_CLICK, false},
                          {WM_RBUTTONDOWN, WM_RBUTTONUP, MS_RIGHT_CLICK, true}};
    for (const Case& c : cases) {
        // A new mouse for each case, so that no button state or timing from the left button's run
        // reaches the right button's.
        CMouse mouse;
        installAll(mouse, std::make_integer_sequence<int32_t, MS_SLOT_COUNT>{});
        mouse.onMessage(WM_MOUSEMOVE, 0, at(50, 50), 0);
        mouse.update(1000);
        mouse.onMessage(c.down, 0, at(50, 50), 0);
        mouse.update(50);
        // A single pixel of movement between press and release is enough to cost the left button
        // its click.
        mouse.onMessage(WM_MOUSEMOVE, 0, at(51, 50), 0);
        mouse.update(100);
        // Drops what the press and the move recorded, so the search below sees the release alone.
        g_calls.clear();
        mouse.onMessage(c.up, 0, at(51, 50), 0);
        bool clicked = false;
        for (const Call& call : take())
            clicked = clicked || call.slot == c.clickSlot;
        EXPECT_EQ(clicked, c.clicks) << c.clickSlot;
    }
    // Without movement the left button clicks too.
    message(WM_LBUTTONDOWN, 5, 5);
    m_mouse.update(100);
    g_calls.clear();
    message(WM_LBUTTONUP, 5, 5);
    // The click is the last call of a release, after the button's own up call and MS_ANY_UP.
    EXPECT_EQ(take().back(), (Call{MS_LEFT_CLICK, 5, 5}));
}

TEST_F(MouseTest, DragsStartAtTheThresholdFromThePositionBeforeTheMove)
{
    struct Case {
        int16_t threshold;
        int32_t firstStep;
        bool dragOnFirstMove;
    };
    // The threshold itself counts as a drag: with 3, a step of 2 pixels starts none and a step of
    // 3 does. With 0 a single pixel is enough.
    for (const Case& c : {Case{0, 1, true}, Case{3, 2, false}, Case{3, 3, true}}) {
        CMouse mouse;
        installAll(mouse, std::make_integer_sequence<int32_t, MS_SLOT_COUNT>{});
        mouse.setDragThreshold(c.threshold);
        mouse.onMessage(WM_MOUSEMOVE, 0, at(100, 100), 0);
        mouse.onMessage(WM_LBUTTONDOWN, 0, at(100, 100), 0);
        g_calls.clear();
        mouse.onMessage(WM_MOUSEMOVE, 0, at(100 + c.firstStep, 100), 0);
        const std::vector<Call> first = take();
        // The start is reported at (100, 100), where the pointer was before the move, not at the
        // new position. The move that starts the drag makes no other call.
        const std::vector<Call> expected =
            c.dragOnFirstMove ? std::vector<Call>{{MS_LEFT_DRAGSTART, 100, 100}} : std::vector<Call>{};
        EXPECT_EQ(first, expected) << c.threshold << " " << c.firstStep;
        EXPECT_EQ(mouse.isDragging(), c.dragOnFirstMove) << c.threshold << " " << c.firstStep;
        // For the case that has not started yet, this move passes the threshold, so all three
        // cases are dragging before the release.
        mouse.onMessage(WM_MOUSEMOVE, 0, at(110, 100), 0);
        EXPECT_TRUE(mouse.isDragging());
        mouse.onMessage(WM_LBUTTONUP, 0, at(110, 100), 0);
        EXPECT_FALSE(mouse.isDragging());
        const std::vector<Call> rest = take();
        const std::vector<Call> end{{MS_LEFT_DRAGEND, 110, 100}, {MS_LEFT_UP, 110, 100}, {MS_ANY_UP, 110, 100}};
        // Searched for as a consecutive run, because the calls before it differ: the case with the
        // short first step still has its drag start in this list. The drag must end before the
        // button's up calls.
        EXPECT_NE(std::search(rest.begin(), rest.end(), end.begin(), end.end()), rest.end());
    }
}

// The game's shell tells the object store a drag is in progress (so no hover pick runs through
// it) while a button of the game's mouse drags, and while the selection rectangle is drawn.
TEST_F(MouseTest, TheGameShellTellsWhileTheGamesMouseDrags)
{
    InstallAppGameShell();
    // This test works on the program's global mouse, not on m_mouse, since that is the one the
    // shell asks about.
    g_mouse.reset();
    g_mouse.clearHandlers();
    g_mouse.setDragThreshold(3);
    EXPECT_FALSE(gameShell().isMouseDragging());
    g_mouse.onMessage(WM_MOUSEMOVE, 0, at(100, 100), 0);
    g_mouse.onMessage(WM_RBUTTONDOWN, 0, at(100, 100), 0);
    EXPECT_FALSE(gameShell().isMouseDragging()) << "a press alone is no drag";
    g_mouse.onMessage(WM_MOUSEMOVE, 0, at(120, 100), 0);
    EXPECT_TRUE(gameShell().isMouseDragging());
    g_mouse.onMessage(WM_RBUTTONUP, 0, at(120, 100), 0);
    EXPECT_FALSE(gameShell().isMouseDragging());
    // No button is down here, so the answer comes from the selection rectangle alone.
    g_selectionDrag.active = true;
    EXPECT_TRUE(gameShell().isMouseDragging());
    g_selectionDrag.active = false;
    g_mouse.reset();
    // The installed shell is global as well and would otherwise stay in place for later tests.
    installGameShell(nullptr);
}

TEST_F(MouseTest, AStillRightButtonHoldsOnceAndThenGivesNoClick)
{
    move(30, 30);
    m_mouse.update(1000);
    message(WM_RBUTTONDOWN, 30, 30);
    take();
    // The three steps add up to 800 with the button still, yet one hold is recorded: it does not
    // repeat while the button stays down. The release that follows gives its two up calls but no
    // click.
    m_mouse.update(150);
    m_mouse.update(150);
    m_mouse.update(500);
    EXPECT_EQ(take(), (std::vector<Call>{{MS_RIGHT_HOLD, 30, 30}}));
    message(WM_RBUTTONUP, 30, 30);
    EXPECT_EQ(take(), (std::vector<Call>{{MS_RIGHT_UP, 30, 30}, {MS_ANY_UP, 30, 30}}));

    // A move message without movement cancels a pending hold.
    message(WM_RBUTTONDOWN, 30, 30);
    take();
    move(30, 30);
    m_mouse.update(400);
    EXPECT_TRUE(take().empty());
}

TEST_F(MouseTest, TheWheelCountsNotchesAndFreeMovesReportScaledDeltas)
{
    // The wheel's travel is the signed high word of wParam, 120 to a notch: -240 gives -2, and 130
    // gives 1. The casts through 16 bits keep the sign from spreading beyond that word. Handlers
    // get 0 and the notch count instead of the pointer's position.
    m_mouse.onMessage(WM_MOUSEWHEEL, uint64_t(uint32_t(uint16_t(int16_t(-240))) << 16), at(3, 4), 0);
    m_mouse.onMessage(WM_MOUSEWHEEL, uint64_t(uint32_t(uint16_t(int16_t(130))) << 16), at(3, 4), 0);
    m_mouse.setScale(0.5f);
    // With a scale of 0.5 the move from (0, 0) to (10, 20) is reported as (5, 10), and the global
    // position follows the scaled values.
    move(10, 20);
    EXPECT_EQ(take(), (std::vector<Call>{{MS_WHEEL, 0, -2}, {MS_WHEEL, 0, 1}, {MS_FREE_MOVE, 5, 10}}));
    EXPECT_EQ(g_mouseX, 5);
    EXPECT_EQ(g_mouseY, 10);
    int16_t dx = 0;
    int16_t dy = 0;
    m_mouse.takeDelta(dx, dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 10);
    // Taking the delta also resets it, so a second call without a move in between gives 0.
    m_mouse.takeDelta(dx, dy);
    EXPECT_EQ(dx, 0);
}

TEST_F(MouseTest, SuspendedInputKeepsTheRawStateAndReleaseEndsEveryButton)
{
    move(40, 40);
    message(WM_LBUTTONDOWN, 40, 40);
    move(50, 40);
    message(WM_MBUTTONDOWN, 50, 40);
    take();
    // Ends both buttons as if they had been let go, the running drag first. Unlike a real release
    // it makes no MS_ANY_UP call, and the left button gets its click even though it was dragged.
    m_mouse.releaseButtons(true);
    EXPECT_EQ(take(), (std::vector<Call>{{MS_LEFT_DRAGEND, 50, 40}, {MS_LEFT_UP, 50, 40}, {MS_LEFT_CLICK, 50, 40},
                                         {MS_MIDDLE_UP, 50, 40}, {MS_MIDDLE_CLICK, 50, 40}}));
    EXPECT_TRUE(m_mouse.isSuspended());
    // The raw state follows the messages, not the forced release: the left button counts as down
    // until its own up message comes.
    EXPECT_TRUE(m_mouse.isRawDown(0));
    message(WM_LBUTTONUP, 50, 40);
    EXPECT_FALSE(m_mouse.isRawDown(0));
    message(WM_RBUTTONDOWN, 50, 40);
    move(60, 60);
    // Covers the left release, the right press and the move above: while input is suspended they
    // reach no handler.
    EXPECT_TRUE(take().empty());
    m_mouse.reset();
    EXPECT_FALSE(m_mouse.isSuspended());
    EXPECT_FALSE(m_mouse.isRawDown(1));
}

TEST_F(MouseTest, ClearingKeepsTheDoubleClickWheelAndFreeMoveSlots)
{
    m_mouse.clearHandlers();
    for (int32_t slot = 0; slot < MS_SLOT_COUNT; ++slot) {
        // The slot numbers are written out, so renumbering the MS_ constants fails here. SetUp has
        // filled every slot, so an empty one was emptied by clearHandlers().
        const bool kept = slot == 6 || slot == 14 || slot == 22 || slot == 24 || slot == 27;
        EXPECT_EQ(m_mouse.handler(slot) != nullptr, kept) << slot;
    }
}

TEST_F(MouseTest, TheHandlerSetsOfTheMenuTheGameAndTheView)
{
    SetMenuMouseHandlers();
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DOWN), &GuiOnLeftDown);
    EXPECT_EQ(g_mouse.handler(MS_RIGHT_UP), &GuiOnRightUp);
    EXPECT_EQ(g_mouse.handler(MS_WHEEL), &GuiOnMouseWheel);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DRAG), nullptr);
    EXPECT_EQ(g_mouse.dragThreshold(), 2);

    // A value that neither set uses: the 2 expected below can then come only from entering the
    // game state, not from the menu set before it.
    g_mouse.setDragThreshold(9);
    EnterGameState(30);
    EXPECT_EQ(g_mouse.handler(MS_RIGHT_CLICK), &OnIgRightLongUp);
    EXPECT_EQ(g_mouse.handler(MS_MIDDLE_DRAG), &OnIgMiddleDrag);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DOWN), &OnIgLeftDownOrPick);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_UP), &OnIgLeftUpOrPick);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_CLICK), nullptr);
    EXPECT_EQ(g_mouse.dragThreshold(), 2);

    // The menu set leaves the right double-click of the game in place.
    EnterGameState(10);
    EXPECT_EQ(g_mouse.handler(MS_RIGHT_DBLCLICK), &OnIgRightDblClick);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DBLCLICK), &GuiOnLeftDblClick);

    // The full-screen view, from a hidden panel.
    g_screenWidth = 1024;
    g_igvPanel = IgvPanel{};
    SetIgvPanelMode(kIgvFullScreenView);
    EXPECT_EQ(g_mouse.handler(MS_FREE_MOVE), &OnViewMouseMove);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DRAG), &OnViewLeftDrag);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_CLICK), &OnViewLeftLongUp);
    EXPECT_EQ(g_mouse.handler(MS_RIGHT_CLICK), &OnViewRightLongUp);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DOWN), nullptr);
    EXPECT_EQ(g_mouse.dragThreshold(), 0);
    EXPECT_TRUE(g_mouse.relativeMode());
    EXPECT_EQ(g_mouseX, 320);
    EXPECT_EQ(g_mouseY, 240);
    EXPECT_EQ(g_igvPanel.targetX, 1024.0f - 256.0f);
    EXPECT_EQ(g_igvPanel.frame, kIgvFrameWide);
    EXPECT_EQ(g_interfaceRefresh & 0xFF, 6u);
    g_mouse.reset();
    g_mouse.clearHandlers();
}

// While a script's pick query is active it takes the mouse: the cursor's map point every frame,
// and a left release confirms a point there instead of reaching the in-game handler.
TEST_F(MouseTest, AnActivePickQueryTakesTheMovesAndTheLeftClicksAtMapPoints)
{
    auto owned = std::make_unique<CPickObjectLine>();
    // The query list takes ownership, so this plain pointer is good only until
    // pickObjects().clear(). The checks on the line have to come before that.
    CPickObjectLine* line = owned.get();
    pickObjects().add(std::move(owned));
    g_viewX = 100;
    g_viewY = 200;
    g_mouseX = 10;
    g_mouseY = 20;
    // The map point is the view position plus the cursor: (100 + 10, 200 + 20) = (110, 220). The
    // press and release that follow fix it as the line's first end.
    RoutePickMouseMove();
    OnIgLeftDownOrPick(10, 20);
    OnIgLeftUpOrPick(10, 20);
    g_mouseX = 40;
    // After the first end is fixed, a move carries the second one along: 100 + 40 = 140, with y
    // still 220. The state is 1 after that single confirmed point.
    RoutePickMouseMove();
    EXPECT_EQ(line->state, 1);
    EXPECT_EQ((std::vector<int32_t>{line->x, line->y, line->x2, line->y2}), (std::vector<int32_t>{110, 220, 140, 220}));
    pickObjects().clear();
    // View and cursor positions are globals that other tests read, so they go back to zero.
    g_viewX = g_viewY = 0;
    g_mouseX = g_mouseY = 0;
    RoutePickMouseMove();  // no query: nothing happens
}
