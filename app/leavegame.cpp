// Leaving a game and returning to the menu.
#include "app/leavegame.h"

#include "app/mainloop.h"
#include "app/mousehandlersets.h"
#include "zqgen_lib/dbglog.h"

namespace zq {

void LeaveGame()
{
    dbgLog("(call) LeaveGame\n");
}

void ReturnToMenuState()
{
    dbgLog("(call) ReturnToMenuState\n");
    g_gameState = kGameStateMenu;
    EnterGameState(kGameStateMenu);
}

}  // namespace zq
