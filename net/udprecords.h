#pragma once
// The records of the UDP connection layer: served services with their clients, connections to
// remote servers, lost-peer events and master contacts.

#include "net/pbrecv.h"
#include "net/pbsent.h"
#include "net/peeraddress.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/time/ticker.h"

#include <cstdint>
#include <vector>

namespace zq {

// How many package numbers a peer may still have sent again (resend requests are rate-limited per
// peer: the budget refills with time).
struct ResendGuard {
    bool started = false;
    int32_t budget = 0;
    int32_t refilledAt = 0;
};

struct ClientRecord {
    PeerAddress publicAddress;  // where the join came from
    PeerAddress localAddress;   // what the client reported inside its join
    int32_t lastHeard = 0;
    int32_t joinedAt = 0;  // when the join that made this record was accepted
    _pbRecv received;
    _ticker resendTimer;
    uint32_t askedBelow = 0;  // every number missing below this has been asked for at least once
    uint8_t leaving = 0;
    uint32_t leaveNumber = 0xFFFFFFFF;  // the server's last number when the client first asked to leave
    ResendGuard resendGuard;
};

struct ServerRecord {
    uint8_t serviceId = 0;
    uint16_t state = USS_SERVER_OPEN;
    uint8_t acceptJoins = 0;
    size_t clientLimit = 0;  // joins beyond this many clients are refused
    std::vector<ClientRecord> clients;
    _pbSent sent;  // its counter numbers every datagram of this server, shared by all clients
};

struct ClientConnection {
    uint8_t serviceId = 0;
    uint16_t state = USS_CLIENT_NONE;
    _ticker keepAlive;
    PeerAddress server;
    int32_t lastHeard = 0;
    _pbSent sent;
    _pbRecv received;
    _ticker resendTimer;
    uint32_t askedBelow = 0;  // every number missing below this has been asked for at least once
    ResendGuard resendGuard;
};

struct LostPeerEvent {
    PeerAddress address;
    uint8_t serviceId = 0;
    uint8_t lostServer = 0;
    uint8_t lostClient = 0;
};

struct MasterContact {
    PeerAddress address;
    char language[4] = {};  // two-letter code and its terminating zero
    int16_t version = 0;
    uint8_t versionType = 0;
    int32_t value = 0;
};

}  // namespace zq
