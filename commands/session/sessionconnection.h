#pragma once
// CUSHBrimel: the game's own connection to a session over the UDP layer. A host runs the game
// server of service 255 and hands out player slots; a client joins the host's game server. Its
// handler reads every posted datagram of service 255: game-message packages go to the receive
// queue, connection events become player-slot changes, script callbacks and the end of a session.

#include "net/peeraddress.h"

#include <cstddef>
#include <cstdint>

namespace zq {

class CNetMsgLayer;

class _udp;
class _message;

// Session packet types of service 255 (the connection types are the UDP layer's).
inline constexpr uint16_t kSessionDataToHost = 0xE030;
inline constexpr uint16_t kSessionDataToClients = 0xE830;
inline constexpr uint16_t ZQP_JOINOK_ASPLAYERID = 0xF103;

class CUSHBrimel {
public:
    // Registers the handler for service 255 on the bus (type 100) and binds to the layer.
    CUSHBrimel(_udp& udp, _message& bus);
    virtual ~CUSHBrimel();
    CUSHBrimel(const CUSHBrimel&) = delete;
    CUSHBrimel& operator=(const CUSHBrimel&) = delete;

    // Opens the game server and lets it accept joins (nothing while the layer is not running).
    void host();
    // Joins the game server at the address and port (nothing while the layer is not running).
    void join(int32_t address, uint16_t port);
    // A data datagram: to the host as a client, to every client as a server.
    void send(uint16_t type, const uint8_t* data, size_t length);
    void setAcceptJoins(bool accept);
    // Shuts the game server down (its clients are told), leaves the host, clears both roles.
    void close();

    bool isClient() const { return m_isClient; }
    bool isServer() const { return m_isServer; }
    PeerAddress hostAddress() const { return m_host; }
    _udp& udp() { return m_udp; }

    // The packet handler: one posted ServicePacket of service 255.
    void onCustomSessionPacket(const uint8_t* packet, size_t length);

private:
    static int32_t onPosted(int32_t type, class _datastream& payload, void* self);
    bool fromHost(const PeerAddress& sender) const;
    void onData(const PeerAddress& sender, const uint8_t* payload, size_t length);
    void onJoin(int32_t layerReference, const PeerAddress& sender);
    void onLeave(int32_t layerReference, const PeerAddress& sender);
    void onConnectionLost(const PeerAddress& sender, const uint8_t* payload, size_t length);
    void onJoinedAsPlayer(const PeerAddress& sender, const uint8_t* payload, size_t length);
    void freeSlotOf(const PeerAddress& peer);

    _udp& m_udp;
    _message& m_bus;
    PeerAddress m_host;
    bool m_isClient = false;
    bool m_isServer = false;
};

// A peer's connection ended: "net_process_connectionClosed (slot, local slot); " is posted as
// script text (game-control command 60) on bus channel 0. On a host a peer without a slot is
// ignored; on a client the slot is -1.
void css_onConnectionClosed(const PeerAddress& peer);

// The host refuses the player of a slot after its join (a player record it cannot take): the peer
// gets the join refusal (ZQP_S_REJECTJOIN, on which a client leaves) and the slot of the layer's
// player table is free again, so nothing more of that peer is taken. Nothing unless hosting.
void css_refuseJoinedPlayer(CNetMsgLayer& layer, int32_t slot);

}  // namespace zq
