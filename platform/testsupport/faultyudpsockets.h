#pragma once
// A fault-injecting shim over UdpSockets for tests and benchmarks: seeded loss, duplication,
// reordering and delay of sent datagrams, on an injectable millisecond clock. It refuses every
// destination outside loopback, so nothing a test does can leave the machine.

#include "platform/network/udpsockets.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

namespace zq::platform {

struct SocketFaults {
    double loss = 0.0;         // share of datagrams dropped
    double duplicate = 0.0;    // share sent twice
    double reorder = 0.0;      // share held back until the socket's next datagram went out
    uint32_t delayMinMs = 0;   // every datagram waits between min and max milliseconds
    uint32_t delayMaxMs = 0;
    uint32_t reorderHoldMs = 20;  // a held-back datagram goes out at the latest after this time
};

struct SocketFaultStats {
    uint64_t sent = 0;        // datagrams handed to the inner sockets
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t delayed = 0;
    uint64_t refused = 0;     // destinations outside loopback
};

class FaultyUdpSockets : public UdpSockets {
public:
    using Clock = std::function<uint32_t()>;
    // Gives true to drop this datagram (on top of the random faults).
    using DropHook = std::function<bool(SocketHandle from, const SockAddr4& to, const uint8_t* data,
                                        size_t length)>;

    explicit FaultyUdpSockets(uint32_t seed, UdpSockets& inner = systemUdpSockets(),
                              Clock clock = {});
    ~FaultyUdpSockets() override;

    void setFaults(const SocketFaults& faults);
    void setDropHook(DropHook hook);
    SocketFaultStats stats() const;
    // Sends every held datagram whose time has come (also done by every send and receive).
    void flush();
    // Number of datagrams held back for delay or reordering.
    size_t heldCount() const;

    SocketHandle open(int& error) override;
    bool setNonBlocking(SocketHandle socket, int& error) override;
    bool setBroadcast(SocketHandle socket, int& error) override;
    int setBufferSizes(SocketHandle socket, int bytes) override;
    bool bind(SocketHandle socket, uint16_t port, int& error) override;
    uint16_t localPort(SocketHandle socket) override;
    void close(SocketHandle socket) override;
    int recvFrom(SocketHandle socket, uint8_t* buffer, size_t capacity, SockAddr4& from,
                 bool& truncated, int& error) override;
    int recvBatch(SocketHandle socket, RecvSlot* slots, size_t count, int& error) override;
    bool waitReadable(SocketHandle socket, uint32_t milliseconds) override;
    bool waitReadableOrWoken(SocketHandle socket, const WakeSignal& wake, uint32_t milliseconds) override;
    int sendTo(SocketHandle socket, const SockAddr4& to, const uint8_t* data, size_t length,
               int& error) override;

private:
    struct Held {
        uint32_t due = 0;
        bool afterNext = false;  // reordered: goes out once the socket's next datagram went out
        SocketHandle socket = 0;
        SockAddr4 to;
        std::vector<uint8_t> bytes;
    };

    uint32_t now() const;
    bool chance(double share);
    void flushLocked(uint32_t now);
    void releaseReorderedLocked(SocketHandle socket);
    void sendInnerLocked(SocketHandle socket, const SockAddr4& to, const uint8_t* data, size_t length);

    UdpSockets& m_inner;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::mt19937 m_random;
    SocketFaults m_faults;
    DropHook m_dropHook;
    SocketFaultStats m_stats;
    std::deque<Held> m_held;
    std::atomic<size_t> m_heldCount{0};  // m_held.size(), readable without the lock
};

}  // namespace zq::platform
