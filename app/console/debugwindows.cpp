// The script debugger's six windows: selection, visibility and message routing.
#include "app/console/debugwindows.h"

#include "app/devtools/developermode.h"
#include "app/frame/gamewindow.h"
#include "gui/windows/window.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/winmsg.h"

#include <array>
#include <cstddef>

namespace zq {

namespace {

using namespace platform;

// Holds a table of window pointers it does not own and the index of the active one, and passes
// window messages to their controls. Selecting moves the WF_ACTIVE flag from window to window, and
// routing first settles which window is active and then offers the message. The selection outlives
// the console view, so it can be restored when the debugger view returns.
std::array<CWindow*, kDebugWindowCount> g_debugWindows{};
int32_t g_activeDebugWindow = kDebugCodeWindow;

// The order in which the debugger view offers a message after the console.
constexpr std::array<int32_t, 5> kRouteOrder{kDebugStackWindow, kDebugThreadsWindow, kDebugCodeWindow,
                                             kDebugFilesWindow, kDebugExpressionWindow};

// A true result is what lets the selection and routing code use the slots without null tests.
bool allWindowsExist()
{
    for (const CWindow* window : g_debugWindows) {
        if (!window)
            return false;
    }
    return true;
}

bool offer(int32_t index, WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    CWindow* target = DebugWindow(index);
    CWindowCtrl* ctrl = target ? target->ctrl() : nullptr;
    return ctrl && ctrl->onInput(window, message, wParam, lParam);
}

// The debugger view's selection keys: Tab, Shift+Tab and Ctrl with '1' to '6'.
void selectByKey(int32_t key)
{
    // Tab with Ctrl is left out here because OnTabKey cycles the views with it.
    if (key == VK_TAB && !(g_modifierKeys & kModifierCtrl)) {
        SelectDebugWindow((g_modifierKeys & kModifierShift) ? kSelectPreviousDebugWindow : kSelectNextDebugWindow);
        return;
    }
    // Digits count from one and slots from zero: '1' selects 0, the code window, and '6' selects
    // 5, the console.
    if (key >= '1' && key <= '6' && (g_modifierKeys & kModifierCtrl))
        SelectDebugWindow(key - '1');
}

bool isDebuggerKey(int32_t key)
{
    return key == VK_F5 || key == VK_F10 || key == VK_F11;
}

}  // namespace

void SetDebugWindow(int32_t index, CWindow* window)
{
    if (index >= 0 && index < kDebugWindowCount)
        g_debugWindows[size_t(index)] = window;
}

CWindow* DebugWindow(int32_t index)
{
    return (index >= 0 && index < kDebugWindowCount) ? g_debugWindows[size_t(index)] : nullptr;
}

int32_t ActiveDebugWindow()
{
    return g_activeDebugWindow;
}

void SelectDebugWindow(int32_t index)
{
    if (!allWindowsExist() || !g_debuggerView)
        return;
    // Both directions wrap: next from 5 gives 0, and previous from 0 gives (0 + 6 - 1) % 6 = 5.
    // Adding the count first keeps the remainder from going negative.
    if (index == kSelectNextDebugWindow)
        index = (g_activeDebugWindow + 1) % kDebugWindowCount;
    else if (index == kSelectPreviousDebugWindow)
        index = (g_activeDebugWindow + kDebugWindowCount - 1) % kDebugWindowCount;
    if (index < 0 || index >= kDebugWindowCount)
        return;
    for (CWindow* window : g_debugWindows)
        window->clearFlags(WF_ACTIVE);
    g_activeDebugWindow = index;
    g_debugWindows[size_t(index)]->setFlags(WF_ACTIVE);
}

bool DebugWindowsRoute(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!IsConsoleViewShown())
        return false;
    CWindow* console = DebugWindow(kDebugConsoleWindow);
    if (!g_debuggerView || !allWindowsExist()) {
        // The console is the one window shown that takes the keyboard.
        if (console)
            console->setFlags(WF_ACTIVE);
    } else {
        // Back from the console view, the selection decides again which window is active.
        if (g_activeDebugWindow != kDebugConsoleWindow && console->isActive())
            SelectDebugWindow(g_activeDebugWindow);
        // The selection changes before the message is offered, so the newly chosen window is
        // already active when the same key press reaches it.
        if (message == WM_KEYDOWN)
            selectByKey(int32_t(wParam));
    }

    bool taken = offer(kDebugConsoleWindow, window, message, wParam, lParam);
    if (!g_debuggerView)
        return taken;
    // The call stands left of the || so that each window sees the message even after another took
    // it; the other way round, the short circuit would skip the rest.
    for (const int32_t index : kRouteOrder)
        taken = offer(index, window, message, wParam, lParam) || taken;
    return taken;
}

bool SendKeyToCodeWindow(WindowHandle window, int32_t key, int64_t lParam)
{
    CWindow* code = DebugWindow(kDebugCodeWindow);
    if (!code || !isDebuggerKey(key))
        return false;
    // Remembered so that a window which was already active keeps its flag after the key.
    const bool wasShown = code->isActive();
    code->setFlags(WF_ACTIVE);
    if (CWindowCtrl* ctrl = code->ctrl())
        ctrl->onInput(window, WM_KEYDOWN, uint64_t(key), lParam);
    if (!wasShown)
        code->clearFlags(WF_ACTIVE);
    return true;
}

}  // namespace zq
