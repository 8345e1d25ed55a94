// The pause-message state and the host's resume step.
#include "app/frame/gamepause.h"

#include "app/frame/gametick.h"
#include "app/settings/settings.h"
#include "app/startup/commandline.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "hud/screenfader.h"

namespace zq {

// Setting this does not stop the clock: g_gamePaused does that, and nothing here changes it.
int16_t g_pauseMessageState = 0;

namespace {

constexpr uint32_t kRefreshOnResume = 0x100 | 0x400;

}  // namespace

void setGamePaused(int32_t paused, int16_t argument)
{
    // Stored before the host check, so a client keeps the state too; on a host, the message below
    // reads it back.
    g_pauseMessageState = int16_t(paused);
    if (!g_dedicatedServer && g_fullScreen) {
        clipCursorToWindow(paused == 0);
    }
    // The bits are added with OR so that refreshes already pending are not lost.
    if (!g_dedicatedServer && paused == 0)
        g_interfaceRefresh |= kRefreshOnResume;
    if (!css_isHost())
        return;
    NetMsg<NETMSG_PAUSEGAME> msg;
    msg.slot = argument;
    msg.state = g_pauseMessageState;
    msg.tick = lCurrentTick;
    netmsgWrite(netmsgLayer(), NetStream::Scheduled, msg);
}

void resumeIfNoPlayerPaused()
{
    // One present player in the menu is enough to keep the pause. An absent slot never counts,
    // whatever its menu flag says, and an empty list resumes.
    for (const _NETPLAYER& player : netmsgLayer().session().players) {
        if (player.bPresent && player.bInMenu)
            return;
    }
    setGamePaused(0, 0);
}

}  // namespace zq
