// CHudScreen: the engine and screen size the in-game panels draw with.

#include "gui/text/hudscreen.h"

#include "gfx/gameengine/gfxenginebrimel.h"

namespace zq {

CHudScreen g_hudScreen;

CGfxEngine& CHudScreen::engine() const
{
    return drawEngine ? *drawEngine : g_gfxEngine;
}

}  // namespace zq
