/*
 * Carries numbered packages and control messages between servers and their clients over one UDP
 * socket. Datagrams read by the receive thread or by pump go through handleDatagram: control types
 * are acted on at once, while numbered ones wait in a store per peer until they can be handed on
 * without a gap. Sent packages are stored as well, so that a peer can ask again for what it lost.
 * Periodic work repeats joins, sends keep-alives, asks for missing numbers and drops silent peers.
 * The layer lock guards the shared lists; posts are gathered under it and handed on after its
 * release.
 */
#include "net/udp.h"

#include "net/datagram.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/servicepost.h"
#include "net/trafficlog.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace zq {

namespace {

// A peer may have at most this many package numbers sent again per 100 ms (a well-behaved peer
// asks for each lost number once at once, then at most 64 numbers every 500 ms).
constexpr int32_t kResendBudget = 256;
constexpr int32_t kResendBudgetPeriod = 100;
// The lost-peer and master-contact lists keep at most this many entries (oldest go first).
constexpr size_t kMaxLostPeers = 1024;
constexpr size_t kMaxMasterContacts = 4096;

// A static inside the function is built on first use, so a layer made during static initialisation
// already finds the mutex; the table below works the same way.
std::mutex& referenceMutex()
{
    static std::mutex m;
    return m;
}

std::map<int32_t, _udp*>& references()
{
    static std::map<int32_t, _udp*> table;
    return table;
}

// Guarded by referenceMutex. A destroyed layer does not give its number back, so a stale reference
// finds nothing in fromReference rather than a newer layer.
int32_t g_nextReference = 1;

// Hands on every package the store holds in number order from its counter on.
void takeInOrder(_pbRecv& store, std::vector<std::vector<uint8_t>>& posts)
{
    std::vector<uint8_t> packet;
    // Stops at the first gap: with the counter at 5 and 5, 6 and 8 held, 5 and 6 go out and 8
    // stays until 7 has come.
    while (store.takeNext(packet))
        posts.push_back(std::move(packet));
}

bool timedOut(int32_t now, int32_t lastHeard, int32_t timeout)
{
    // The unsigned difference survives a wrap of the clock: heard at 0x7FFFFFF0 and now 0x80000010
    // gives 32 ms. A time slightly ahead of now gives a negative number and so no timeout.
    return int32_t(uint32_t(now) - uint32_t(lastHeard)) > timeout;
}

// Writes the numbers (ascending) as runs: (first, count) pairs.
void writeRuns(DatagramWriter& w, const std::vector<uint32_t>& numbers)
{
    if (numbers.empty())
        return;
    // The numbers 3, 4, 5, 9 become the two runs (3, 3) and (9, 1). A run is written only once the
    // next number breaks it, which is why the last one is written after the loop.
    uint32_t first = numbers[0];
    uint32_t count = 1;
    for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == numbers[i - 1] + 1) {
            ++count;
            continue;
        }
        w.u32(first).u32(count);
        first = numbers[i];
        count = 1;
    }
    w.u32(first).u32(count);
}

// The numbered datagram (service id, type, number, payload) in `out`; false with a log line when it
// would not fit in one datagram.
bool buildNumbered(const char* caller, uint8_t serviceId, uint16_t type, uint32_t number, const uint8_t* data,
                   size_t length, DatagramWriter& out)
{
    // Checked before anything is written and before the caller stores the package, so a refused
    // package uses up no number and leaves no gap for the peers to ask about.
    if (kNumberedHeader + length > kMaxDatagramSize) {
        logError("%s: %d bytes do not fit in one datagram...", caller, int(length));
        return false;
    }
    out.u8(serviceId).u16(type).u32(number).block(data, length);
    return true;
}

}  // namespace

_udp::_udp() : _udp(Options{})
{
}

_udp::_udp(Options options)
    : m_options(std::move(options)),
      m_sockets(m_options.sockets ? *m_options.sockets : platform::systemUdpSockets()),
      m_clock(m_options.clock),
      m_windows([this](const PeerAddress& to, const uint8_t* data, size_t length) {
          // Reads m_socket at the time of each call, so the windows keep working with the new
          // socket after a restart.
          return _inet::udp_sendTo(m_sockets, m_socket, to, data, length);
      })
{
    // receivePending needs at least one slot to read into; a busy socket makes it ask for more.
    growReceiveBatch(1);
    std::lock_guard lock(referenceMutex());
    m_reference = g_nextReference++;
    references()[m_reference] = this;
}

_udp& _udp::getInstance()
{
    // Never deleted, so the destructor and its shutdown do not run for this instance at exit;
    // whoever wants the socket closed must call shutdown.
    static _udp* const instance = new _udp();
    return *instance;
}

_udp::~_udp()
{
    // Ends the receive thread first, as it uses the members that are destroyed after this body.
    shutdown();
    std::lock_guard lock(referenceMutex());
    references().erase(m_reference);
}

_udp* _udp::fromReference(int32_t reference)
{
    // The mutex covers the lookup alone. The caller must know by other means that the layer lives
    // on while it uses the pointer.
    std::lock_guard lock(referenceMutex());
    auto it = references().find(reference);
    return it == references().end() ? nullptr : it->second;
}

int32_t _udp::now() const
{
    return m_clock ? m_clock() : GetTimeMs();
}

uint32_t _udp::localIp() const
{
    return m_options.localIp ? *m_options.localIp : _inet::getLocalIp();
}

// ---------------------------------------------------------------------------------------------
// Start and shutdown

int _udp::start(uint16_t port)
{
    // Makes start usable as a restart: a running thread is ended and an open socket closed before
    // new ones are made. It must stay outside the layer lock, since the thread needs that lock to
    // finish.
    shutdown();
    // Before the layer lock: the bus lock comes first in the lock order.
    prepareServicePosts();
    _lock lock(kLockUdp);
    m_configuredPort = port;
    m_socket = _inet::udp_createSocket(m_sockets);
    if (m_socket == 0) {
        logError("%s", _inet::getLastError());
        return START_FAILED;
    }
    const int bound = _inet::udp_bindSocket(m_sockets, m_socket, port);
    // Read back from the socket because the port bound may differ from the one asked for. Joins
    // and announcements carry this number.
    m_localPort = _inet::udp_getLocalPort(m_sockets, m_socket);
    if (bound != _inet::UDP_OK)
        logError("%s (port %d taken, bound to %d)", _inet::getLastError(), int(port), int(m_localPort));
    sizeSocketBuffers();
    // Without this the first pump would count all the time before the start as elapsed and could
    // fire every timer at once.
    m_lastPump = now();
    // Set before the thread exists, so that it cannot overwrite a state written by the thread or
    // by a stop request.
    m_threadState = THREAD_RUNNING;
    if (m_options.receiveThread) {
        m_threadId = platform::startThread(&_udp::threadEntry, this, kReceiveStack);
        if (m_threadId == 0) {
            m_threadState = THREAD_STOPPED;
            logError("_udp::start: could not start the receive thread...");
        }
    }
    return bound == _inet::UDP_OK ? START_OK : START_OTHERPORT;
}

