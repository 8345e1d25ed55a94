// The set-up step that follows the graphics engine's start in a player's game.
#include "app/displaysetup.h"

#include "app/gametick.h"
#include "app/igvpanel.h"
#include "app/settings.h"
#include "gfx/gfxenginebrimel.h"

namespace zq {

void FinishDisplaySetup()
{
    const float width = static_cast<float>(g_gfxEngine.screenWidth());
    g_igvPanel.slidePosition = width;
    g_igvPanel.slideTarget = width;
    if (g_fullScreen)
        clipCursorToWindow(true);
}

}  // namespace zq
