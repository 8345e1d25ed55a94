// The console and debugger windows' places on an 800×600 screen by view, with the debugger's
// split dragged by the right mouse button.
#include "app/console/consolelayout.h"
#include "app/console/debugwindows.h"
#include "app/devtools/developermode.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "gui/windows/window.h"
#include "platform/window/winmsg.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace zq;
using namespace zq::platform;

namespace {

// Compared as a whole, so one expectation checks both a window's place and its size.
struct Rect {
    int32_t x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Rect. A failure then reads like "0,0 799x299" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

class ConsoleLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int32_t i = 0; i < kDebugWindowCount; ++i) {
            windows[size_t(i)] = std::make_unique<CWindow>();
            // No layout expected below puts a window at 7, so a window still there was not moved.
            windows[size_t(i)]->setX(7);
            windows[size_t(i)]->setY(7);
            SetDebugWindow(i, windows[size_t(i)].get());
        }
        savedWidth = g_screenWidth;
        savedHeight = g_screenHeight;
        g_screenWidth = 800;
        g_screenHeight = 600;
        ResetConsoleLayout();
    }
    void TearDown() override
    {
        // The registered pointers are raw, so they are cleared here, before the fixture's members
        // destroy the windows.
        for (int32_t i = 0; i < kDebugWindowCount; ++i)
            SetDebugWindow(i, nullptr);
        g_debuggerView = false;
        g_consoleView = false;
        g_screenWidth = savedWidth;
        g_screenHeight = savedHeight;
        // The mouse is global too: a right button left down by a drag would still be held in the
        // next test.
        g_mouse.onMessage(WM_RBUTTONUP, 0, makeLParam(0, 0), 0);
        ResetConsoleLayout();
    }
    Rect rect(int32_t index) const
    {
        const CWindow& w = *windows[size_t(index)];
        return {w.outerLeft(), w.outerTop(), w.outerWidth(), w.outerHeight()};
    }

    std::array<std::unique_ptr<CWindow>, kDebugWindowCount> windows;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
};

TEST_F(ConsoleLayoutTest, TheConsoleViewIsAStripOverTheTopHalf)
{
    // Taken before the layout, to show that the console view leaves the code window where it was.
    const Rect before = rect(kDebugCodeWindow);
    g_consoleView = true;
    LayoutConsoleWindows();
    EXPECT_EQ(rect(kDebugConsoleWindow), (Rect{0, 0, 799, 299}));
    EXPECT_EQ(rect(kDebugCodeWindow), before);
}

TEST_F(ConsoleLayoutTest, TheDebuggerViewSplitsIntoTwoColumns)
{
    g_debuggerView = true;
    LayoutConsoleWindows();
    // Listed in window index order, as the loop compares by index. Each size is one less than the
    // distance to the next window or screen edge: the stack runs from 300 to 420, so its height is
    // 119.
    const std::array<Rect, kDebugWindowCount> expected{{
        {0, 0, 399, 449},      // code
        {400, 0, 399, 149},    // threads
        {400, 150, 399, 149},  // files
        {400, 300, 399, 119},  // stack
        {400, 420, 399, 179},  // expression
        {0, 450, 399, 149},    // console
    }};
    for (int32_t i = 0; i < kDebugWindowCount; ++i)
        EXPECT_EQ(rect(i), expected[size_t(i)]) << i;
}

TEST_F(ConsoleLayoutTest, TheRightButtonDragsTheSplitWhichStaysWhenReleased)
{
    g_debuggerView = true;
    g_mouse.onMessage(WM_MOUSEMOVE, 0, makeLParam(200, 10), 0);
    g_mouse.onMessage(WM_RBUTTONDOWN, MK_RBUTTON, makeLParam(200, 10), 0);
    LayoutConsoleWindows();
    // The pointer at 200 of 800 gives 0.25. The left column is then 200 - 1 = 199 wide and the
    // right one 800 - 200 - 1 = 599.
    EXPECT_FLOAT_EQ(DebuggerSplit(), 0.25f);
    EXPECT_EQ(rect(kDebugCodeWindow), (Rect{0, 0, 199, 449}));
    EXPECT_EQ(rect(kDebugThreadsWindow), (Rect{200, 0, 599, 149}));

    g_mouse.onMessage(WM_RBUTTONUP, 0, makeLParam(200, 10), 0);
    // Were the drag still on, this move would make the split 600 / 800 = 0.75.
    g_mouse.onMessage(WM_MOUSEMOVE, 0, makeLParam(600, 10), 0);
    LayoutConsoleWindows();
    EXPECT_FLOAT_EQ(DebuggerSplit(), 0.25f);
}

TEST_F(ConsoleLayoutTest, TheMenuPlacesTheConsoleOnlyInTheDebuggerView)
{
    const Rect before = rect(kDebugConsoleWindow);
    // Neither pass sets the debugger view: the first has no view on, the second the console view.
    for (const bool hidden : {true, false}) {
        g_consoleView = !hidden;
        LayoutConsoleFullWidth();
        EXPECT_EQ(rect(kDebugConsoleWindow), before);
    }
    g_consoleView = false;
    g_debuggerView = true;
    LayoutConsoleFullWidth();
    // Here the size is the full 800 by 300, without the one subtracted in the other layouts.
    EXPECT_EQ(rect(kDebugConsoleWindow), (Rect{0, 0, 800, 300}));
}

TEST_F(ConsoleLayoutTest, MissingWindowsAreSkipped)
{
    for (int32_t i = 0; i < kDebugWindowCount; ++i)
        SetDebugWindow(i, nullptr);
    g_debuggerView = true;
    LayoutConsoleWindows();
    LayoutConsoleFullWidth();
    DrawConsoleWindow();
    // The fixture still owns the unregistered window, so its untouched position can be read.
    EXPECT_EQ(rect(kDebugCodeWindow).x, 7);
}

}  // namespace
