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

// One datagram of a batch receive: the caller's buffer, then what arrived in it.
struct RecvSlot {
    uint8_t* buffer = nullptr;
    size_t capacity = 0;
    size_t length = 0;       // bytes received (the capacity when truncated)
    SockAddr4 from;
    bool truncated = false;  // the datagram was longer than the buffer
};

class WakeSignal;

class UdpSockets {
public:
    virtual ~UdpSockets() = default;

    // A new IPv4 datagram socket, or 0 with the system's error code in `error`.
    virtual SocketHandle open(int& error) = 0;
    virtual bool setNonBlocking(SocketHandle socket, int& error) = 0;
    virtual bool setBroadcast(SocketHandle socket, int& error) = 0;
    // Asks for send and receive buffers of the size; gives the receive buffer the system granted
    // (it may grant less, or count its own bookkeeping in and report more).
    virtual int setBufferSizes(SocketHandle socket, int bytes) = 0;
    // Binds to the port on every local interface; port 0 lets the system choose.
    virtual bool bind(SocketHandle socket, uint16_t port, int& error) = 0;
    virtual uint16_t localPort(SocketHandle socket) = 0;
    virtual void close(SocketHandle socket) = 0;

    // Receives one datagram into the buffer. Gives its length (a longer datagram sets `truncated`
    // and gives the buffer size), kSockWouldBlock when nothing waits, or kSockFailed with `error`.
    virtual int recvFrom(SocketHandle socket, uint8_t* buffer, size_t capacity, SockAddr4& from,
                         bool& truncated, int& error) = 0;
    // Receives up to `count` waiting datagrams into the slots in one go; gives how many (at least
    // one), kSockWouldBlock when none waits, or kSockFailed with `error`. The default reads them
    // one at a time with recvFrom.
    virtual int recvBatch(SocketHandle socket, RecvSlot* slots, size_t count, int& error);
    // Waits until a datagram is waiting on the socket or the time has passed; true when one waits.
    virtual bool waitReadable(SocketHandle socket, uint32_t milliseconds) = 0;
    // Waits like waitReadable, and also ends when the wake signal is raised (it stays raised until
    // drained). The default waits on the socket alone.
    virtual bool waitReadableOrWoken(SocketHandle socket, const WakeSignal& wake, uint32_t milliseconds);
    // Sends one datagram; gives its length, kSockWouldBlock (also when the system is short of
    // buffers for a moment) or kSockFailed with `error`.
    virtual int sendTo(SocketHandle socket, const SockAddr4& to, const uint8_t* data, size_t length,
                       int& error) = 0;
};

// A flag one thread raises to end another's wait on a socket (an event descriptor the wait also
// watches). Raising it again before it is drained is one raise.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();
    void drain();
    // The descriptor a wait watches; -1 when the system gave none (waits then end on their time).
    int handle() const { return m_handle; }

private:
    int m_handle = -1;
};

// The operating system's sockets (one object for the whole program).
UdpSockets& systemUdpSockets();

}  // namespace zq::platform