// The receive buffer must hold a burst until the receive thread reads it; the send window keeps
// every burst within what the peer's buffer holds (the peer is assumed to be granted the same).
void _udp::sizeSocketBuffers()
{
    const int asked = m_options.socketBuffer;
    const int granted = _inet::udp_setBufferSizes(m_sockets, m_socket, asked);
    if (granted < asked)
        logWarning(1, "[_udp] the system granted a socket receive buffer of %d bytes where %d were asked: bursts "
                      "are paced to fit (net.core.rmem_max raises the limit)",
                   granted, asked);
    // Half of what was granted becomes the window: 200000 bytes granted give 100000. When the
    // system reports nothing granted, the size asked for is used instead, so the window does not
    // fall to 0.
    m_windows.setCapacity(int64_t(granted > 0 ? granted : asked) / 2);
}

int64_t _udp::sendWindow() const
{
    _lock lock(kLockUdp);
    return m_windows.capacity();
}

void _udp::shutdown()
{
    // Not under the layer lock: the receive thread needs it to finish its pass.
    if (m_threadId != 0) {
        // The request is written before the wake signal, so a thread that wakes from its idle wait
        // already sees it at the loop's test and does not go back to waiting.
        m_threadState = THREAD_STOPREQUESTED;
        m_wake.raise();
        while (m_threadState.load() != THREAD_STOPPED)
            platform::sleepMs(1);
        m_threadId = 0;
    }
    _lock lock(kLockUdp);
    m_threadState = THREAD_STOPPED;
    // With no socket open the lists stay as they are, so servers added before the first start
    // survive the shutdown that start itself calls.
    if (m_socket == 0)
        return;
    // A datagram let go before the lock was taken goes out on this socket before it closes.
    while (m_transmitting.load() != 0)
        std::this_thread::yield();
    // Closed under the lock and with no transmission in flight, so no sender can use the handle
    // after it is closed. The receive thread has ended by now.
    _inet::udp_closeSocket(m_sockets, m_socket);
    m_socket = 0;
    m_localPort = 0;
    m_lostPeers.clear();
    m_connections.clear();
    m_servers.clear();
    m_masterContacts.clear();
    m_rejoinTimer.reset();
    m_windows.clear();
}

bool _udp::isStarted() const
{
    _lock lock(kLockUdp);
    return m_socket != 0;
}

uint16_t _udp::getLocalPort() const
{
    _lock lock(kLockUdp);
    return m_localPort;
}

// ---------------------------------------------------------------------------------------------
// Receive loop

void _udp::threadEntry(void* layer)
{
    static_cast<_udp*>(layer)->threadMain();
}

void _udp::threadMain()
{
    // Read, periodic work, then the idle sleep, which a datagram that arrives cuts short. With no
    // periodic work due the thread waits on the socket and the wake signal alone; the time it
    // waited counts as one idle sleep, as no timer ran during it.
    int32_t last = now();
    // Tells the next round that its elapsed time includes a wait with no timers running. It starts
    // false, as the first round has not waited.
    bool waitedIdle = false;
    while (m_threadState.load() != THREAD_STOPREQUESTED) {
        // Reading comes before the timers, so that a keep-alive already waiting in the socket
        // renews its peer before the timeouts are checked.
        receivePending();
        const int32_t t = now();
        const int32_t elapsed = t - last;
        last = t;
        // After an idle wait of 3000 ms with m_idleSleep at 10, say, the timers move on by 10 ms.
        // Passing the full time would fire a timer as if it had been running all along.
        runPeriodic(waitedIdle ? std::min(elapsed, m_idleSleep) : elapsed);
        waitedIdle = isIdle();
        if (!waitedIdle) {
            // While datagrams wait for room in a send window the pause is 1 ms, so that the flush
            // in runPeriodic comes round again quickly.
            _inet::udp_waitReadable(m_sockets, m_socket, uint32_t(waitingToSend() ? 1 : m_idleSleep));
            continue;
        }
        // Looked at again just before the long wait, so that a stop request made during this round
        // is not slept through.
        if (m_socket == 0 || m_threadState.load() == THREAD_STOPREQUESTED)
            continue;
        m_sockets.waitReadableOrWoken(m_socket, m_wake, uint32_t(m_idleWait));
        // Clears the signal that ended this wait, so that it does not end the next one as well.
        // What it announced is picked up at the top of the loop.
        m_wake.drain();
    }
    // The last access to the layer: shutdown may destroy it as soon as it sees this.
    m_threadState = THREAD_STOPPED;
}

// One round of the receive thread's work, done in the caller's thread for a layer started without
// one. It must not run beside the receive thread, because both use the receive slots without a
// lock.
void _udp::pump()
{
    receivePending();
    const int32_t t = now();
    const int32_t elapsed = t - m_lastPump;
    m_lastPump = t;
    runPeriodic(elapsed);
}

void _udp::receivePending()
{
    while (true) {
        // Without the layer lock: the socket stays open while the receive thread runs.
        const platform::SocketHandle socket = m_socket.load();
        size_t count = 0;
        const int rc = _inet::udp_recvBatch(m_sockets, socket, m_slots.data(), m_slots.size(), count);
        // Anything but UDP_OK ends the reading until the next round; only a real failure is
        // logged.
        if (rc != _inet::UDP_OK) {
            if (rc == _inet::UDP_FAILED)
                logError("%s", _inet::getLastError());
            return;
        }
        if (count == 0)
            return;
        handleBatch(count);
        // A batch that did not fill the slots means the socket was empty at that moment, which
        // saves one more read just to find that out.
        if (count < m_slots.size())
            return;
        // Busy: read more at a time from now on.
        growReceiveBatch(std::min(m_slots.size() * 4, kReceiveBatch));
    }
}

// Room for `count` datagrams of the largest size per read (a quiet layer keeps one).
void _udp::growReceiveBatch(size_t count)
{
    // Called from receivePending only after a batch has been handled, because the new buffer
    // replaces the old one together with its datagrams. Its size goes 1, 4, 16 and so on up to
    // kReceiveBatch.
    if (count <= m_slots.size())
        return;
    m_receiveBuffer = std::make_unique_for_overwrite<uint8_t[]>(count * kMaxDatagramSize);
    m_slots.assign(count, {});
    for (size_t i = 0; i < count; ++i) {
        // Each slot gets its own stretch of the one buffer. All slots must be pointed anew, as the
        // old buffer is already gone.
        m_slots[i].buffer = m_receiveBuffer.get() + i * kMaxDatagramSize;
        m_slots[i].capacity = kMaxDatagramSize;
    }
}

// Handles the datagrams read in one go under one hold of the layer lock, then posts.
void _udp::handleBatch(size_t count)
{
    // Filled under the lock and handed on after it. Posting under the lock would turn round the
    // lock order, in which the bus lock comes first.
    Posts posts;
    {
        _lock lock(kLockUdp);
        for (size_t i = 0; i < count; ++i) {
            const platform::RecvSlot& slot = m_slots[i];
            const PeerAddress from = _inet::fromSockaddr(slot.from);
            // The rest of such a datagram is lost, so its content cannot be used.
            if (slot.truncated) {
                outsideLog().log("[_udp] _inet::udp_recvFrom: datagram from %s longer than %d bytes dropped...\n",
                       _inet::addressPortToString(from), int(kMaxDatagramSize));
                continue;
            }
            // An empty datagram is skipped without a log line.
            if (slot.length > 0)
                handleDatagram(from, slot.buffer, slot.length, posts);
        }
        deliverInOrder(posts);
    }
    postAll(posts);
}

