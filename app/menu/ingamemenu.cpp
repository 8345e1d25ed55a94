// The in-game menu's pause and input switch.
#include "app/menu/ingamemenu.h"

#include "app/frame/gamepause.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/input/mousehandlersets.h"
#include "app/startup/commandline.h"
#include "behaviour/view/viewcontrol.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/protocol/netplayer.h"
#include "commands/session/sessions.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

bool g_open = false;
// This machine paused the game for its menu (alone or as the host); a game that was paused before
// the menu opened stays paused when it closes.
bool g_pausedForMenu = false;

bool anyPresentPlayerInMenu()
{
    for (const _NETPLAYER& player : netmsgLayer().session().players) {
        if (player.bPresent && player.bInMenu)
            return true;
    }
    return false;
}

void setOwnSlotInMenu(bool open)
{
    const int32_t slot = netmsgLayer().session().localSlot;
    if (netPlayerSlotValid(slot))
        netmsgLayer().session().players[size_t(slot)].bInMenu = open ? 1 : 0;
}

}  // namespace

void SetInGameMenuOpen(bool open)
{
    if (g_dedicatedServer || open == g_open || (open && g_gameState != kGameStateInGame))
        return;
    g_open = open;
    dbgLog("(i) the in-game menu is %s\n", open ? "open" : "closed");
    if (g_gameState == kGameStateInGame) {
        if (open)
            SetMenuMouseHandlers();
        else
            SetInGameMouseHandlers();
    }
    const bool host = css_isHost();
    if (css_isClient() && !host) {
        // The host keeps the slot's flag and pauses for everybody; it resumes once no player's
        // menu is open any more.
        NetMsg<NETMSG_SETINMENU> msg;
        msg.slot = int16_t(netmsgLayer().session().localSlot);
        msg.inMenu = open ? 1 : 0;
        netmsgFlushImm();
        netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
        netmsgFlushImm();
        if (open)
            do_game_pause(true);
        return;
    }
    if (host)
        setOwnSlotInMenu(open);
    if (open) {
        g_pausedForMenu = g_gamePaused == 0;
        if (g_pausedForMenu)
            do_game_pause(true);
        return;
    }
    if (!g_pausedForMenu)
        return;
    if (host) {
        ResumeIfNoPlayerInMenu();
        if (!anyPresentPlayerInMenu())
            g_pausedForMenu = false;
        return;
    }
    g_pausedForMenu = false;
    do_game_pause(false);
}

bool IsInGameMenuOpen()
{
    return g_open;
}

void ResetInGameMenu()
{
    g_open = false;
    g_pausedForMenu = false;
}

void ResumeIfNoPlayerInMenu()
{
    resumeIfNoPlayerPaused();
    if (g_pauseMessageState == 0 && !anyPresentPlayerInMenu())
        g_gamePaused = 0;
}

}  // namespace zq
