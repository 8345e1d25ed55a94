// The fault-injecting socket shim: loss, duplication, reordering and delay of sent datagrams to
// loopback.
#include "platform/testsupport/faultyudpsockets.h"

#include "platform/threads/clock.h"

#include <cerrno>

namespace zq::platform {

namespace {

bool isLoopback(const SockAddr4& to)
{
    // Compares the whole address with a single constant; the port plays no part.
    return to.address == kLoopbackAddress;
}

bool timeReached(uint32_t now, uint32_t due)
{
    // The signed difference keeps the order right when the 32-bit millisecond counter wraps: with
    // due 0xFFFFFFFB and now 5 the difference is 10, so the time is reached. This holds while the
    // two times are less than 2^31 ms apart.
    return int32_t(now - due) >= 0;
}

}  // namespace

FaultyUdpSockets::FaultyUdpSockets(uint32_t seed, UdpSockets& inner, Clock clock)
    : m_inner(inner), m_clock(std::move(clock)), m_random(seed)
{
}

FaultyUdpSockets::~FaultyUdpSockets() = default;

void FaultyUdpSockets::setFaults(const SocketFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

void FaultyUdpSockets::setDropHook(DropHook hook)
{
    std::lock_guard lock(m_mutex);
    m_dropHook = std::move(hook);
}

SocketFaultStats FaultyUdpSockets::stats() const
{
    std::lock_guard lock(m_mutex);
    return m_stats;
}

size_t FaultyUdpSockets::heldCount() const
{
    return m_heldCount.load();
}

uint32_t FaultyUdpSockets::now() const
{
    // An empty clock function selects the monotonic system clock.
    return m_clock ? m_clock() : monotonicMs();
}

bool FaultyUdpSockets::chance(double share)
{
    // A fault that is switched off draws no random number, so it does not shift the sequence the
    // other faults get from the seed. The caller must hold m_mutex, which guards m_random.
    if (share <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < share;
}

void FaultyUdpSockets::flush()
{
    // Without a held datagram there is nothing to do, and no lock to share with the other threads.
    if (m_heldCount.load() == 0)
        return;
    const uint32_t t = now();
    std::lock_guard lock(m_mutex);
    flushLocked(t);
}

void FaultyUdpSockets::flushLocked(uint32_t t)
{
    // Random delays leave the queue unsorted by due time, so the whole of it is scanned instead of
    // stopping at the first entry that is not due.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (!timeReached(t, it->due)) {
            ++it;
            continue;
        }
        sendInnerLocked(it->socket, it->to, it->bytes.data(), it->bytes.size());
        it = m_held.erase(it);
    }
    m_heldCount.store(m_held.size());
}

void FaultyUdpSockets::releaseReorderedLocked(SocketHandle socket)
{
    // Ignores due: a reordered datagram leaves as soon as a later one from its socket has gone out
    // directly. Merely delayed entries stay queued.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->socket != socket || !it->afterNext) {
            ++it;
            continue;
        }
        sendInnerLocked(it->socket, it->to, it->bytes.data(), it->bytes.size());
        it = m_held.erase(it);
    }
    m_heldCount.store(m_held.size());
}

void FaultyUdpSockets::sendInnerLocked(SocketHandle socket, const SockAddr4& to, const uint8_t* data,
                                       size_t length)
{
    // The inner error ends here, because sendTo reports success for datagrams it accepted; a
    // failure shows only as a missing count in sent.
    int error = 0;
    if (m_inner.sendTo(socket, to, data, length, error) >= 0)
        ++m_stats.sent;
}

SocketHandle FaultyUdpSockets::open(int& error)
{
    return m_inner.open(error);
}

bool FaultyUdpSockets::setNonBlocking(SocketHandle socket, int& error)
{
    return m_inner.setNonBlocking(socket, error);
}

bool FaultyUdpSockets::setBroadcast(SocketHandle socket, int& error)
{
    return m_inner.setBroadcast(socket, error);
}

int FaultyUdpSockets::setBufferSizes(SocketHandle socket, int bytes)
{
    return m_inner.setBufferSizes(socket, bytes);
}

bool FaultyUdpSockets::bind(SocketHandle socket, uint16_t port, int& error)
{
    return m_inner.bind(socket, port, error);
}

uint16_t FaultyUdpSockets::localPort(SocketHandle socket)
{
    return m_inner.localPort(socket);
}

