// The game session connection: hosting, joining and leaving over the UDP layer and the handler of
// the posted datagrams of service 255.
#include "commands/session/sessionconnection.h"

#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "net/datagram.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/trafficlog.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstdio>

namespace zq {

namespace {

constexpr int32_t kGameControlRunScriptText = 60;
// The slot answer travels unnumbered: it goes out more than once so that one lost datagram does not
// leave the client without a slot (the client takes the repeats as the same answer).
constexpr int32_t kSlotAnswerCopies = 3;

const char* peerText(const PeerAddress& peer)
{
    return _inet::addressPortToString(peer);
}

// True when the layer's game server lists the peer as a joined client.
bool isJoinedClient(_udp& layer, const PeerAddress& peer)
{
    // The lock is held for the whole walk, because the server record and its client list belong to
    // the layer.
    auto hold = _udp::lock();
    ServerRecord* server = layer.findServer(UDP_SERVICE_GAME);
    if (!server)
        return false;
    for (const ClientRecord& client : server->clients)
        if (client.publicAddress == peer)
            return true;
    return false;
}

// Sends the answer raw to the peer: service byte and type, and for an accepted join the slot as a
// 16-bit word. An acceptance goes out three times, a rejection once and without a slot, so the
// slot argument is ignored for it.
void answerJoin(_udp& layer, const PeerAddress& peer, uint16_t type, int32_t slot)
{
    DatagramWriter w;
    w.u8(UDP_SERVICE_GAME).u16(type);
    if (type == ZQP_JOINOK_ASPLAYERID)
        w.u16(uint16_t(int16_t(slot)));
    const int32_t copies = type == ZQP_JOINOK_ASPLAYERID ? kSlotAnswerCopies : 1;
    for (int32_t i = 0; i < copies; ++i)
        layer.sendRaw(peer, w.data(), w.size());
}

}  // namespace

// The bus keeps this object's address as the callback context, so the connection must stay at its
// address while registered, and the bus and the UDP layer must outlive it.
CUSHBrimel::CUSHBrimel(_udp& udp, _message& bus) : m_udp(udp), m_bus(bus)
{
    m_bus.addKeyListener(&CUSHBrimel::onPosted, this, UDP_SERVICE_GAME);
}

// Removal names the same callback and context as the registration; without it the bus would go on
// calling into a destroyed object.
CUSHBrimel::~CUSHBrimel()
{
    m_bus.removeListener(_message::kKeyedType, &CUSHBrimel::onPosted, this);
}

void CUSHBrimel::host()
{
    m_isServer = true;
    m_isClient = false;
    // The role is already set at this point, so a connection hosted before the layer has started
    // still counts as a server in onJoin, send and close.
    if (!m_udp.isStarted())
        return;
    // A server of an earlier session that still waits for its clients to leave gives way.
    if (!m_udp.server_add(UDP_SERVICE_GAME)) {
        m_udp.server_remove(UDP_SERVICE_GAME);
        m_udp.server_add(UDP_SERVICE_GAME);
    }
    // Slot 0 is the host's own: the layer takes no more clients than there are other slots.
    m_udp.server_setClientLimit(UDP_SERVICE_GAME, size_t(kNetPlayerSlots - 1));
    m_udp.server_setAccept(UDP_SERVICE_GAME, true);
}

void CUSHBrimel::join(int32_t address, uint16_t port)
{
    // The host's address and the client role are stored before the join goes out, because fromHost
    // compares each answer with them. The local slot is not known yet; it arrives later through
    // onJoinedAsPlayer.
    m_host = {uint32_t(address), port};
    m_isClient = true;
    m_isServer = false;
    if (m_udp.isStarted())
        m_udp.client_join(m_host, UDP_SERVICE_GAME);
}

// The role picks the direction: a client sends to its host, a server through its game service.
// host and join each set one flag and clear the other, so one path runs, and before either call or
// after close nothing is sent.
void CUSHBrimel::send(uint16_t type, const uint8_t* data, size_t length)
{
    if (m_isClient)
        m_udp.client_send(m_host, UDP_SERVICE_GAME, type, data, length);
    if (m_isServer)
        m_udp.server_send(UDP_SERVICE_GAME, type, data, length);
}

void CUSHBrimel::setAcceptJoins(bool accept)
{
    m_udp.server_setAccept(UDP_SERVICE_GAME, accept);
}

// The flags choose which goodbye is sent, so they are cleared last. The stored host address stays,
// but fromHost also asks for the client role and refuses anything that arrives afterwards.
void CUSHBrimel::close()
{
    if (m_isServer)
        m_udp.server_shutdown(UDP_SERVICE_GAME);
    if (m_isClient)
        m_udp.client_leave(m_host, UDP_SERVICE_GAME, false);
    m_isServer = false;
    m_isClient = false;
}

int32_t CUSHBrimel::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHBrimel*>(self)->onCustomSessionPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

bool CUSHBrimel::fromHost(const PeerAddress& sender) const
{
    return m_isClient && sender == m_host;
}

// Takes a posted datagram apart: the head gives the layer reference, sender, service and type, and
// the reader then stands at the payload. Data types go to onData, the join, leave, lost and slot
// messages to their handlers, and the remaining control types are taken from the joined host
// alone.
void CUSHBrimel::onCustomSessionPacket(const uint8_t* packet, size_t length)
{
    DatagramReader r(packet, length);
    ServicePacketHead head;
    if (!readServicePacketHead(r, head)) {
        trafficLog().log("[_custom] posted datagram of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    const int32_t reference = head.reference;
    const PeerAddress sender = head.sender;
    const uint8_t service = head.service;
    const uint16_t type = head.type;
    if (!isControlType(type)) {
        // A data datagram carries a four-byte package number before its payload. It is read here
        // only to step over it, so netmsgReceive gets the bare message bytes.
        uint32_t number = 0;
        if (!r.readU32(number)) {
            trafficLog().log("[_custom] %02X data datagram of %d bytes dropped: no package number\n", int(service), int(length));
            return;
        }
        onData(sender, packet + r.position(), r.remaining());
        return;
    }
    const uint8_t* payload = packet + r.position();
    const size_t rest = r.remaining();
    // These four run before the host test because their senders differ: joins and leaves come from
    // clients and a lost connection has no sender. Each handler therefore does its own checks.
    switch (type) {
    case ZQP_C_JOIN: onJoin(int32_t(reference), sender); return;
    case ZQP_C_LEAVE: onLeave(int32_t(reference), sender); return;
    case ZQP_CONNECTIONLOST: onConnectionLost(sender, payload, rest); return;
    case ZQP_JOINOK_ASPLAYERID: onJoinedAsPlayer(sender, payload, rest); return;
    default: break;
    }
    if (!fromHost(sender)) {
        trafficLog().log("[_custom] %02X type 0x%04X from %s dropped: not the joined host\n", int(service), unsigned(type),
               peerText(sender));
        return;
    }
    switch (type) {
    case ZQP_S_REJECTJOIN:
        dbgLog("[_custom] %02X ZQP_S_REJECTJOIN - service rejected join: %s (auto-quitting)...\n", int(service),
               peerText(sender));
        css_set_quitOnEmptyPackageBuffer();
        return;
    case ZQP_S_JOINOK: dbgLog("[_custom] %02X ZQP_S_JOINOK -  %s ...\n", int(service), peerText(sender)); return;
    case ZQP_S_SHUTDOWN:
        dbgLog("[_custom] %02X ZQP_S_SHUTDOWN - service shutdown initiated: %s...\n", int(service), peerText(sender));
        css_onConnectionClosed(sender);
        return;
    case ZQP_S_LEAVEOK:
        dbgLog("[_custom] %02X ZQP_S_LEAVEOK - %s...\n", int(service), peerText(sender));
        css_set_quitOnEmptyPackageBuffer();
        return;
    default: return;
    }
}

// Passes a package on with the slot it came from. A host accepts slots 1 to 7 only, since a
// negative result means an unknown peer and 0 is its own slot; a client accepts its host alone and
// passes -1.
void CUSHBrimel::onData(const PeerAddress& sender, const uint8_t* payload, size_t length)
{
    if (!css_isNetGame() || css_isQuitOnEmptyArmed())
        return;
    int16_t slot = -1;
    if (css_isHost()) {
        slot = int16_t(css_findPlayerSlot(int32_t(sender.address), sender.port));
        if (slot <= 0) {
            trafficLog().log("[_custom] package from %s dropped: no player slot\n", peerText(sender));
            return;
        }
    } else if (!fromHost(sender)) {
        trafficLog().log("[_custom] package from %s dropped: not the joined host\n", peerText(sender));
        return;
    }
    netmsgReceive(payload, int32_t(length), slot);
}

// Gives a joining peer its slot. The lookup by address comes first, so a repeated join is
// idempotent: a client already in slot 3 is answered with 3 again and takes no second slot. A new
// slot is searched only for a peer the layer lists as joined; every result of 0 or less is
// answered with a rejection.
void CUSHBrimel::onJoin(int32_t layerReference, const PeerAddress& sender)
{
    dbgLog("[_custom] %02X  ZQP_C_JOIN - %s joined...\n", int(UDP_SERVICE_GAME), peerText(sender));
    if (!m_isServer || !css_isHost())
        return;
    _udp* layer = _udp::fromReference(layerReference);
    if (!layer) {
        trafficLog().log("[_custom] join of %s dropped: no layer to answer on\n", peerText(sender));
        return;
    }
    // A join the layer refused (full, closing or not accepting) takes no slot.
    int32_t slot = css_findPlayerSlot(int32_t(sender.address), sender.port);
    if (slot < 0 && isJoinedClient(*layer, sender))
        slot = css_findFreePlayerSlot();
    if (slot <= 0) {
        answerJoin(*layer, sender, ZQP_S_REJECTJOIN, 0);
        return;
    }
    // The address is entered in the table before the answer leaves, so the client's first packages
    // already find their slot in onData.
    css_setPlayerSlot(slot, true, int32_t(sender.address), sender.port);
    answerJoin(*layer, sender, ZQP_JOINOK_ASPLAYERID, slot);
}

void CUSHBrimel::onLeave(int32_t layerReference, const PeerAddress& sender)
{
    dbgLog("[_custom] %02X ZQP_C_LEAVE - client left: %s...\n", int(UDP_SERVICE_GAME), peerText(sender));
    if (!m_isServer)
        return;
    // Until the layer has everything the client sent it keeps the client and the client repeats its
    // leave: the slot stays so that the packages still on their way are taken.
    _udp* layer = _udp::fromReference(layerReference);
    if (layer && isJoinedClient(*layer, sender))
        return;
    // The order matters: css_onConnectionClosed finds the slot by the peer's address and on a host
    // returns silently when there is none, so the slot may be freed only afterwards.
    css_onConnectionClosed(sender);
    freeSlotOf(sender);
}

void CUSHBrimel::onConnectionLost(const PeerAddress& sender, const uint8_t* payload, size_t length)
{
    // Raised only by the local layer, which posts it without a sender.
    PeerAddress lost;
    DatagramReader r(payload, length);
    // The payload names the lost peer as a four-byte address and a two-byte port. A notice that
    // has a sender came over the network and is dropped, as is one that is too short.
    if (!sender.isNone() || !r.readU32(lost.address) || !r.readU16(lost.port)) {
        trafficLog().log("[_custom] connection-lost notice from %s of %d bytes dropped\n", peerText(sender), int(length));
        return;
    }
    dbgLog("[_custom] %02X ZQP_CONNECTIONLOST - connection lost to %s...\n", int(UDP_SERVICE_GAME), peerText(lost));
    css_onConnectionClosed(lost);
    css_onConnectionLost(int32_t(lost.address), lost.port);
    // Freed last, as in onLeave, because the calls before it are given the peer's address and the
    // first looks its slot up by it.
    freeSlotOf(lost);
}

void CUSHBrimel::onJoinedAsPlayer(const PeerAddress& sender, const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint16_t slot = 0;
    if (!fromHost(sender) || !r.readU16(slot)) {
        trafficLog().log("[_custom] slot answer from %s dropped\n", peerText(sender));
        return;
    }
    // The word is read as signed, so 0xFFFF becomes -1 and is refused along with 0, the host's
    // slot, and anything from 8 up.
    const int16_t value = int16_t(slot);
    if (value < 1 || value >= kNetPlayerSlots) {
        trafficLog().log("[_custom] slot answer %d from %s refused\n", int(value), peerText(sender));
        return;
    }
    // Both copies of the local slot change together. The repeated answers carry the same slot and
    // simply store it again.
    netmsgLayer().session().localSlot = value;
    g_localPlayer.number = value;
    dbgLog("[_custom] %02X ZQP_JOINOK_ASPLAYERID - sThisPlayer = %d...\n", int(UDP_SERVICE_GAME), int(value));
}

// Does nothing on a client, for an unknown peer (negative slot) or for the host's own slot 0, so a
// late or repeated notice is harmless.
void CUSHBrimel::freeSlotOf(const PeerAddress& peer)
{
    if (!css_isHost())
        return;
    const int32_t slot = css_findPlayerSlot(int32_t(peer.address), peer.port);
    if (slot > 0)
        css_setPlayerSlot(slot, false, 0, 0);
}

// Turns away a player who already holds a slot. Slot 0, slots out of range and calls on a client
// are ignored; the record is cleared even when there is no connection or address to send the
// rejection to.
void css_refuseJoinedPlayer(CNetMsgLayer& layer, int32_t slot)
{
    NetSessionState& session = layer.session();
    if (!session.host || slot <= 0 || slot >= kNetPlayerSlots)
        return;
    _NETPLAYER& player = session.players[size_t(slot)];
    // Copied before the record is cleared, since both the log line and the rejection need the
    // address.
    const PeerAddress peer{uint32_t(player.lAddress), player.usPort};
    trafficLog().log("[_custom] %02X join of %s (slot %d) refused\n", int(UDP_SERVICE_GAME), peerText(peer), int(slot));
    if (CUSHBrimel* connection = css_connection(); connection && !peer.isNone())
        answerJoin(connection->udp(), peer, ZQP_S_REJECTJOIN, 0);
    player.bSlotUsed = 0;
    player.lAddress = 0;
    player.usPort = 0;
    player.bReady = 0;
    // The checks that look for other players in the game test bSlotUsed together with
    // bClientReady, so with both at 0 this slot no longer counts there.
    player.bClientReady = 0;
}

// Posts a script call with the closed peer's slot and the local slot. A host whose slot 3 closes
// posts "net_process_connectionClosed (3, 0); ", while a client in slot 2 that loses its host
// posts (-1, 2), as it looks up no slot.
void css_onConnectionClosed(const PeerAddress& peer)
{
    int32_t slot = -1;
    if (css_isHost()) {
        slot = css_findPlayerSlot(int32_t(peer.address), peer.port);
        if (slot < 0)
            return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "net_process_connectionClosed (%d, %d); ", int(slot),
                  int(netmsgLayer().session().localSlot));
    netmsgLayer().shell().postGameControlText(kGameControlRunScriptText, text);
}

}  // namespace zq
