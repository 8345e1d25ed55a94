// The machine's role in a network game and the create, join and quit of a session.
#include "commands/sessions.h"

#include "commands/netmsg.h"
#include "commands/sessioncontrol.h"
#include "zqgen_lib/dbglog.h"

namespace zq {

// Both flags live in the message layer's session state; css_createSession and css_joinSession each
// raise one after css_quit has cleared both, so at most one is set through these calls.
bool css_isNetGame()
{
    return css_isHost() || css_isClient();
}

bool css_isHost()
{
    return netmsgLayer().session().host;
}

bool css_isClient()
{
    return netmsgLayer().session().client;
}

bool css_createSession(const char* name, const char*)
{
    // Must come first: css_quit clears the host flag and resets the slots, and would undo the
    // setup below.
    css_quit();
    NetSessionState& session = netmsgLayer().session();
    session.hosted = _APPSESSION{};
    session.hosted.name.set(name);
    session.sessionName.set(name);
    css_resetPlayerSlots();
    session.host = true;
    // Follows the slot reset, which would otherwise free the local player's slot again.
    css_setPlayerSlot(0, true, 0, 0);
    dbgLog("[session] hosting '%s'\n", session.hosted.name.c_str());
    return true;
}

bool css_joinSession(int32_t address, uint16_t port)
{
    css_quit();
    css_resetPlayerSlots();
    NetSessionState& session = netmsgLayer().session();
    session.client = true;
    session.localSlot = -1;
    // The local player's number is set to -1 together with the session's local slot, so neither
    // still names a slot from an earlier game.
    g_localPlayer.number = -1;
    dbgLog("[session] joining %d.%d.%d.%d:%d\n", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
           (address >> 8) & 0xFF, address & 0xFF, int(port));
    return true;
}

void css_quit()
{
    dbgLog("css_quit...\n");
    css_resetPlayerSlots();
    CNetMsgLayer& layer = netmsgLayer();
    // Both write buffers are emptied along with the receive queue, so nothing written or received
    // in this session reaches the next.
    layer.reset(NetStream::Scheduled);
    layer.reset(NetStream::Immediate);
    layer.forgetObjects();
    layer.clearQueue();
    layer.resetForLevel();
    NetSessionState& session = layer.session();
    session.host = false;
    session.client = false;
    session.quitOnEmpty = false;
}

}  // namespace zq
