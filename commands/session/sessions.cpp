// The machine's role in a network game and the create, join, send and quit of a session.
#include "commands/session/sessions.h"

#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessionconnection.h"
#include "commands/session/sessioncontrol.h"
#include "net/appsessions.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <memory>

namespace zq {

namespace {

// Flushed game-message packages leave the machine through the session connection.
class SessionTransport final : public INetMsgTransport {
public:
    // css_send picks the direction from the current role, so the message layer needs no knowledge
    // of host or client. False comes back when there is no connection or no role.
    bool send(const uint8_t* data, int32_t length) override { return css_send(data, length); }
};

// The one set of session objects of the process. css_quit deletes the session list and the
// connection, while the transport is a plain member that lives as long as the struct, so the
// pointer css_init gives the message layer stays valid between sessions. The layer and bus
// pointers are borrowed.
struct SessionObjects {
    _udp* layer = nullptr;  // null: the program's
    _message* bus = nullptr;
    std::unique_ptr<CUSHAppSessions> sessionList;
    std::unique_ptr<CUSHBrimel> connection;
    SessionTransport transport;
    bool initialised = false;
};

// Never freed: the connection's listener must not outlive the bus at process exit.
SessionObjects& objects()
{
    static SessionObjects& held = *new SessionObjects;
    return held;
}

}  // namespace

bool css_isNetGame()
{
    return css_isHost() || css_isClient();
}

bool css_isHost()
{
    return netmsgLayer().session().host;
}

bool css_isAuthority()
{
    // A machine playing alone has neither flag set and is its own authority; the only case that
    // yields false is a client that is not also host.
    return css_isHost() || !css_isNetGame();
}

bool css_isClient()
{
    return netmsgLayer().session().client;
}

void css_useTransport(_udp* layer, _message* bus)
{
    // Both pointers are only stored here. A session list and connection that already exist were
    // built on the earlier pair, but css_bus returns the new bus at once.
    objects().layer = layer;
    objects().bus = bus;
}

void css_init()
{
    // The old connection has to be closed before another is built, possibly on the same UDP layer.
    // This also clears both roles, so callers set theirs after css_init.
    css_quit();
    SessionObjects& held = objects();
    _udp& layer = held.layer ? *held.layer : _udp::getInstance();
    _message& bus = held.bus ? *held.bus : _message::getInstance();
    held.sessionList = std::make_unique<CUSHAppSessions>(layer, &bus);
    // Queries are answered with the session record that session control keeps.
    held.sessionList->setHostedSource([] {
        // The record is encoded anew at each query, so later changes to the hosted session show up
        // in the answer. It stays all zero while this machine is not hosting.
        AppSessionBytes record{};
        if (css_isHost())
            appSessionEncode(netmsgLayer().session().hosted, record.data());
        return record;
    });
    held.connection = std::make_unique<CUSHBrimel>(layer, bus);
    netmsgLayer().setTransport(&held.transport);
    held.initialised = true;
}

bool css_isInitialised()
{
    return objects().initialised;
}

CUSHBrimel* css_connection()
{
    return objects().connection.get();
}

CUSHAppSessions* css_sessionList()
{
    return objects().sessionList.get();
}

_message& css_bus()
{
    return objects().bus ? *objects().bus : _message::getInstance();
}

bool css_createSession(const char* name, const char* masterAddresses)
{
    css_init();
    objects().sessionList->hostSession(masterAddresses);
    NetSessionState& session = netmsgLayer().session();
    // Assigning a fresh record drops every field of the session hosted before, which css_quit
    // leaves in place.
    session.hosted = _APPSESSION{};
    session.hosted.lUniqueId = GetTimeMs();
    session.hosted.name.set(name);
    session.sessionName.set(name);
    objects().connection->host();
    css_resetPlayerSlots();
    // The role is raised only after the connection is hosting and the slots are reset. Until then
    // a query gets the zero record and css_send returns false.
    session.host = true;
    css_setPlayerSlot(0, true, 0, 0);
    dbgLog("[session] hosting '%s'\n", session.hosted.name.c_str());
    return true;
}

bool css_joinSession(int32_t address, uint16_t port)
{
    css_init();
    objects().connection->join(address, port);
    css_resetPlayerSlots();
    NetSessionState& session = netmsgLayer().session();
    // The role is set without waiting for the host to accept, so true from this function means
    // only that joining has begun; css_isConnected tells when it is complete.
    session.client = true;
    session.localSlot = -1;
    // A joiner is in the lobby: the host's running level is not its game until the host's start.
    netmsgSetLobbyOnly(&netmsgLayer());
    g_localPlayer.number = -1;
    // The first octet sits in the top byte: 0xC0A80005 prints as 192.168.0.5. The mask removes the
    // sign bits that shifting a negative address brings in.
    dbgLog("[session] joining %d.%d.%d.%d:%d\n", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
           (address >> 8) & 0xFF, address & 0xFF, int(port));
    return true;
}

bool css_send(const uint8_t* data, int32_t length)
{
    CUSHBrimel* connection = css_connection();
    // A negative length must stop here, because the conversion to size_t below would turn it into
    // a huge count.
    if (!connection || length < 0)
        return false;
    if (css_isHost()) {
        connection->send(kSessionDataToClients, data, size_t(length));
        // True means the data was handed to the connection, not that any client received it.
        return true;
    }
    if (css_isClient()) {
        connection->send(kSessionDataToHost, data, size_t(length));
        return true;
    }
    return false;
}

bool css_isConnected(int32_t address)
{
    CUSHBrimel* connection = css_connection();
    if (!css_isClient() || !connection)
        return false;
    const PeerAddress host = connection->hostAddress();
    // The address is compared as unsigned because one with a first octet of 128 or more is
    // negative as int32_t. The port is not compared.
    return host.address == uint32_t(address) &&
           connection->udp().client_getState(host, UDP_SERVICE_GAME) == USS_CLIENT_JOINED;
}

// Also runs when no session exists, since css_init calls it first every time; the connection is
// therefore checked before it is closed.
void css_quit()
{
    dbgLog("css_quit...\n");
    netmsgLayer().shell().resetMouseMode();
    css_resetPlayerSlots();
    SessionObjects& held = objects();
    held.sessionList.reset();
    if (held.connection) {
        held.connection->close();
        // The message layer keeps its transport, but from here css_send finds no connection and
        // returns false.
        held.connection.reset();
    }
    CNetMsgLayer& layer = netmsgLayer();
    // Scheduled and immediate packages, known objects and queued messages belong to the session
    // that ends; left in place they would carry over into the next one.
    layer.reset(NetStream::Scheduled);
    layer.reset(NetStream::Immediate);
    layer.forgetObjects();
    layer.clearQueue();
    layer.resetForLevel();
    NetSessionState& session = layer.session();
    session.host = false;
    session.client = false;
    session.quitOnEmpty = false;
    netmsgLeaveLobby(&layer);
    held.initialised = false;
}

}  // namespace zq