// Hands on what every received store holds in order now, so that a long burst is delivered
// while it is being read rather than after it.
void _udp::deliverInOrder(Posts& posts)
{
    // In the other states the store has not been set to the server's counter by handleJoinOk, so
    // its order means nothing yet.
    for (ClientConnection& c : m_connections) {
        if (c.state == USS_CLIENT_JOINED || c.state == USS_CLIENT_LEAVING || c.state == USS_CLIENT_LEAVING_WITHREJOIN)
            takeInOrder(c.received, posts);
    }
    for (ServerRecord& s : m_servers)
        for (ClientRecord& c : s.clients)
            takeInOrder(c.received, posts);
}

// Takes a datagram from the caller instead of the socket. A numbered package is only stored here;
// it is normally posted by the next periodic pass, not by this call.
void _udp::receiveDatagram(const PeerAddress& from, const uint8_t* data, size_t length)
{
    Posts posts;
    {
        _lock lock(kLockUdp);
        handleDatagram(from, data, length, posts);
    }
    postAll(posts);
}

// Must be called without the layer lock. The list is left empty because runPeriodic uses the same
// one for its client half and its server half.
void _udp::postAll(Posts& posts)
{
    for (const std::vector<uint8_t>& p : posts) {
        if (m_options.post)
            m_options.post(p.data(), p.size());
        else
            postServicePacket(p.data(), p.size());
    }
    posts.clear();
}

// ---------------------------------------------------------------------------------------------
// Handling of one datagram (under the layer lock)

void _udp::dropMalformed(const PeerAddress& from, uint8_t serviceId, uint16_t type, size_t length, const char* why)
{
    // All reasons share this one format, so a log that counts by format, as TrafficLog does,
    // treats them as one kind of line.
    outsideLog().log("[_udp] dropped datagram from %s s%d type 0x%04X (%d bytes): %s\n", _inet::addressPortToString(from),
              int(serviceId), unsigned(type), int(length), why);
}

void _udp::handleDatagram(const PeerAddress& from, const uint8_t* data, size_t length, Posts& posts)
{
    DatagramReader r(data, length);
    uint8_t serviceId = 0;
    uint16_t type = 0;
    // Both values start at 0, so the log line shows zeros for what could not be read.
    if (!r.readU8(serviceId) || !r.readU16(type)) {
        dropMalformed(from, serviceId, type, length, "shorter than its header");
        return;
    }
    if (!isControlType(type)) {
        handleNumbered(from, serviceId, type, data, length);
        return;
    }
    // Queues the whole datagram, header included. It is called after the handler, so whatever the
    // handler queued goes out first.
    auto post = [&] { posts.push_back(ServicePacket::build(m_reference, from, data, length)); };
    switch (type) {
    case ZQP_C_JOIN:
        // The 6 bytes are the client's local address (4) and port (2). Checking here lets
        // handleJoin read them without testing each read; the leave and join answers below are
        // checked the same way.
        if (length < kDatagramHeader + 6) {
            dropMalformed(from, serviceId, type, length, "too short");
            return;
        }
        handleJoin(from, serviceId, data, length);
        post();
        return;
    case ZQP_C_LEAVE:
        if (length < kDatagramHeader + 8) {
            dropMalformed(from, serviceId, type, length, "too short");
            return;
        }
        // Packages still held for the client are queued inside, so the service gets them before
        // the notice of the leave.
        handleLeave(from, serviceId, data, length, posts);
        post();
        return;
    case ZQP_C_KEEPALIVE:
        handleKeepAlive(from, serviceId, data, length);
        return;
    case ZQP_C_RESEND:
    case ZQP_S_RESEND:
        handleResend(from, serviceId, type, data, length, posts);
        return;
    case ZQP_S_REJECTJOIN:
        if (ClientConnection* c = findConnection(from, serviceId))
            c->state = USS_CLIENT_REJECTED;
        post();
        return;
    case ZQP_S_JOINOK:
        if (length < kDatagramHeader + 4) {
            dropMalformed(from, serviceId, type, length, "too short");
            return;
        }
        handleJoinOk(from, serviceId, data, length);
        post();
        return;
    case ZQP_S_SHUTDOWN:
        // Answers with an own leave request. The connection stays in the list until the server
        // confirms it or falls silent for too long.
        if (findConnection(from, serviceId))
            client_leave(from, serviceId, false);
        post();
        return;
    case ZQP_S_KEEPALIVEOK:
        handleKeepAliveOk(from, serviceId, data, length);
        return;
    case ZQP_S_LEAVEOK:
        handleLeaveOk(from, serviceId);
        return;
    case ZQP_C_ANNOUNCE:
        handleAnnounce(from, serviceId, data, length);
        return;
    case ZQP_S_PEERADDRESS:
        handlePeerAddress(from, serviceId, data, length);
        return;
    case ZQP_PUNCH:
        // The answer is not answered again, which keeps two peers from sending each other punches
        // without end.
        sendControl(from, serviceId, ZQP_PUNCHOK);
        return;
    case ZQP_PUNCHOK:
        return;
    case ZQP_CONNECTIONLOST:
        // Raised only by the layer itself; one from the network is forged.
        dropMalformed(from, serviceId, type, length, "local notice received from the network");
        return;
    default:
        if (!isServiceControlType(type)) {
            dropMalformed(from, serviceId, type, length, "unknown type");
            return;
        }
        post();
        return;
    }
}

void _udp::handleNumbered(const PeerAddress& from, uint8_t serviceId, uint16_t type, const uint8_t* data,
                          size_t length)
{
    DatagramReader r(data, length);
    uint32_t number = 0;
    if (!r.skip(kDatagramHeader) || !r.readU32(number)) {
        dropMalformed(from, serviceId, type, length, "numbered datagram shorter than 7 bytes");
        return;
    }
    _pbRecv* store = nullptr;
    // The type tells the direction. What a server sends belongs to the connection to that server;
    // what a client sends belongs to its record at our server of that service.
    if (isServerToClient(type)) {
        if (ClientConnection* c = findConnection(from, serviceId))
            store = &c->received;
    } else if (ServerRecord* s = findServer(serviceId)) {
        if (ClientRecord* client = findClient(*s, from))
            store = &client->received;
    }
    // Unknown senders, numbers already handed on and numbers already held are dropped in silence,
    // as repeated datagrams are normal on UDP.
    if (!store || number < store->counter() || store->holds(number))
        return;
    // Limits how much one peer can make us store. The check above ensures that the number is not
    // below the counter, so the subtraction cannot wrap; with the counter at 100, numbers from 100
    // up to 99 + kReceiveWindow are taken.
    if (number - store->counter() >= kReceiveWindow)
        return;
    store->addIfNew(number, ServicePacket::build(m_reference, from, data, length), now());
}

