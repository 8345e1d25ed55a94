// A session node for the loopback process test: hosts a game session or joins one on 127.0.0.1,
// over a socket shim that loses, duplicates and reorders datagrams. The host hands out slots, tells
// the player table, forwards the ready messages, sets the level and starts the session; then either
// the clients leave or the host kills the session. Exits 0 when its part went as expected.
//
//   session_peer host <leave|kill> <seed> <game folder> <port file>
//   session_peer client <leave|kill> <seed> <game folder> <host port>
//   session_peer visit leave|stay <seed> <game folder> <host port>
//   session_peer hostile <object number>:<unique id> <seed> <game folder> <host port>
//
// A visitor joins any host (a dedicated server among them), readies and leaves again; one that
// stays (over a shim without faults) waits until the host's end of the session reaches it and
// prints the game-control text that tells the game.
//
// A hostile visitor joins a running game, takes party 2 and then sends requests the host must
// refuse: slot fields that name another slot, object numbers out of range, the named object (one of
// another party), values out of range and developer requests. It sends one every 1.1 seconds, since
// the host keeps its refusal lines to one per slot and second; then one honest request, a
// rectangle selection, whose answer it prints ("honest request answered").
//
// The host prints its session log lines and its console lines on standard output.

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/session/sessionconnection.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessionmessages.h"
#include "commands/session/sessions.h"
#include "commands/tests/fakeshell.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int32_t kLimitMs = 60000;
constexpr const char* kLevel = "Levels/Skirmish";
constexpr const char* kMapFile = "Levels/Skirmish.map";

bool g_printLog = false;

