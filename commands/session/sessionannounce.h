#pragma once
// The announce of a hosted session to the master servers: service 6, type 0xFA05 and the 148-byte
// hosted session record.

#include "commands/protocol/appsession.h"
#include "platform/network/udpsockets.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr uint8_t kSessionServiceId = 6;
inline constexpr uint16_t kSessionAnnounceType = 0xFA05;

std::vector<uint8_t> css_announceDatagram(const _APPSESSION& session);

// On a host: marks the hosted session started and sends its announce over the socket to every
// address of the master address list ("host:port" entries separated by ';' or ','). The number
// of datagrams sent.
int32_t css_announceSessionStart(platform::SocketHandle socket, const char* masterAddresses);

// On a host: marks the hosted session started and sends its announce through the session layer to
// every master server the session was created at (css_createSession's list). The number of datagrams
// sent; 0 on a client, outside a session or without masters.
int32_t css_announceSessionStart();

}  // namespace zq