void _udp::handleJoin(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    ServerRecord* server = findServer(serviceId);
    if (!server)
        return;
    ClientRecord* client = findClient(*server, from);
    // Only a new client counts against the limit; one already in the list may join again even when
    // the server is full.
    const bool full = !client && server->clients.size() >= server->clientLimit;
    if (!server->acceptJoins || server->state == USS_SERVER_CLOSING || full) {
        sendControl(from, serviceId, ZQP_S_REJECTJOIN);
        return;
    }
    DatagramReader r(data, length);
    PeerAddress local;
    r.skip(kDatagramHeader);
    r.readU32(local.address);
    r.readU16(local.port);

    DatagramWriter w;
    // Tells the client which number this server sends next. The client starts its store there and
    // so does not ask for packages from before it joined.
    w.u8(serviceId).u16(ZQP_S_JOINOK).u32(server->sent.counter());
    send(from, w.data(), w.size());

    const int32_t t = now();
    // Clients repeat a join until it is answered, so a second one shortly after the first is most
    // likely a repeat. The record is kept, as it may already hold packages of this session, and a
    // leave under way is withdrawn.
    if (client && int32_t(uint32_t(t) - uint32_t(client->joinedAt)) < kRepeatedJoinMs) {
        client->lastHeard = t;
        if (client->leaving) {
            client->leaving = 0;
            client->leaveNumber = 0xFFFFFFFF;
        }
        return;
    }
    // A client that joins again later was restarted: it numbers from 0 again.
    if (client)
        *client = ClientRecord{};
    else
        client = &server->clients.emplace_back();
    client->publicAddress = from;
    client->localAddress = local;
    client->lastHeard = t;
    client->joinedAt = t;
}

void _udp::handleLeave(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length,
                       Posts& posts)
{
    ServerRecord* server = findServer(serviceId);
    ClientRecord* client = server ? findClient(*server, from) : nullptr;
    // An unknown client gets its confirmation all the same: its record may have gone with an
    // earlier LEAVEOK that was lost, and it would go on asking until it timed out.
    if (!client) {
        sendControl(from, serviceId, ZQP_S_LEAVEOK);
        return;
    }
    if (!client->leaving) {
        client->leaving = 1;
        // Fixed at the first request, so that packages the server sends later do not put off the
        // leave. With no package sent yet the value is 0xFFFFFFFF.
        client->leaveNumber = server->sent.counter() - 1;
    }
    DatagramReader r(data, length);
    uint32_t clientLast = 0;
    uint32_t clientHas = 0;
    r.skip(kDatagramHeader);
    r.readU32(clientLast);
    r.readU32(clientHas);

    // Everything the client sent must have arrived here, and the client must hold everything this
    // server sent up to its first leave request; until then the client repeats its request.
    client->received.noteHighest(clientLast);
    takeInOrder(client->received, posts);
    // A last number of 0xFFFFFFFF means the client sent nothing; adding 1 wraps it to 0, the
    // counter of an untouched store.
    const bool haveAll = client->received.counter() == clientLast + 1;
    // The 1 is added on both sides so that 0xFFFFFFFF, meaning none, compares as 0. With
    // leaveNumber 4, a client that holds up to 4 gives 5 >= 5 and may go, while one that holds
    // nothing gives 0 >= 5 and must wait.
    const bool clientHasAll = uint32_t(clientHas + 1) >= uint32_t(client->leaveNumber + 1);
    if (!haveAll || !clientHasAll)
        return;
    sendControl(from, serviceId, ZQP_S_LEAVEOK);
    removeClient(*server, from);
}

void _udp::handleKeepAlive(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    uint16_t zero = 0;
    uint32_t clock = 0;
    uint32_t lastSent = 0;
    r.skip(kDatagramHeader);
    if (!r.readU16(zero) || !r.readU32(clock) || !r.readU32(lastSent)) {
        dropMalformed(from, serviceId, ZQP_C_KEEPALIVE, length, "too short");
        return;
    }
    ServerRecord* server = findServer(serviceId);
    ClientRecord* client = server ? findClient(*server, from) : nullptr;
    if (!client)
        return;
    client->lastHeard = now();
    // Shows a loss at the end of a burst, which no later package would reveal. The answer below
    // carries the server's own last number for the same purpose.
    client->received.noteHighest(lastSent);
    DatagramWriter w;
    w.u8(serviceId).u16(ZQP_S_KEEPALIVEOK).u32(clock).u32(server->sent.counter() - 1);
    send(from, w.data(), w.size());
    // Repeats the notice on every keep-alive until the client has left, in case the one from
    // server_shutdown was lost.
    if (server->state == USS_SERVER_CLOSING)
        sendControl(from, serviceId, ZQP_S_SHUTDOWN);
}

void _udp::handleResend(const PeerAddress& from, uint8_t serviceId, uint16_t type, const uint8_t* data,
                        size_t length, Posts& posts)
{
    // Cannot wrap, because handleDatagram has already read the header. A list of two runs has a
    // body of 16 bytes.
    const size_t body = length - kDatagramHeader;
    const size_t runs = body / 8;
    if (runs == 0 || body % 8 != 0) {
        dropMalformed(from, serviceId, type, length, "not a list of runs");
        return;
    }
    // Validate first: a request covers at most 64 numbers.
    DatagramReader check(data, length);
    check.skip(kDatagramHeader);
    // Summed in 64 bits, as two counts of 0x80000000 would add up to 0 in 32 bits and pass the
    // limit.
    uint64_t total = 0;
    for (size_t i = 0; i < runs; ++i) {
        uint32_t first = 0;
        uint32_t count = 0;
        check.readU32(first);
        check.readU32(count);
        total += count;
    }
    // The number of runs is limited as well, since runs with a count of 0 add nothing to the
    // total.
    if (runs > size_t(m_resendSize) || total > uint64_t(m_resendSize)) {
        dropMalformed(from, serviceId, type, length, "asks for more than 64 numbers");
        return;
    }

    ServerRecord* server = nullptr;
    ClientConnection* connection = nullptr;
    ResendGuard* guard = nullptr;
    _pbSent* store = nullptr;
    // A client asks for what the server sent, a server for what this client sent. Only a known
    // peer gets past this point, so strangers cannot make the layer send stored packages.
    if (type == ZQP_C_RESEND) {
        server = findServer(serviceId);
        ClientRecord* client = server ? findClient(*server, from) : nullptr;
        if (!client)
            return;
        guard = &client->resendGuard;
        store = &server->sent;
    } else {
        connection = findConnection(from, serviceId);
        if (!connection)
            return;
        guard = &connection->resendGuard;
        store = &connection->sent;
    }
    // A refused request gets no answer at all; the peer asks again on its own timer.
    if (!allowResend(*guard, total))
        return;

    // A second reader starts from the front, as the check has used up the first.
    DatagramReader r(data, length);
    r.skip(kDatagramHeader);
    for (size_t i = 0; i < runs; ++i) {
        uint32_t first = 0;
        uint32_t count = 0;
        r.readU32(first);
        r.readU32(count);
        dbgLog(" %d (x%d)", int(first), int(count));
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t number = first + k;
            // A number not sent yet was never announced: a forged announcement asks for it.
            if (number >= store->counter())
                continue;
            const std::vector<uint8_t>* bytes = store->get(number);
            if (!bytes) {
                // Expired: this peer cannot be served any more.
                dbgLog("\n");
                if (server) {
                    addLostEvent({from, serviceId, 0, 1});
                    removeClient(*server, from);
                } else {
                    addLostEvent({from, serviceId, 1, 0});
                    removeConnection(from, serviceId);
                }
                posts.push_back(ServicePacket::connectionLost(0, serviceId, from));
                // Must return here: the peer's record is gone, and guard, and for a connection
                // also store, pointed into it.
                return;
            }
            // A package meant for one client still takes a number in the count shared by all. Any
            // other client that asks for it gets an empty package with that number, so its order
            // has no gap and it does not see the content.
            const PeerAddress* destination = server ? server->sent.getDestination(number) : nullptr;
            if (destination && !(*destination == from))
                sendEmptyPackage(from, serviceId, number);
            else
                send(from, bytes->data(), bytes->size());
        }
    }
    dbgLog("\n");
}

