#pragma once
// SendWindows: paced sending per destination. At most what a peer's receive buffer holds goes out
// at once; what does not fit waits, in order, and goes out as the window refills (a peer reads its
// socket empty at least every few milliseconds). A datagram the socket cannot take at the moment
// waits as well instead of being dropped, so a burst never blocks the caller and loses nothing here.

#include "net/peeraddress.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace zq {

class SendWindows {
public:
    // Hands one datagram to the socket; gives an _inet code (0 sent, 1 would block, else failed).
    using Transmit = std::function<int(const PeerAddress& to, const uint8_t* data, size_t length)>;

    // What one datagram costs in a receive buffer beyond its bytes (measured on Linux: a 1,007-byte
    // datagram takes 2,305 bytes of a socket's receive buffer, a 16,374-byte one about 17,300).
    static constexpr int64_t kDatagramOverhead = 1400;
    // A peer reads its socket empty at least this often, so a full window drains in this time.
    static constexpr int32_t kDrainPeriodMs = 5;
    // Bytes that may wait for one destination; beyond that a datagram is dropped (and asked for
    // again by the peer like any lost one).
    static constexpr size_t kMaxQueuedBytes = 32u << 20;

    explicit SendWindows(Transmit transmit);

    // The window of every destination in receive-buffer bytes (at least one largest datagram).
    void setCapacity(int64_t bytes);
    int64_t capacity() const { return m_capacity; }

    // Sends the datagram now when its destination's window has room and nothing waits before it;
    // else it waits.
    void send(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now);
    // The same decision without the sending: true when the datagram may go now (its room is taken
    // and the caller hands it to the socket itself); else it waits here as with send.
    bool reserve(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now);
    // A datagram reserve let go that the socket could not take: it waits first in its window, and
    // the socket counts as full until the next flush.
    void putBack(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now);
    // Refills the windows by the time passed and sends what waits, as far as they allow.
    void flush(int32_t now);
    bool hasWaiting() const { return m_waitingCount != 0; }
    size_t waitingCount() const { return m_waitingCount; }
    void clear();

    static int64_t cost(size_t length) { return int64_t(length) + kDatagramOverhead; }

private:
    struct Window {
        int64_t room = 0;  // receive-buffer bytes the peer can take now
        int32_t refilledAt = 0;
        std::deque<std::vector<uint8_t>> waiting;
        size_t waitingBytes = 0;
    };

    Window& window(const PeerAddress& to, int32_t now);
    void refill(Window& w, int32_t now) const;
    // Sends from the front of the window's queue while it has room; false when the socket is full.
    bool drain(const PeerAddress& to, Window& w);
    void wait(Window& w, const uint8_t* data, size_t length, bool first = false);

    Transmit m_transmit;
    int64_t m_capacity = 0;
    bool m_socketFull = false;
    size_t m_waitingCount = 0;
    std::unordered_map<PeerAddress, Window> m_windows;
};

}  // namespace zq
