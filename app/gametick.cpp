#include "app/gametick.h"

#include "app/gamewindow.h"
#include "platform/windowsystem.h"

namespace zq {

uint8_t g_gamePaused = 0;
bool g_singleStepRequest = false;

void clipCursorToWindow(bool clip)
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    if (!clip) {
        system->clipCursor(nullptr);
        return;
    }
    if (!system->isWindow(g_gameWindow))
        return;
    platform::ScreenRect rect;
    if (!system->getWindowPosition(g_gameWindow, rect.left, rect.top))
        return;
    const platform::ClientSize size = system->getClientSize(g_gameWindow);
    rect.right = rect.left + size.width;
    rect.bottom = rect.top + size.height;
    system->clipCursor(&rect);
}

}  // namespace zq