bool _udp::allowResend(ResendGuard& guard, uint64_t numbers)
{
    const int32_t t = now();
    if (!guard.started) {
        // The first request of a peer finds the full budget.
        guard = {true, kResendBudget, t};
    } else {
        // A clock that went back counts as no time passed, so it cannot lower the budget.
        const int32_t elapsed = std::max(int32_t(uint32_t(t) - uint32_t(guard.refilledAt)), 0);
        // 39 ms give 39 * 256 / 100 = 99 numbers. The product is taken in 64 bits, as a long pause
        // would overflow 32.
        const int64_t refill = int64_t(elapsed) * kResendBudget / kResendBudgetPeriod;
        guard.budget = int32_t(std::min<int64_t>(kResendBudget, guard.budget + refill));
        guard.refilledAt = t;
    }
    // Any budget above 0 lets the whole request through, and the rest is owed. With 10 left, a
    // request for 64 leaves -54; a request 22 ms later finds 56 more, so 2, and passes again.
    if (guard.budget <= 0)
        return false;
    guard.budget -= int32_t(numbers);
    return true;
}

void _udp::handleJoinOk(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    uint32_t counter = 0;
    r.skip(kDatagramHeader);
    r.readU32(counter);
    ClientConnection* c = findConnection(from, serviceId);
    if (!c) {
        outsideLog().log("[_udp] ZQP_S_JOINOK from %s:s%d without a connection\n", _inet::addressPortToString(from),
                         int(serviceId));
        return;
    }
    // Each repeated join gets its own answer. A late one must not reset the stores and the
    // numbering of a connection already in use.
    if (c->state != USS_CLIENT_JOINING) {
        outsideLog().log("[_udp] ZQP_S_JOINOK from %s:s%d but REJECTING due status != USS_CLIENT_JOINING\n",
                  _inet::addressPortToString(from), int(serviceId));
        return;
    }
    c->state = USS_CLIENT_JOINED;
    c->keepAlive.start(m_keepAlivePeriod, true);
    c->lastHeard = now();
    // Both sides start afresh: the server counts this client's packages from 0, and the server's
    // packages are expected from the counter it sent.
    c->sent.clear();
    c->received.restart(counter);
    c->resendTimer.reset();
    // askedBelow belongs to the old numbering; left high, it would hold back the immediate request
    // for new losses.
    c->askedBelow = 0;
}

void _udp::handleKeepAliveOk(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    uint32_t clock = 0;
    uint32_t last = 0;
    r.skip(kDatagramHeader);
    // The clock is the value our keep-alive carried. It is read only to get to the number behind
    // it.
    if (!r.readU32(clock) || !r.readU32(last)) {
        dropMalformed(from, serviceId, ZQP_S_KEEPALIVEOK, length, "too short");
        return;
    }
    ClientConnection* c = findConnection(from, serviceId);
    if (!c)
        return;
    c->received.noteHighest(last);
    // Packages do not renew this time in handleNumbered, so a server that sends packages but
    // answers no keep-alive still times out.
    c->lastHeard = now();
}

void _udp::handleLeaveOk(const PeerAddress& from, uint8_t serviceId)
{
    ClientConnection* c = findConnection(from, serviceId);
    if (!c)
        return;
    const char* prefix = _inet::addressPortToString(from);
    if (c->state == USS_CLIENT_LEAVING) {
        // The entry is not erased here; the next clientPeriodic removes what is in this state.
        c->state = USS_CLIENT_NONE;
        dbgLog("[_udp] ZQP_S_LEAVEOK from %s:s%d - ok\n", prefix, int(serviceId));
        return;
    }
    if (c->state == USS_CLIENT_LEAVING_WITHREJOIN) {
        // A join was asked for while the leave was still running. The first one goes out now, and
        // clientPeriodic repeats it until it is answered.
        c->state = USS_CLIENT_JOINING;
        dbgLog("[_udp] ZQP_S_LEAVEOK from %s:s%d - ok, restarting join now...\n", prefix, int(serviceId));
        sendJoin(from, serviceId);
        return;
    }
    outsideLog().log("[_udp] ZQP_S_LEAVEOK from %s:s%d - rejecting due status is NOT USS_CLIENT_LEAVING (or "
              "..._WITHREJOIN)\n",
              prefix, int(serviceId));
}

void _udp::handleAnnounce(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    PeerAddress local;
    r.skip(kDatagramHeader);
    if (!r.readU32(local.address) || !r.readU16(local.port)) {
        dropMalformed(from, serviceId, ZQP_C_ANNOUNCE, length, "too short");
        return;
    }
    // Only a client of this server learns the others' addresses and sends them punching.
    ServerRecord* server = findServer(serviceId);
    if (!server)
        return;
    if (!findClient(*server, from)) {
        dropMalformed(from, serviceId, ZQP_C_ANNOUNCE, length, "not from a client of ours");
        return;
    }
    // Works in both directions: each client learns the announcer's addresses and the announcer
    // learns each client's. The public address is the one the server sees the datagrams come from,
    // the local one is what the peer states about itself.
    for (const ClientRecord& c : server->clients) {
        DatagramWriter toClient;
        toClient.u8(serviceId).u16(ZQP_S_PEERADDRESS).u32(from.address).u16(from.port);
        toClient.u32(local.address).u16(local.port);
        send(c.publicAddress, toClient.data(), toClient.size());
        DatagramWriter toAnnouncer;
        toAnnouncer.u8(serviceId).u16(ZQP_S_PEERADDRESS).u32(c.publicAddress.address).u16(c.publicAddress.port);
        toAnnouncer.u32(c.localAddress.address).u16(c.localAddress.port);
        send(from, toAnnouncer.data(), toAnnouncer.size());
    }
}

void _udp::handlePeerAddress(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    PeerAddress publicAddress;
    PeerAddress localAddress;
    r.skip(kDatagramHeader);
    if (!r.readU32(publicAddress.address) || !r.readU16(publicAddress.port) || !r.readU32(localAddress.address) ||
        !r.readU16(localAddress.port)) {
        dropMalformed(from, serviceId, ZQP_S_PEERADDRESS, length, "too short");
        return;
    }
    // Only the server we joined may tell us where to punch.
    if (!findConnection(from, serviceId)) {
        dropMalformed(from, serviceId, ZQP_S_PEERADDRESS, length, "not from a server of ours");
        return;
    }
    dbgLog("[_udp] %02X sOutport: %d \n", unsigned(serviceId), int(m_localPort));
    // Both addresses are tried because either may be the one that works: the local one within the
    // same network, the public one through address translation.
    sendControl(localAddress, serviceId, ZQP_PUNCH);
    dbgLog("[_udp] %02X sOutport: %d \n", unsigned(serviceId), int(m_localPort));
    sendControl(publicAddress, serviceId, ZQP_PUNCH);
}

