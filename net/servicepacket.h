#pragma once
// ServicePacket: the bytes the UDP layer posts on message type 100 for a service.
//
//   offset  size  field
//   0       4     layer reference (i32): the _udp object that received the datagram (0: none)
//   4       4     sender address (u32)
//   8       2     sender port (u16)
//   10      1     service id (the key of the post)
//   11      2     type
//   13      4     package number (numbered types only)
//   13/17   rest  the rest of the datagram
//
// From offset 10 on it is the datagram exactly as received. A ZQP_CONNECTIONLOST notice has
// sender 0:0 and carries the lost peer's address (u32) and port (u16) after the type.

#include "net/peeraddress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

struct ServicePacket {
    static constexpr size_t kHeader = 10;     // bytes before the datagram
    static constexpr size_t kKeyOffset = 10;  // the service id
    static constexpr int32_t kMessageType = 100;

    static std::vector<uint8_t> build(int32_t layerReference, const PeerAddress& sender, const uint8_t* datagram,
                                      size_t length);
    static std::vector<uint8_t> connectionLost(int32_t layerReference, uint8_t serviceId, const PeerAddress& lost);
};

}  // namespace zq
