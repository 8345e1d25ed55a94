// Whether a display is named, and the set-up step that follows the graphics engine's start in a
// player's game.
#include "app/startup/displaysetup.h"

#include "app/frame/gametick.h"
#include "app/settings/settings.h"
#include "app/view/igvpanel.h"
#include "gfx/gameengine/gfxenginebrimel.h"

#include <cstdlib>

namespace zq {

bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return true;
    }
    return false;
}

void FinishDisplaySetup()
{
    const float width = static_cast<float>(g_gfxEngine.screenWidth());
    g_igvPanel.slidePosition = width;
    g_igvPanel.slideTarget = width;
    if (g_fullScreen)
        clipCursorToWindow(true);
}

}  // namespace zq
