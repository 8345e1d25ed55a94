// Session control: player table, hosted session record and quit-on-empty.
#include "commands/session/sessioncontrol.h"

#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/session/sessions.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cstdio>

namespace zq {

// Keeps the player table, the hosted session record and the quit flag that live in the message
// layer's session state, so the functions share no table of their own. Changes to single slots and
// to the record pass a hosting check first and do nothing elsewhere, while the reset runs in
// either role. Lost peers are matched against the same table and reported to the game script.
// Ending a session takes two steps: arming the quit flag empties the package queue, then repeated
// calls of css_quitIfIdle wait until nothing is pending.
LocalPlayer g_localPlayer;

namespace {

constexpr int32_t kGameControlStopSession = 3;

NetSessionState& state()
{
    return netmsgLayer().session();
}

// An empty write buffer still has its header, so a length of exactly kNetMsgHeaderSize means that
// no message is waiting in it.
bool buffersEmpty(const CNetMsgLayer& layer)
{
    return layer.buffer(NetStream::Scheduled).length == kNetMsgHeaderSize &&
           layer.buffer(NetStream::Immediate).length == kNetMsgHeaderSize;
}

}  // namespace

bool css_isSessionActive()
{
    return css_isNetGame();
}

bool css_inSession()
{
    return css_isNetGame();
}

// Compares address and port alone, bSlotUsed plays no part. The lowest matching slot wins.
int32_t css_findPlayerSlot(int32_t address, uint16_t port)
{
    if (!css_isHost())
        return -1;
    const NetPlayerTable& players = state().players;
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot) {
        if (players[size_t(slot)].lAddress == address && players[size_t(slot)].usPort == port)
            return slot;
    }
    return -1;
}

// The search starts at slot 0 and returns the lowest unused one: with slots 0 and 1 used, the
// answer is 2. It reserves nothing, so the caller must mark the slot through css_setPlayerSlot
// before searching again.
int32_t css_findFreePlayerSlot()
{
    if (!css_isHost())
        return -1;
    const NetPlayerTable& players = state().players;
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot) {
        if (players[size_t(slot)].bSlotUsed == 0)
            return slot;
    }
    return -1;
}

void css_setPlayerSlot(int32_t slot, bool used, int32_t address, uint16_t port)
{
    if (!css_isHost() || !netPlayerSlotValid(slot))
        return;
    _NETPLAYER& player = state().players[size_t(slot)];
    player.bSlotUsed = used ? 1 : 0;
    player.lAddress = address;
    player.usPort = port;
}

void css_resetPlayerSlots()
{
    NetSessionState& session = state();
    session.localSlot = 0;
    g_localPlayer.number = 0;
    for (_NETPLAYER& player : session.players) {
        player.usPort = 0;
        player.sParty = 1;
        player.lAddress = 0;
        player.bSlotUsed = 0;
        player.bPresent = 0;
        player.bInMenu = 0;
        player.bReady = 0;
        player.bReserved45 = 0;
        player.name.text[0] = 0;
        player.sInputMode = 0;
    }
    cui_deselectAll();
}

void css_setSessionInfo(const uint8_t* info)
{
    if (!css_isHost() || !info)
        return;
    // Copies exactly kAppSessionInfoSize bytes whatever the content, so the caller's block must be
    // at least that long.
    std::copy(info, info + kAppSessionInfoSize, state().hosted.info.begin());
}

void css_setSessionGameMode(int32_t mode)
{
    if (css_isHost())
        appSessionSetNibble(state().hosted, 4, mode);
}

void css_setSessionHumanPlayers(int32_t count)
{
    if (css_isHost())
        appSessionSetNibble(state().hosted, 8, count);
}

void css_setSessionAiPlayers(int32_t count)
{
    if (css_isHost())
        appSessionSetNibble(state().hosted, 12, count);
}

void css_setSessionStarted()
{
    if (css_isHost())
        appSessionMarkStarted(state().hosted);
}

bool css_getHostedSession(_APPSESSION& out)
{
    copyAppSession(out, state().hosted);
    return true;
}

// Counting starts at slot 1 because slot 0 is not a client: used slots 0, 1 and 3 give 2.
int32_t css_getClientCount()
{
    if (!css_isHost())
        return 0;
    const NetPlayerTable& players = state().players;
    return int32_t(std::count_if(players.begin() + 1, players.end(),
                                 [](const _NETPLAYER& player) { return player.bSlotUsed != 0; }));
}

void css_onConnectionLostTo(int32_t slot)
{
    IGameShell& shell = netmsgLayer().shell();
    if (!shell.gameScript())
        return;
    char code[64];
    std::snprintf(code, sizeof code, "onConnectionLostTo (%d);", int(slot));
    shell.runGameScriptText(code);
}

// On a client the script hears of slot 0 once, before the table is scanned; the scan's own
// callback is for hosts. The stop test counts the table as it stands, so a lost peer whose slot is
// still marked used is that one remaining client.
void css_onConnectionLost(int32_t address, uint16_t port)
{
    if (css_isClient())
        css_onConnectionLostTo(0);
    IGameShell& shell = netmsgLayer().shell();
    const NetPlayerTable& players = state().players;
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot) {
        const _NETPLAYER& player = players[size_t(slot)];
        if (player.lAddress != address || player.usPort != port)
            continue;
        if (css_isHost())
            css_onConnectionLostTo(slot);
        if (shell.isDedicatedServer() && (!css_isHost() || css_getClientCount() <= 1)) {
            shell.postGameControl(kGameControlStopSession, 0);
            shell.progressPrint("all clients left, stopping current session...\n");
        }
    }
}

void css_set_quitOnEmptyPackageBuffer()
{
    dbgLog("css_set_quitOnEmptyPackageBuffer ...\n");
    CNetMsgLayer& layer = netmsgLayer();
    layer.session().quitOnEmpty = true;
    // Queued packages no longer run once the session is ending; kept, they would hold it open.
    layer.clearQueue();
}

bool css_isQuitOnEmptyArmed()
{
    return state().quitOnEmpty;
}

// Meant to be called repeatedly: each call that finds a queued package, a filled write buffer or a
// waiting datagram returns with the flag still armed, and a later call tries again.
void css_quitIfIdle()
{
    CNetMsgLayer& layer = netmsgLayer();
    if (!layer.session().quitOnEmpty || layer.queueLength() != 0 || !layer.queuedPackages().empty())
        return;
    if (!buffersEmpty(layer) || css_bus().queuedCount(_message::kKeyedType) != 0)
        return;
    css_quit();
}

}  // namespace zq
