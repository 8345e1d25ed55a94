#pragma once
// An IPv4 address and a port as host-order numbers (for 192.168.0.1 the top byte of the number is
// 192); every datagram writes both little-endian, so 192.168.0.1 travels as 01 00 A8 C0.

#include <cstdint>
#include <functional>

namespace zq {

struct PeerAddress {
    uint32_t address = 0;
    uint16_t port = 0;

    bool isNone() const { return address == 0 && port == 0; }
    friend bool operator==(const PeerAddress&, const PeerAddress&) = default;
};

}  // namespace zq

template <>
struct std::hash<zq::PeerAddress> {
    size_t operator()(const zq::PeerAddress& a) const noexcept
    {
        return std::hash<uint64_t>()((uint64_t(a.address) << 16) | a.port);
    }
};
