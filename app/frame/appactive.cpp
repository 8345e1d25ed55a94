// Window activation and deactivation.
#include "app/frame/appactive.h"

#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/settings/settings.h"
#include "app/startup/commandline.h"

namespace zq {

int32_t g_appActive = 1;
bool g_skipNextDeviceCheck = false;

void SetAppActive(int32_t active)
{
    if (g_dedicatedServer)
        return;
    g_appActive = active;
    if (!active) {
        if (g_fullScreen)
            clipCursorToWindow(false);
        g_modifierKeys = 0;
        return;
    }
    if (!g_fullScreen)
        return;
    clipCursorToWindow(true);
    // The device check of the one-shot flag: an OpenGL context survives a switch away, so there
    // is nothing to re-create.
    g_skipNextDeviceCheck = false;
}

void InstallAppActiveHandler()
{
    SetAppActiveHandler([](bool active) { SetAppActive(active ? 1 : 0); });
}

}  // namespace zq
