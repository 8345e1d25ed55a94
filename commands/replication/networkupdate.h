#pragma once
// The host's mirror of one resource network's stored amounts (NETMSG_NW_UPDATE) and its line in
// the network log.

#include <cstdint>

namespace zq {

// On the host: NETMSG_NW_UPDATE with the network index and its four stored amounts (green, red,
// blue, yellow). Nothing for an index without network, or off the host.
void netmsgNwUpdate(int16_t networkIndex);
// When the network log is on: the network's " -> i:..." line (its stock, party and members).
void netmsgLogNetwork(int16_t networkIndex);

}  // namespace zq