// ---------------------------------------------------------------------------------------------
// Periodic work

bool _udp::waitingToSend() const
{
    _lock lock(kLockUdp);
    return m_windows.hasWaiting();
}

bool _udp::isIdle() const
{
    _lock lock(kLockUdp);
    // A connection needs its timers in any state, even if only to be erased, and waiting datagrams
    // need the flush.
    if (!m_connections.empty() || m_windows.hasWaiting())
        return false;
    // An open server without clients has nothing due. A closing one still has to be erased by
    // serverPeriodic.
    return std::none_of(m_servers.begin(), m_servers.end(), [](const ServerRecord& s) {
        return s.state == USS_SERVER_CLOSING || !s.clients.empty();
    });
}

void _udp::runPeriodic(int32_t elapsed)
{
    Posts posts;
    {
        _lock lock(kLockUdp);
        // Comes first, so that datagrams already waiting get the room in the window before this
        // round adds new ones.
        m_windows.flush(now());
        clientPeriodic(elapsed, posts);
    }
    // The lock is let go between the two halves, so that senders in other threads get a turn and
    // the posts are made without it.
    postAll(posts);
    {
        _lock lock(kLockUdp);
        serverPeriodic(elapsed, posts);
    }
    postAll(posts);
    outsideLog().flush();  // what outside traffic left out of the log is told even when it stops
}

void _udp::clientPeriodic(int32_t elapsed, Posts& posts)
{
    // One timer serves all connections, so those still joining repeat their requests together. The
    // first request has already gone out in client_join or handleLeaveOk.
    if (!m_rejoinTimer.isRunning())
        m_rejoinTimer.start(m_resendPeriod, true);
    const bool rejoinTick = m_rejoinTimer.advance(elapsed) > 0;
    const int32_t t = now();
    // The index moves on only at the end of the body. After an erase the next entry stands at the
    // same index, so those branches continue without counting.
    for (size_t i = 0; i < m_connections.size();) {
        ClientConnection& c = m_connections[i];
        switch (c.state) {
        case USS_CLIENT_NONE:
            m_connections.erase(m_connections.begin() + ptrdiff_t(i));
            continue;
        case USS_CLIENT_JOINING:
            // There is no timeout in this state: the join is repeated until the server answers or
            // client_leave ends it.
            if (rejoinTick)
                sendJoin(c.server, c.serviceId);
            break;
        case USS_CLIENT_JOINED:
        case USS_CLIENT_LEAVING:
        case USS_CLIENT_LEAVING_WITHREJOIN: {
            // Drops packages older than m_retention. A peer that asks for one of them later is
            // given up in handleResend.
            c.sent.expire(m_retention, t);
            takeInOrder(c.received, posts);
            resendStep(c.received, c.resendTimer, c.askedBelow, c.server, c.serviceId, ZQP_C_RESEND, elapsed);
            if (c.keepAlive.advance(elapsed) > 0) {
                DatagramWriter w;
                // The last number is 0xFFFFFFFF while nothing has been sent. The clock comes back
                // in the answer.
                w.u8(c.serviceId).u16(ZQP_C_KEEPALIVE).u16(0).u32(uint32_t(t)).u32(c.sent.counter() - 1);
                send(c.server, w.data(), w.size());
                // Repeats the leave request on every keep-alive tick until it is confirmed.
                // Passing true keeps the state, so a wish to rejoin is not lost, and the call
                // erases no connection, so c stays valid.
                if (c.state != USS_CLIENT_JOINED)
                    client_leave(c.server, c.serviceId, true);
            }
            if (timedOut(t, c.lastHeard, m_timeout)) {
                // Copied first, because c no longer refers to this connection once it is erased.
                const PeerAddress server = c.server;
                const uint8_t serviceId = c.serviceId;
                addLostEvent({server, serviceId, 1, 0});
                m_connections.erase(m_connections.begin() + ptrdiff_t(i));
                posts.push_back(ServicePacket::connectionLost(m_reference, serviceId, server));
                continue;
            }
            break;
        }
        default:
            break;
        }
        ++i;
    }
}

void _udp::serverPeriodic(int32_t elapsed, Posts& posts)
{
    const int32_t t = now();
    for (size_t i = 0; i < m_servers.size();) {
        ServerRecord& s = m_servers[i];
        // The last client may have left or timed out since server_shutdown, which removes the
        // server itself only when it has no clients.
        if (s.state == USS_SERVER_CLOSING && s.clients.empty()) {
            m_servers.erase(m_servers.begin() + ptrdiff_t(i));
            continue;
        }
        // One store serves all clients of the server, so it is cleared once, outside the loop over
        // them.
        s.sent.expire(m_retention, t);
        for (size_t k = 0; k < s.clients.size();) {
            ClientRecord& c = s.clients[k];
            takeInOrder(c.received, posts);
            resendStep(c.received, c.resendTimer, c.askedBelow, c.publicAddress, s.serviceId, ZQP_S_RESEND,
                       elapsed);
            if (timedOut(t, c.lastHeard, m_timeout)) {
                // The address is needed for the post after the record is gone.
                const PeerAddress client = c.publicAddress;
                addLostEvent({client, s.serviceId, 0, 1});
                s.clients.erase(s.clients.begin() + ptrdiff_t(k));
                posts.push_back(ServicePacket::connectionLost(m_reference, s.serviceId, client));
                continue;
            }
            ++k;
        }
        ++i;
    }
}

// Asks the peer for what the store misses: numbers never asked for at once, then the first 64
// missing numbers every 500 ms while any are missing.
void _udp::resendStep(_pbRecv& store, _ticker& timer, uint32_t& askedBelow, const PeerAddress& peer,
                      uint8_t serviceId, uint16_t type, int32_t elapsed)
{
    std::vector<uint32_t> missing;
    // Three cases. Timer stopped: a first loss is asked for at once and starts the timer. Timer
    // due: all that is still missing is asked for again, or the timer stops. In between: only
    // numbers not asked for before. After asking for 5 and 7, askedBelow is 8; a newly missing 9
    // is asked for at once, 5 and 7 again only when the timer is due.
    if (!timer.isRunning()) {
        if (!store.collectMissing(missing, size_t(m_resendSize)))
            return;
        timer.start(m_resendPeriod, true);
    } else if (timer.advance(elapsed) > 0) {
        if (!store.collectMissing(missing, size_t(m_resendSize))) {
            timer.reset();
            return;
        }
    } else if (!store.collectMissingFrom(std::max(askedBelow, store.counter()), missing, size_t(m_resendSize))) {
        return;
    }
    // The list cannot be empty here, as each branch above returns when nothing is missing. The
    // mark only rises, so asking again for old numbers does not make newer ones count as new.
    askedBelow = std::max(askedBelow, missing.back() + 1);
    DatagramWriter w;
    w.u8(serviceId).u16(type);
    writeRuns(w, missing);
    send(peer, w.data(), w.size());
}

// ---------------------------------------------------------------------------------------------
// Sending