void onLog(const char* text)
{
    if (g_printLog && std::strstr(text, "[_custom]")) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

// One frame's network work, as the menu frame does it.
void frame()
{
    _message& bus = _message::getInstance();
    while (bus.dispatchOne(_message::kKeyedType)) {
    }
    netmsgProcessQueue(false);
    if (css_isQuitOnEmptyArmed())
        css_quitIfIdle();
    netmsgFlushImm();
    platform::sleepMs(2);
}

bool runUntil(const std::function<bool()>& condition, const char* what)
{
    const int32_t start = GetTimeMs();
    while (!condition()) {
        if (GetTimeMs() - start > kLimitMs) {
            std::fprintf(stderr, "session_peer: timed out waiting for %s\n", what);
            return false;
        }
        frame();
    }
    return true;
}

template <uint16_t Op>
void sendNow(const NetMsg<Op>& msg)
{
    if (netmsgWrite(netmsgLayer(), NetStream::Immediate, msg))
        netmsgFlushImm();
}

bool bothReady()
{
    const NetPlayerTable& players = netmsgLayer().session().players;
    return players[1].bReady != 0 && players[2].bReady != 0;
}

int runHost(_udp& layer, test::FakeShell& shell, bool kill, const char* portFile)
{
    g_printLog = true;
    css_createSession("Loopback session", nullptr);
    std::ofstream(portFile) << layer.getLocalPort() << "\n";

    if (!runUntil([] { return css_getClientCount() == 2; }, "two clients"))
        return 10;
    sendPlayerInfo(netmsgLayer());
    if (!runUntil(bothReady, "both players ready"))
        return 11;
    setLevel(netmsgLayer(), 0);
    NetMsg<NETMSG_STARTSESSION> start;
    start.mapFileName.set(kMapFile);
    start.mapName.set("Skirmish");
    sendNow(start);

    if (kill) {
        sendNow(NetMsg<NETMSG_KILLSESSION>{});
        css_set_quitOnEmptyPackageBuffer();
        if (!runUntil([] { return !css_isNetGame(); }, "the end of the session"))
            return 12;
        // The game server closes once every client has left.
        if (!runUntil([&] { return layer.findServer(UDP_SERVICE_GAME) == nullptr; }, "the clients to leave"))
            return 13;
    } else {
        if (!runUntil([] { return css_getClientCount() == 0; }, "both clients to leave"))
            return 14;
        const NetPlayerTable& players = netmsgLayer().session().players;
        if (players[1].bSlotUsed || players[2].bSlotUsed)
            return 15;
        css_quit();
    }
    for (const std::string& line : shell.printed)
        std::fputs(line.c_str(), stdout);
    return 0;
}

int runClient(_udp& layer, test::FakeShell& shell, bool kill, uint16_t hostPort)
{
    const PeerAddress host{kLoopback, hostPort};
    css_joinSession(int32_t(kLoopback), hostPort);
    NetSessionState& session = netmsgLayer().session();
    auto hasSlot = [&] {
        const int16_t slot = session.localSlot;
        return slot >= 1 && slot <= 2 && session.players[size_t(slot)].bSlotUsed != 0;
    };
    if (!runUntil(hasSlot, "a slot and the player table"))
        return 20;
    NetMsg<NETMSG_PLAYERREADY> ready;
    ready.slot = session.localSlot;
    ready.ready = 1;
    sendNow(ready);

    auto started = [&] { return bothReady() && shell.currentLevel == 0 && !shell.startedMaps.empty(); };
    if (!runUntil(started, "the level and the start"))
        return 21;
    if (shell.startedMaps[0] != std::string(kMapFile) + "|Skirmish")
        return 22;
    if (kill) {
        if (!runUntil([&] { return shell.sessionKilled; }, "the kill"))
            return 23;
    } else {
        NetMsg<NETMSG_LEAVESESSION> leave;
        leave.slot = session.localSlot;
        sendNow(leave);
    }
    css_set_quitOnEmptyPackageBuffer();
    if (!runUntil([] { return !css_isNetGame(); }, "the end of the session"))
        return 24;
    // The leave handshake runs on in the layer until the host has let this client go.
    if (!runUntil([&] { return layer.client_getState(host, UDP_SERVICE_GAME) == USS_CLIENT_NONE; }, "the leave"))
        return 25;
    return 0;
}

// Waits until the host closes the session: the connection-closed text reaches the game control.
int awaitHostEnd(test::FakeShell& shell)
{
    const auto told = [&] {
        for (const std::string& text : shell.gameControlTexts) {
            if (text.find("net_process_connectionClosed (-1, ") != std::string::npos)
                return true;
        }
        return false;
    };
    if (!runUntil(told, "the host's end of the session"))
        return 34;
    for (const std::string& text : shell.gameControlTexts)
        std::printf("game control %s\n", text.c_str());
    std::fflush(stdout);
    return 0;
}

int runVisit(_udp& layer, test::FakeShell& shell, bool stay, uint16_t hostPort)
{
    const PeerAddress host{kLoopback, hostPort};
    css_joinSession(int32_t(kLoopback), hostPort);
    NetSessionState& session = netmsgLayer().session();
    if (!runUntil([&] { return session.localSlot >= 1; }, "a slot"))
        return 30;
    NetMsg<NETMSG_PLAYERREADY> ready;
    ready.slot = session.localSlot;
    ready.ready = 1;
    sendNow(ready);
    // The host tells every player, the sender too.
    if (!runUntil([&] { return session.players[size_t(session.localSlot)].bReady != 0; }, "the ready echo"))
        return 31;
    if (stay) {
        std::printf("visitor ready in slot %d\n", int(session.localSlot));
        std::fflush(stdout);
        return awaitHostEnd(shell);
    }
    NetMsg<NETMSG_LEAVESESSION> leave;
    leave.slot = session.localSlot;
    sendNow(leave);
    css_set_quitOnEmptyPackageBuffer();
    if (!runUntil([] { return !css_isNetGame(); }, "the end of the session"))
        return 32;
    if (!runUntil([&] { return layer.client_getState(host, UDP_SERVICE_GAME) == USS_CLIENT_NONE; }, "the leave"))
        return 33;
    return 0;
}

int32_t g_answeredKey = 0;

void onRequestProcessed(NetMsgContext& ctx)
{
    NetMsg<NETMSG_REQUESTPROCESSED> msg;
    if (netmsgReadReceived(ctx, msg) && msg.slot == ctx.layer.session().localSlot)
        g_answeredKey = msg.selection;
}

// Waits the host's refusal interval out while the connection keeps running.
bool pace()
{
    const int32_t start = GetTimeMs();
    return runUntil([start] { return GetTimeMs() - start >= 1100; }, "the refusal interval");
}

int runHostile(test::FakeShell& shell, const char* object, uint16_t hostPort)
{
    int32_t objNr = 0;
    int32_t uniqueId = 0;
    if (std::sscanf(object, "%d:%d", &objNr, &uniqueId) != 2)
        return 40;
    // The host's scheduled packages run as soon as they arrive.
    shell.tick = 1 << 30;
    css_joinSession(int32_t(kLoopback), hostPort);
    NetSessionState& session = netmsgLayer().session();
    netmsgLayer().dispatcher().setAction(NetFamily::Client, NETMSG_REQUESTPROCESSED, &onRequestProcessed);
    if (!runUntil([&] { return session.localSlot >= 1; }, "a slot"))
        return 41;
    const int16_t slot = session.localSlot;
    const int16_t other = int16_t(slot == 5 ? 6 : 5);
    _NETPLAYER me = session.players[size_t(slot)];
    me.sParty = 2;
    NetMsg<NETMSG_SENDSINGLEPLAYER> single;
    single.slot = slot;
    netPlayerEncode(me, single.player.data());
    sendNow(single);
    if (!runUntil([&] { return session.players[size_t(slot)].sParty == 2; }, "party 2"))
        return 42;
    NetMsg<NETMSG_PLAYERREADY> ready;
    ready.slot = slot;
    ready.ready = 1;
    sendNow(ready);
    if (!runUntil([&] { return session.players[size_t(slot)].bReady != 0; }, "the ready echo"))
        return 43;

    const auto nr = int16_t(objNr);
    const std::vector<std::function<void()>> hostile = {
        [&] { sendNow(NetMsg<NETMSG_ITIF_WAITFOROTHERS>{other}); },
        [&] { sendNow(NetMsg<NETMSG_ITIF_NEWDESTINATION>{other, 0, 500, 500}); },
        [&] { sendNow(NetMsg<NETMSG_CLIENTTELLVIEWPORT>{other, 0, 0, 640, 480}); },
        [&] { sendNow(NetMsg<NETMSG_PLAYERREADY>{other, 1}); },
        [&] { sendNow(NetMsg<NETMSG_SETGROUNDTARGET>{-5, uniqueId, 100, 100, 1}); },
        [&] { sendNow(NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY>{slot, 9000, 0}); },
        [&] { sendNow(NetMsg<NETMSG_SWITCHALTERNATEMODE>{nr, uniqueId, 1}); },
        [&] { sendNow(NetMsg<NETMSG_DECONSTRUCTBUILDING>{nr, uniqueId}); },
        [&] { sendNow(NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{nr, uniqueId, 3}); },
        [&] { sendNow(NetMsg<NETMSG_BUYSILOROCKET>{1}); },
        [&] { sendNow(NetMsg<NETMSG_SQUADACTION>{slot, 9, 0}); },
        [&] { sendNow(NetMsg<NETMSG_SETLEVEL>{0}); },
        [&] { sendNow(NetMsg<NETMSG_ADDOBJECT>{nr, uniqueId, 1, 2, 1000, 1000, 2}); },
        [&] { sendNow(NetMsg<NETMSG_DESTROYOBJECT>{nr, uniqueId}); },
        [&] { sendNow(NetMsg<NETMSG_SETVISIBLEFORPARTY>{9, nr, uniqueId, 1}); },
        [&] { sendNow(NetMsg<NETMSG_SETGAMESPEED>{4.0f, 0}); },
    };
    for (const std::function<void()>& request : hostile) {
        request();
        if (!pace())
            return 44;
    }
    std::printf("hostile requests sent\n");
    std::fflush(stdout);
    sendNow(NetMsg<NETMSG_ITIF_RECTSELECT>{slot, 4711});
    if (!runUntil([] { return g_answeredKey == 4711; }, "the answer to the honest request"))
        return 45;
    std::printf("honest request answered\n");
    std::fflush(stdout);
    return awaitHostEnd(shell);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: session_peer host|client|visit|hostile leave|kill|stay|<nr>:<uid> <seed> <folder> "
                     "<port file|port>\n");
        return 2;
    }
    const std::string role = argv[1];
    const bool kill = std::string(argv[2]) == "kill";
    const bool stay = std::string(argv[2]) == "stay";
    setLogOutputHook(&onLog);

    test::FakeShell shell;
    shell.folder = argv[4];
    shell.levels = {kLevel};
    shell.dedicated = role == "host";
    installGameShell(&shell);

    platform::FaultyUdpSockets shim(uint32_t(std::atoi(argv[3])));
    // The host's end of the session is one datagram: a visitor that waits for it sees no faults.
    if (!stay && role != "hostile")
        shim.setFaults({.loss = 0.1, .duplicate = 0.1, .reorder = 0.1});
    _udp::Options options;
    options.sockets = &shim;
    options.localIp = kLoopback;
    _udp layer(options);
    if (layer.start(0) != _udp::START_OK)
        return 3;
    css_useTransport(&layer, nullptr);

    const uint16_t hostPort = uint16_t(std::atoi(argv[5]));
    int result = 2;
    if (role == "host")
        result = runHost(layer, shell, kill, argv[5]);
    else if (role == "client")
        result = runClient(layer, shell, kill, hostPort);
    else if (role == "visit")
        result = runVisit(layer, shell, stay, hostPort);
    else if (role == "hostile")
        result = runHostile(shell, argv[2], hostPort);
    css_quit();
    layer.shutdown();
    css_useTransport(nullptr, nullptr);
    installGameShell(nullptr);
    return result;
}
