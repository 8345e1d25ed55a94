#pragma once
// The sockets of the fuzz targets that run the UDP layer: nothing reaches a network, nothing is
// ever received, every send succeeds. The datagram target's seed writer keeps what is sent.

#include "net/peeraddress.h"
#include "platform/network/udpsockets.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zq::fuzz {

class NullSockets final : public platform::UdpSockets {
public:
    platform::SocketHandle open(int&) override { return 7; }
    bool setNonBlocking(platform::SocketHandle, int&) override { return true; }
    bool setBroadcast(platform::SocketHandle, int&) override { return true; }
    int setBufferSizes(platform::SocketHandle, int bytes) override { return bytes; }
    bool bind(platform::SocketHandle, uint16_t, int&) override { return true; }
    uint16_t localPort(platform::SocketHandle) override { return 4000; }
    void close(platform::SocketHandle) override {}
    int recvFrom(platform::SocketHandle, uint8_t*, size_t, platform::SockAddr4&, bool&, int&) override
    {
        return platform::kSockWouldBlock;
    }
    bool waitReadable(platform::SocketHandle, uint32_t) override { return false; }
    int sendTo(platform::SocketHandle, const platform::SockAddr4& to, const uint8_t* data, size_t length, int&) override
    {
        if (sent)
            sent->push_back({PeerAddress{to.address, to.port}, std::vector<uint8_t>(data, data + length)});
        return int(length);
    }
    // While set, every datagram sent.
    std::vector<std::pair<PeerAddress, std::vector<uint8_t>>>* sent = nullptr;
};

}  // namespace zq::fuzz