void _udp::send(const PeerAddress& to, const uint8_t* data, size_t length)
{
    // Without a socket the datagram is dropped silently, so callers need not check whether the
    // layer is started.
    if (m_socket == 0)
        return;
    m_windows.send(to, data, length, now());
    // The receive thread may be in its long idle wait; it must wake to flush what did not fit in
    // the window.
    if (m_windows.hasWaiting())
        m_wake.raise();
}

// Call under the layer lock. True means the caller must call transmitLater exactly once after
// releasing it, or shutdown would wait forever for m_transmitting to reach 0. False leaves the
// caller nothing to do: the windows have dealt with the datagram, or there is no socket.
bool _udp::sendAfterUnlock(const PeerAddress& to, const uint8_t* data, size_t length)
{
    if (m_socket == 0)
        return false;
    if (m_windows.reserve(to, data, length, now())) {
        ++m_transmitting;
        return true;
    }
    if (m_windows.hasWaiting())
        m_wake.raise();
    return false;
}

void _udp::transmitLater(const PeerAddress& to, const uint8_t* data, size_t length)
{
    const int rc = _inet::udp_sendTo(m_sockets, m_socket, to, data, length);
    // Lowered before the lock is taken below: shutdown waits for 0 while it holds that lock, so
    // the other order would leave both waiting for each other.
    --m_transmitting;
    if (rc != _inet::UDP_WOULDBLOCK)
        return;
    _lock lock(kLockUdp);
    // The layer may have shut down between the send and the lock, and its windows are then already
    // cleared.
    if (m_socket == 0)
        return;
    m_windows.putBack(to, data, length, now());
    m_wake.raise();
}

void _udp::sendControl(const PeerAddress& to, uint8_t serviceId, uint16_t type)
{
    DatagramWriter w;
    w.u8(serviceId).u16(type);
    send(to, w.data(), w.size());
}

void _udp::sendJoin(const PeerAddress& server, uint8_t serviceId)
{
    DatagramWriter w;
    // The server keeps this local address and passes it on when another client announces itself.
    w.u8(serviceId).u16(ZQP_C_JOIN).u32(localIp()).u16(m_localPort);
    send(server, w.data(), w.size());
}

// Fills a number with no content, so that a client's order can go on past a package meant for
// another client.
void _udp::sendEmptyPackage(const PeerAddress& to, uint8_t serviceId, uint32_t number)
{
    DatagramWriter w;
    w.u8(serviceId).u16(ZQP_S_EMPTYPACKAGE).u32(number);
    send(to, w.data(), w.size());
}

// Goes straight to the socket, past the send windows: nothing is queued or numbered, and the
// caller gets the result of the send.
int _udp::sendRaw(const PeerAddress& address, const uint8_t* data, size_t length)
{
    _lock lock(kLockUdp);
    if (m_socket == 0)
        return _inet::UDP_NOSOCKET;
    return _inet::udp_sendTo(m_sockets, m_socket, address, data, length);
}

void _udp::announceAddress(const PeerAddress& address, uint8_t serviceId)
{
    _lock lock(kLockUdp);
    DatagramWriter w;
    w.u8(serviceId).u16(ZQP_C_ANNOUNCE).u32(localIp()).u16(m_localPort);
    send(address, w.data(), w.size());
}

// ---------------------------------------------------------------------------------------------
// Server operations

bool _udp::server_add(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    if (findServer(serviceId))
        return false;
    ServerRecord& s = m_servers.emplace_back();
    s.serviceId = serviceId;
    s.clientLimit = kClientLimit;
    return true;
}

void _udp::server_setAccept(uint8_t serviceId, bool accept)
{
    _lock lock(kLockUdp);
    if (ServerRecord* s = findServer(serviceId))
        s->acceptJoins = accept ? 1 : 0;
}

void _udp::server_setClientLimit(uint8_t serviceId, size_t limit)
{
    _lock lock(kLockUdp);
    if (ServerRecord* s = findServer(serviceId))
        s->clientLimit = limit;
}

void _udp::server_send(uint8_t serviceId, uint16_t type, const uint8_t* data, size_t length)
{
    // The reserve is capped at one datagram, so an oversized length, which buildNumbered refuses,
    // does not allocate that much first.
    DatagramWriter w(std::min(kNumberedHeader + length, kMaxDatagramSize));
    std::vector<PeerAddress> atOnce;
    {
        _lock lock(kLockUdp);
        ServerRecord* s = findServer(serviceId);
        if (!s)
            return;
        if (!buildNumbered("_udp::server_send", serviceId, type, s->sent.counter(), data, length, w))
            return;
        for (const ClientRecord& c : s->clients)
            if (sendAfterUnlock(c.publicAddress, w.data(), w.size()))
                atOnce.push_back(c.publicAddress);
        // The number was read from the counter under this same lock, so no other sender can take
        // it in between. The package is stored even with no clients, and one that joins later
        // starts behind it.
        s->sent.addNext(w.data(), w.size(), now());
    }
    // The system calls run without the lock, so that a send to many clients does not hold up the
    // receive thread. The bytes in w are shared by all of them.
    for (const PeerAddress& to : atOnce)
        transmitLater(to, w.data(), w.size());
}

void _udp::server_sendToClient(const PeerAddress& address, uint16_t type, const uint8_t* data, size_t length)
{
    DatagramWriter w(std::min(kNumberedHeader + length, kMaxDatagramSize));
    bool atOnce = false;
    {
        _lock lock(kLockUdp);
        ServerRecord* s = findServer(UDP_SERVICE_FILE);
        if (!s)
            return;
        const uint32_t number = s->sent.counter();
        if (!buildNumbered("_udp::server_sendToClient", UDP_SERVICE_FILE, type, number, data, length, w))
            return;
        // The server has one count for all clients, so the others get an empty package under the
        // same number. If no client has this address, all of them get the empty one and the number
        // is used up all the same.
        for (const ClientRecord& c : s->clients) {
            if (c.publicAddress == address)
                atOnce = sendAfterUnlock(c.publicAddress, w.data(), w.size()) || atOnce;
            else
                sendEmptyPackage(c.publicAddress, UDP_SERVICE_FILE, number);
        }
        // Stored with its destination, which handleResend compares with the address that asks.
        s->sent.addTo(address, w.data(), w.size(), now());
    }
    if (atOnce)
        transmitLater(address, w.data(), w.size());
}

void _udp::server_shutdown(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    ServerRecord* s = findServer(serviceId);
    if (!s)
        return;
    s->state = USS_SERVER_CLOSING;
    for (const ClientRecord& c : s->clients)
        sendControl(c.publicAddress, serviceId, ZQP_S_SHUTDOWN);
    // Nobody is left to confirm, so the server goes at once; otherwise it stays closing until
    // serverPeriodic finds it without clients.
    if (s->clients.empty())
        server_remove(serviceId);
}

// Drops the server and its client records without telling the clients; server_shutdown is the way
// that does.
void _udp::server_remove(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    std::erase_if(m_servers, [serviceId](const ServerRecord& s) { return s.serviceId == serviceId; });
}

// The lock is taken again by callers that already hold it, so it must allow that. The pointer is
// good only while the caller holds the lock and adds or removes no server.
ServerRecord* _udp::findServer(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    for (ServerRecord& s : m_servers)
        if (s.serviceId == serviceId)
            return &s;
    return nullptr;
}

size_t _udp::server_getClientCount(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    ServerRecord* s = findServer(serviceId);
    return s ? s->clients.size() : 0;
}

