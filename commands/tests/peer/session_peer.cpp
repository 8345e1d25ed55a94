// A session node for the loopback process test: hosts a game session or joins one on 127.0.0.1,
// over a socket shim that loses, duplicates and reorders datagrams. The host hands out slots, tells
// the player table, forwards the ready messages, sets the level and starts the session; then either
// the clients leave or the host kills the session. Exits 0 when its part went as expected.
//
//   session_peer host <leave|kill> <seed> <game folder> <port file>
//   session_peer client <leave|kill> <seed> <game folder> <host port>
//   session_peer visit leave|stay <seed> <game folder> <host port>
//
// A visitor joins any host (a dedicated server among them), readies and leaves again; one that
// stays (over a shim without faults) waits until the host's end of the session reaches it and
// prints the game-control text that tells the game.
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
#include "platform/network/faultyudpsockets.h"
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: session_peer host|client|visit leave|kill|stay <seed> <folder> <port file|port>\n");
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
    if (!stay)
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
    css_quit();
    layer.shutdown();
    css_useTransport(nullptr, nullptr);
    installGameShell(nullptr);
    return result;
}
