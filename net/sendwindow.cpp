// SendWindows: paced sending per destination.
#include "net/sendwindow.h"

#include "net/inet.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>

namespace zq {

SendWindows::SendWindows(Transmit transmit) : m_transmit(std::move(transmit))
{
    setCapacity(0);
}

void SendWindows::setCapacity(int64_t bytes)
{
    // With less than the cost of one largest datagram, such a datagram would never fit and would
    // hold up its queue for good.
    m_capacity = std::max(bytes, cost(_inet::kMaxDatagram));
    for (auto& [to, w] : m_windows)
        w.room = std::min(w.room, m_capacity);
}

SendWindows::Window& SendWindows::window(const PeerAddress& to, int32_t now)
{
    auto [it, added] = m_windows.try_emplace(to);
    if (added) {
        it->second.room = m_capacity;
        it->second.refilledAt = now;
    }
    return it->second;
}

void SendWindows::refill(Window& w, int32_t now) const
{
    // The unsigned subtraction keeps the difference right when the millisecond clock wraps. A
    // clock that stepped back gives a negative value and refills nothing.
    const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(w.refilledAt));
    if (elapsed <= 0)
        return;
    w.refilledAt = now;
    if (elapsed >= kDrainPeriodMs) {
        w.room = m_capacity;
        return;
    }
    // With a capacity of 20,000 and 2 ms passed, 20,000 * 2 / 5 = 8,000 bytes come back, never
    // beyond the capacity.
    w.room = std::min(m_capacity, w.room + m_capacity * elapsed / kDrainPeriodMs);
}

void SendWindows::send(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now)
{
    Window& w = window(to, now);
    refill(w, now);
    // A datagram joins the queue behind earlier ones even if it would fit, which keeps the order
    // per destination. One of 100 bytes needs 1,500 bytes of room.
    if (!w.waiting.empty() || m_socketFull || w.room < cost(length)) {
        wait(w, data, length);
        return;
    }
    const int rc = m_transmit(to, data, length);
    if (rc == _inet::UDP_WOULDBLOCK) {
        m_socketFull = true;
        wait(w, data, length);
        return;
    }
    // Any other failure takes no room and does not queue the datagram.
    if (rc == _inet::UDP_OK)
        w.room -= cost(length);
}

bool SendWindows::reserve(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now)
{
    Window& w = window(to, now);
    refill(w, now);
    if (!w.waiting.empty() || m_socketFull || w.room < cost(length)) {
        wait(w, data, length);
        return false;
    }
    w.room -= cost(length);
    return true;
}

void SendWindows::putBack(const PeerAddress& to, const uint8_t* data, size_t length, int32_t now)
{
    Window& w = window(to, now);
    m_socketFull = true;
    // Goes to the front, ahead of datagrams that began waiting after reserve let this one go.
    wait(w, data, length, true);
}

void SendWindows::flush(int32_t now)
{
    // Each flush tries the socket afresh. After the first refusal the remaining windows are only
    // refilled.
    m_socketFull = false;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        Window& w = it->second;
        refill(w, now);
        if (!m_socketFull && !drain(it->first, w))
            m_socketFull = true;
        // An idle destination with a full window is the same as one never seen.
        if (w.waiting.empty() && w.room >= m_capacity) {
            // Dropping idle windows keeps the map from growing with every address ever used.
            it = m_windows.erase(it);
            continue;
        }
        ++it;
    }
}

bool SendWindows::drain(const PeerAddress& to, Window& w)
{
    while (!w.waiting.empty()) {
        const std::vector<uint8_t>& front = w.waiting.front();
        // True, because the socket is not full: only this window must wait for a refill.
        if (w.room < cost(front.size()))
            return true;
        const int rc = m_transmit(to, front.data(), front.size());
        // The datagram stays at the front with no room charged, so the next flush tries it again.
        if (rc == _inet::UDP_WOULDBLOCK)
            return false;
        if (rc == _inet::UDP_OK)
            w.room -= cost(front.size());
        w.waitingBytes -= front.size();
        --m_waitingCount;
        // Comes last, since `front` refers to the element removed here.
        w.waiting.pop_front();
    }
    return true;
}

void SendWindows::wait(Window& w, const uint8_t* data, size_t length, bool first)
{
    if (w.waitingBytes + length > kMaxQueuedBytes) {
        dbgLog("[_udp] send queue full: a datagram of %d bytes dropped\n", int(length));
        return;
    }
    if (first)
        w.waiting.emplace_front(data, data + length);
    else
        w.waiting.emplace_back(data, data + length);
    w.waitingBytes += length;
    ++m_waitingCount;
}

void SendWindows::clear()
{
    m_windows.clear();
    m_waitingCount = 0;
    m_socketFull = false;
}

}  // namespace zq