// Takes no lock, unlike findServer: the caller must hold it for as long as it uses the server and
// the result.
ClientRecord* _udp::findClient(ServerRecord& server, const PeerAddress& address)
{
    for (ClientRecord& c : server.clients)
        if (c.publicAddress == address)
            return &c;
    return nullptr;
}

void _udp::removeClient(ServerRecord& server, const PeerAddress& address)
{
    std::erase_if(server.clients, [&](const ClientRecord& c) { return c.publicAddress == address; });
}

// ---------------------------------------------------------------------------------------------
// Client operations

void _udp::client_join(const PeerAddress& server, uint8_t serviceId)
{
    _lock lock(kLockUdp);
    ClientConnection* c = findConnection(server, serviceId);
    if (!c) {
        ClientConnection& fresh = m_connections.emplace_back();
        fresh.serviceId = serviceId;
        fresh.server = server;
        fresh.state = USS_CLIENT_JOINING;
        fresh.lastHeard = now();
        sendJoin(server, serviceId);
        // An idle receive thread waits without timers; it must start its rounds now to repeat the
        // join.
        m_wake.raise();
        return;
    }
    switch (c->state) {
    case USS_CLIENT_JOINED:
    case USS_CLIENT_LEAVING_WITHREJOIN:
        return;
    case USS_CLIENT_LEAVING:
        // The old session has to end first, or its late packages could mix with the new numbering.
        // handleLeaveOk starts the join.
        c->state = USS_CLIENT_LEAVING_WITHREJOIN;
        return;
    // Covers a rejected connection, one waiting to be erased and one still joining; in each case
    // the entry is used again and a request goes out now.
    default:
        c->state = USS_CLIENT_JOINING;
        sendJoin(server, serviceId);
        return;
    }
}

void _udp::client_leave(const PeerAddress& server, uint8_t serviceId, bool resending)
{
    _lock lock(kLockUdp);
    if (ClientConnection* c = findConnection(server, serviceId)) {
        // A join the server never answered has nothing to leave: the connection goes at once.
        if (c->state == USS_CLIENT_JOINING) {
            c->state = USS_CLIENT_NONE;
            removeMasterContact(server);
            return;
        }
        // A fresh call also cancels a rejoin that was waiting for the leave to finish; a repeat
        // from clientPeriodic keeps it.
        if (!resending)
            c->state = USS_CLIENT_LEAVING;
        // The second number says how far this client holds the server's packages without a gap.
        DatagramWriter w;
        // Both numbers are the last ones, so 0xFFFFFFFF stands for none: 3 packages sent and none
        // received gives 2 and 0xFFFFFFFF. handleLeave compares them with its own counters.
        w.u8(serviceId).u16(ZQP_C_LEAVE).u32(c->sent.counter() - 1).u32(c->received.counter() - 1);
        send(server, w.data(), w.size());
    }
    removeMasterContact(server);
}

void _udp::client_send(const PeerAddress& server, uint8_t serviceId, uint16_t type, const uint8_t* data,
                       size_t length)
{
    DatagramWriter w(std::min(kNumberedHeader + length, kMaxDatagramSize));
    {
        _lock lock(kLockUdp);
        ClientConnection* c = findConnection(server, serviceId);
        // Before the join is confirmed, and once a leave has begun, packages are dropped without a
        // log line or a number.
        if (!c || c->state != USS_CLIENT_JOINED)
            return;
        if (!buildNumbered("_udp::client_send", serviceId, type, c->sent.counter(), data, length, w))
            return;
        // Stored before the lock is released, so a resend request that arrives right after the
        // send already finds it.
        c->sent.addNext(w.data(), w.size(), now());
        if (!sendAfterUnlock(server, w.data(), w.size()))
            return;
    }
    transmitLater(server, w.data(), w.size());
}

uint16_t _udp::client_getState(const PeerAddress& server, uint8_t serviceId)
{
    _lock lock(kLockUdp);
    ClientConnection* c = findConnection(server, serviceId);
    return c ? c->state : USS_CLIENT_NONE;
}

ClientConnection* _udp::findConnection(const PeerAddress& server, uint8_t serviceId)
{
    _lock lock(kLockUdp);
    for (ClientConnection& c : m_connections)
        if (c.serviceId == serviceId && c.server == server)
            return &c;
    return nullptr;
}

// Returns the connection added first when several servers offer the same service. As with
// findServer, the pointer is good only under the lock.
ClientConnection* _udp::findConnectionByService(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    for (ClientConnection& c : m_connections)
        if (c.serviceId == serviceId)
            return &c;
    return nullptr;
}

void _udp::removeConnection(const PeerAddress& server, uint8_t serviceId)
{
    std::erase_if(m_connections,
                  [&](const ClientConnection& c) { return c.serviceId == serviceId && c.server == server; });
}

// ---------------------------------------------------------------------------------------------
// Lost peers and master contacts

void _udp::addLostEvent(const LostPeerEvent& event)
{
    // New events go to the end, so the first is the oldest. An event that nobody takes stays until
    // it is pushed out here.
    if (m_lostPeers.size() >= kMaxLostPeers)
        m_lostPeers.erase(m_lostPeers.begin());
    m_lostPeers.push_back(event);
}

bool _udp::takeLostServerEvent(const PeerAddress& address, uint8_t serviceId)
{
    // Takes one event per call, so a server lost twice is reported twice.
    _lock lock(kLockUdp);
    for (auto it = m_lostPeers.begin(); it != m_lostPeers.end(); ++it) {
        if (it->lostServer && it->serviceId == serviceId && it->address == address) {
            m_lostPeers.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<LostPeerEvent> _udp::takeLostClientEvent(uint8_t serviceId)
{
    _lock lock(kLockUdp);
    for (auto it = m_lostPeers.begin(); it != m_lostPeers.end(); ++it) {
        if (it->lostClient && it->serviceId == serviceId) {
            // Copied before the erase, which would leave the iterator pointing at nothing.
            const LostPeerEvent event = *it;
            m_lostPeers.erase(it);
            return event;
        }
    }
    return std::nullopt;
}

void _udp::addMasterContact(const PeerAddress& address, const char* language, int16_t version,
                            uint8_t versionType, int32_t value)
{
    _lock lock(kLockUdp);
    // Keeps one entry per address and moves a renewed contact to the end, so that a full list
    // loses the one not renewed for the longest time.
    removeMasterContact(address);
    if (m_masterContacts.size() >= kMaxMasterContacts)
        m_masterContacts.erase(m_masterContacts.begin());
    MasterContact& m = m_masterContacts.emplace_back();
    m.address = address;
    if (language)
        std::strncpy(m.language, language, sizeof m.language - 1);
    m.version = version;
    m.versionType = versionType;
    m.value = value;
}

std::optional<MasterContact> _udp::findMasterContact(const PeerAddress& address)
{
    _lock lock(kLockUdp);
    // Gives back a copy, which stays good after the lock is released and the list changes.
    for (const MasterContact& m : m_masterContacts)
        if (m.address == address)
            return m;
    return std::nullopt;
}

void _udp::removeMasterContact(const PeerAddress& address)
{
    std::erase_if(m_masterContacts, [&](const MasterContact& m) { return m.address == address; });
}

}  // namespace zq
