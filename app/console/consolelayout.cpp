// Placement of the console and debugger windows on the screen.
#include "app/console/consolelayout.h"
#include "app/console/debugconsole.h"

#include "app/console/debugwindows.h"
#include "app/devtools/developermode.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "gui/windows/parentwindow.h"
#include "gui/windows/window.h"

#include <cstdint>

namespace zq {

namespace {

// Computes window rectangles from the screen size and the two view flags, and draws the console.
// The split fraction is the state kept here: the debugger layout takes it from the mouse and
// derives both column widths from it, so a dragged split lasts until the reset. Layout and drawing
// are separate calls, and drawing uses whatever rectangle was placed last.
float g_debuggerSplit = kDefaultDebuggerSplit;

constexpr int32_t kRightButton = 1;

// Sets the window's rectangle and lays out its children; nothing for a missing window.
void place(int32_t index, float x, float y, float width, float height)
{
    CWindow* window = DebugWindow(index);
    if (!window)
        return;
    window->setX(int32_t(x));
    window->setY(int32_t(y));
    window->setWidth(int32_t(width));
    window->setHeight(int32_t(height));
    if (auto* parent = dynamic_cast<CParentWindow*>(window))
        parent->layoutChildren();
}

void layoutDebuggerView()
{
    const float w = float(g_screenWidth);
    const float h = float(g_screenHeight);
    // At x 480 on a screen 1920 wide the split becomes 0.25. The width test avoids a division by
    // zero.
    if (g_mouse.isRawDown(kRightButton) && g_screenWidth > 0)
        g_debuggerSplit = float(g_mouseX) / w;
    const float f = g_debuggerSplit;
    // On a 1000 by 800 screen with split 0.5 the console gets y 600, width 499 and height 199;
    // each -1 leaves a pixel between neighbours.
    place(kDebugConsoleWindow, 0, 0.75f * h, w * f - 1, 0.25f * h - 1);
    place(kDebugCodeWindow, 0, 0, w * f - 1, 0.75f * h - 1);
    const float columnX = w * f;
    const float columnWidth = w * (1 - f) - 1;
    place(kDebugThreadsWindow, columnX, 0, columnWidth, 0.25f * h - 1);
    place(kDebugFilesWindow, columnX, 0.25f * h, columnWidth, 0.25f * h - 1);
    place(kDebugStackWindow, columnX, 0.5f * h, columnWidth, 0.2f * h - 1);
    place(kDebugExpressionWindow, columnX, 0.7f * h, columnWidth, 0.3f * h - 1);
}

}  // namespace

void LayoutConsoleWindows()
{
    if (g_consoleView) {
        place(kDebugConsoleWindow, 0, 0, float(g_screenWidth - 1), float(g_screenHeight) * 0.5f - 1);
        return;
    }
    if (g_debuggerView)
        layoutDebuggerView();
}

void LayoutConsoleFullWidth()
{
    if (!g_debuggerView)
        return;
    place(kDebugConsoleWindow, 0, 0, float(g_screenWidth), float(g_screenHeight / 2));
}

void DrawConsoleWindow()
{
    // Runs even with no view shown, so waiting lines do not fill their limited buffer, which drops
    // further lines once full.
    ShowPendingLogLines();
    if (!IsConsoleViewShown())
        return;
    CWindow* console = DebugWindow(kDebugConsoleWindow);
    if (console && console->view())
        console->view()->draw();
}

void ResetConsoleLayout()
{
    g_debuggerSplit = kDefaultDebuggerSplit;
}

float DebuggerSplit()
{
    return g_debuggerSplit;
}

}  // namespace zq