void FaultyUdpSockets::close(SocketHandle socket)
{
    {
        std::lock_guard lock(m_mutex);
        // Held datagrams go before the handle is closed, otherwise a later flush would send on a
        // closed or reused handle.
        std::erase_if(m_held, [socket](const Held& h) { return h.socket == socket; });
        m_heldCount.store(m_held.size());
    }
    m_inner.close(socket);
}

int FaultyUdpSockets::recvFrom(SocketHandle socket, uint8_t* buffer, size_t capacity, SockAddr4& from,
                               bool& truncated, int& error)
{
    flush();
    return m_inner.recvFrom(socket, buffer, capacity, from, truncated, error);
}

int FaultyUdpSockets::recvBatch(SocketHandle socket, RecvSlot* slots, size_t count, int& error)
{
    flush();
    return m_inner.recvBatch(socket, slots, count, error);
}

bool FaultyUdpSockets::waitReadable(SocketHandle socket, uint32_t milliseconds)
{
    // Held datagrams fall due on the shim's clock: look again soon while any are held.
    if (heldCount() > 0 && milliseconds > 1)
        milliseconds = 1;
    // Flushing before the wait lets a datagram that has just fallen due end this very wait. With
    // the shortened timeout the call can return false early, so callers have to wait again in a
    // loop.
    flush();
    return m_inner.waitReadable(socket, milliseconds);
}

bool FaultyUdpSockets::waitReadableOrWoken(SocketHandle socket, const WakeSignal& wake, uint32_t milliseconds)
{
    if (heldCount() > 0 && milliseconds > 1)
        milliseconds = 1;
    flush();
    return m_inner.waitReadableOrWoken(socket, wake, milliseconds);
}

int FaultyUdpSockets::sendTo(SocketHandle socket, const SockAddr4& to, const uint8_t* data,
                             size_t length, int& error)
{
    const uint32_t t = now();
    std::lock_guard lock(m_mutex);
    // Datagrams already due go out ahead of the new one, even if that is then refused or dropped.
    flushLocked(t);
    if (!isLoopback(to)) {
        ++m_stats.refused;
        error = EPERM;
        return kSockFailed;
    }
    // The hook runs with m_mutex held, so it must not call shim methods that take the lock, such
    // as stats or setFaults. A datagram it drops uses up no random numbers.
    if (m_dropHook && m_dropHook(socket, to, data, length)) {
        ++m_stats.dropped;
        // A lost datagram looks like a successful send, as it does with real UDP.
        return int(length);
    }
    if (chance(m_faults.loss)) {
        ++m_stats.dropped;
        return int(length);
    }
    const int copies = chance(m_faults.duplicate) ? 2 : 1;
    if (copies == 2)
        ++m_stats.duplicated;
    uint32_t delay = m_faults.delayMinMs;
    // With a minimum of 10 and a maximum of 30 this adds 0 to 20, giving 10 to 30 ms. Both copies
    // of a duplicate share the one delay.
    if (m_faults.delayMaxMs > m_faults.delayMinMs)
        delay += std::uniform_int_distribution<uint32_t>(0, m_faults.delayMaxMs - m_faults.delayMinMs)(m_random);
    for (int i = 0; i < copies; ++i) {
        // Each copy draws for itself, so one may be held while the other goes out. At t 1000 with
        // delay 10 and hold 20, a held copy is due at 1030 at the latest.
        if (chance(m_faults.reorder)) {
            ++m_stats.reordered;
            m_held.push_back({t + delay + m_faults.reorderHoldMs, true, socket, to,
                              std::vector<uint8_t>(data, data + length)});
            continue;
        }
        if (delay > 0) {
            ++m_stats.delayed;
            // The bytes are copied because the caller's buffer need not outlive this call.
            m_held.push_back({t + delay, false, socket, to, std::vector<uint8_t>(data, data + length)});
            continue;
        }
        sendInnerLocked(socket, to, data, length);
        // Runs after the direct send, so the held datagram arrives behind the newer one; the other
        // way round the order would not change.
        releaseReorderedLocked(socket);
    }
    // The pushes above do not touch the counter. Left stale at zero, it would make flush return
    // early and strand the held datagrams.
    m_heldCount.store(m_held.size());
    return int(length);
}

}  // namespace zq::platform
