// The in-game interface's context of application state.
#include "hud/hudcontext.h"

namespace zq {

HudContext g_hud;

IHudActions& hudActions()
{
    static IHudActions none;
    return g_hud.actions ? *g_hud.actions : none;
}

}  // namespace zq
