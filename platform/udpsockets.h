#pragma once
// Non-blocking IPv4 datagram sockets behind an interface, so that tests can put a fault-injecting
// shim (FaultyUdpSockets) between the network layer and the operating system.

#include <cstddef>
#include <cstdint>

namespace zq::platform {

// An IPv4 address and port as host-order numbers (192.168.0.1 has 192 in the top byte).
struct SockAddr4 {
    uint32_t address = 0;
    uint16_t port = 0;
};

inline constexpr uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

// Results of recvFrom/sendTo that are not a byte count.
inline constexpr int kSockWouldBlock = -1;
inline constexpr int kSockFailed = -2;

// A socket handle; 0 means "no socket".
using SocketHandle = int32_t;

class UdpSockets {
public:
    virtual ~UdpSockets() = default;

    // A new IPv4 datagram socket, or 0 with the system's error code in `error`.
    virtual SocketHandle open(int& error) = 0;
    virtual bool setNonBlocking(SocketHandle socket, int& error) = 0;
    virtual bool setBroadcast(SocketHandle socket, int& error) = 0;
    // Asks for send and receive buffers of the size (the system may grant less).
    virtual void setBufferSizes(SocketHandle socket, int bytes) = 0;
    // Binds to the port on every local interface; port 0 lets the system choose.
    virtual bool bind(SocketHandle socket, uint16_t port, int& error) = 0;
    virtual uint16_t localPort(SocketHandle socket) = 0;
    virtual void close(SocketHandle socket) = 0;

    // Receives one datagram into the buffer. Gives its length (a longer datagram sets `truncated`
    // and gives the buffer size), kSockWouldBlock when nothing waits, or kSockFailed with `error`.
    virtual int recvFrom(SocketHandle socket, uint8_t* buffer, size_t capacity, SockAddr4& from,
                         bool& truncated, int& error) = 0;
    // Waits until a datagram is waiting on the socket or the time has passed; true when one waits.
    virtual bool waitReadable(SocketHandle socket, uint32_t milliseconds) = 0;
    // Sends one datagram; gives its length, kSockWouldBlock or kSockFailed with `error`.
    virtual int sendTo(SocketHandle socket, const SockAddr4& to, const uint8_t* data, size_t length,
                       int& error) = 0;
};

// The operating system's sockets (one object for the whole program).
UdpSockets& systemUdpSockets();

}  // namespace zq::platform
