#pragma once
// _udp: every datagram of the program over one non-blocking UDP socket. On that socket the layer is
// at the same time zero or more servers (one per service id) and a client of any number of remote
// servers (one connection per server address and service id). It gives joining with accept and
// reject, leaving with a handshake, keep-alives with a time-out, and reliable ordered delivery of
// numbered datagrams. A receive thread reads the socket, answers the control datagrams itself and
// posts what a service must see as ServicePackets on message type 100, keyed by the service id.
//
// Locks: a caller may hold the bus lock when it calls in; the layer takes its lock (named lock 3),
// then the socket lock (2), and never posts while it holds its lock. Sending a numbered datagram
// numbers and stores it under the layer lock and hands it to the socket after leaving it, when the
// destination's window lets it go at once: the receive thread does not wait for a caller's system
// call (on loopback a send runs the receiving side of the network stack as well).

#include "net/peeraddress.h"
#include "net/sendwindow.h"
#include "net/trafficlog.h"
#include "net/udprecords.h"
#include "platform/network/udpsockets.h"
#include "zqgen_lib/system/lock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zq {

class _udp {
public:
    using Clock = std::function<int32_t()>;
    using Poster = std::function<void(const uint8_t* bytes, size_t length)>;

    static constexpr int START_OK = 0;
    static constexpr int START_OTHERPORT = 1;  // the configured port was taken; another one is bound
    static constexpr int START_FAILED = 3;

    static constexpr uint16_t THREAD_RUNNING = 0;
    static constexpr uint16_t THREAD_STOPREQUESTED = 1;
    static constexpr uint16_t THREAD_STOPPED = 2;

    struct Options {
        platform::UdpSockets* sockets = nullptr;  // null: the system's sockets
        Clock clock;                              // empty: GetTimeMs
        Poster post;                              // empty: message type 100 of the message bus
        bool receiveThread = true;                // false: the owner calls pump()
        std::optional<uint32_t> localIp;          // the address joins report; default: _inet::getLocalIp
        int socketBuffer = kSocketBuffer;         // receive and send buffer asked of the system
        TrafficLog* trafficLog = nullptr;         // where lines about outside datagrams go; null: the program's
    };

    // The socket buffers asked for: room for a burst of 1,024 datagrams of 1,000 bytes, which take
    // about 2.4 MB of a Linux receive buffer.
    static constexpr int kSocketBuffer = 4 << 20;
    // Clients a server takes unless told otherwise: the game's player limit (8 player slots).
    static constexpr size_t kClientLimit = 8;
    // A join from a listed client within this time of the join that listed it repeats that join
    // (a joining client sends its join every 500 ms until answered); a later one comes from a
    // restarted client and starts a fresh record.
    static constexpr int32_t kRepeatedJoinMs = 1000;
    // Datagrams read from the socket in one system call, at most (a busy layer grows to it).
    static constexpr size_t kReceiveBatch = 64;

    _udp();
    explicit _udp(Options options);
    // The program's layer, on the system's sockets, the program clock and the message bus;
    // created on first use and never freed, so posts late in the exit find a stopped layer.
    static _udp& getInstance();
    virtual ~_udp();
    _udp(const _udp&) = delete;
    _udp& operator=(const _udp&) = delete;

    int start(uint16_t port);
    void shutdown();
    bool isStarted() const;
    uint16_t getLocalPort() const;
    // The port start() was asked for: the one every instance of the game binds.
    uint16_t getConfiguredPort() const { return m_configuredPort; }

    // Runs one pass of the receive loop (read what waits, then the periodic work) on the calling
    // thread; for a layer without a receive thread.
    void pump();
    // Handles one datagram as if it had arrived from `from`.
    void receiveDatagram(const PeerAddress& from, const uint8_t* data, size_t length);

    // Server side.
    bool server_add(uint8_t serviceId);
    void server_setAccept(uint8_t serviceId, bool accept);
    // Joins beyond this many clients are refused (kClientLimit when a server is added).
    void server_setClientLimit(uint8_t serviceId, size_t limit);
    void server_send(uint8_t serviceId, uint16_t type, const uint8_t* data, size_t length);
    void server_sendToClient(const PeerAddress& address, uint16_t type, const uint8_t* data, size_t length);
    void server_shutdown(uint8_t serviceId);
    void server_remove(uint8_t serviceId);
    ServerRecord* findServer(uint8_t serviceId);
    size_t server_getClientCount(uint8_t serviceId);

    // Client side.
    void client_join(const PeerAddress& server, uint8_t serviceId);
    void client_leave(const PeerAddress& server, uint8_t serviceId, bool resending);
    void client_send(const PeerAddress& server, uint8_t serviceId, uint16_t type, const uint8_t* data,
                     size_t length);
    uint16_t client_getState(const PeerAddress& server, uint8_t serviceId);
    ClientConnection* findConnection(const PeerAddress& server, uint8_t serviceId);
    ClientConnection* findConnectionByService(uint8_t serviceId);

    int sendRaw(const PeerAddress& address, const uint8_t* data, size_t length);
    void announceAddress(const PeerAddress& address, uint8_t serviceId);

    bool takeLostServerEvent(const PeerAddress& address, uint8_t serviceId);
    std::optional<LostPeerEvent> takeLostClientEvent(uint8_t serviceId);
    void addMasterContact(const PeerAddress& address, const char* language, int16_t version, uint8_t versionType,
                          int32_t value);
    std::optional<MasterContact> findMasterContact(const PeerAddress& address);

    // The layer lock (named lock 3); records found by a lookup are valid only while it is held.
    static std::unique_ptr<_lock> lock() { return std::make_unique<_lock>(kLockUdp); }

    // The 32-bit reference that ServicePackets carry, and the layer it names.
    int32_t reference() const { return m_reference; }
    static _udp* fromReference(int32_t reference);

    // The local address that joins and queries report: Options::localIp, else _inet::getLocalIp.
    uint32_t localIp() const;

    uint16_t threadState() const { return m_threadState.load(); }
    // The send window of each destination, in receive-buffer bytes (half the receive buffer the
    // system granted, on the assumption that the peer's system grants the same).
    int64_t sendWindow() const;
    // True while datagrams wait for their destination's send window or for room in the socket.
    bool waitingToSend() const;
    // True while no periodic work is due: no client connection, no server with clients or
    // closing, nothing waiting to send. The receive thread then waits on the socket alone.
    bool isIdle() const;

    // Constants of the design; nothing changes them after construction.
    const int32_t m_idleSleep = 5;
    // Longest wait of an idle receive thread: a datagram, a join, a send or a shutdown wakes it
    // sooner; the bound keeps the expiry of server stores without clients going.
    const int32_t m_idleWait = 1000;
    const int32_t m_timeout = 12000;
    const int32_t m_keepAlivePeriod = 1000;
    const int32_t m_retention = 20000;
    const int32_t m_resendPeriod = 500;
    const int32_t m_resendSize = 64;

    // A received store keeps packages at most this far ahead of the number it expects next; a
    // package further ahead is dropped and asked for again once the gap before it is filled.
    static constexpr uint32_t kReceiveWindow = 8192;

private:
    using Posts = std::vector<std::vector<uint8_t>>;

    int32_t now() const;
    TrafficLog& outsideLog() const { return m_options.trafficLog ? *m_options.trafficLog : trafficLog(); }
    static void threadEntry(void* layer);
    void threadMain();
    void receivePending();
    void handleBatch(size_t count);
    void deliverInOrder(Posts& posts);
    void growReceiveBatch(size_t count);
    void sizeSocketBuffers();
    void runPeriodic(int32_t elapsed);
    void clientPeriodic(int32_t elapsed, Posts& posts);
    void serverPeriodic(int32_t elapsed, Posts& posts);
    void postAll(Posts& posts);

    void handleDatagram(const PeerAddress& from, const uint8_t* data, size_t length, Posts& posts);
    void handleNumbered(const PeerAddress& from, uint8_t serviceId, uint16_t type, const uint8_t* data,
                        size_t length);
    void handleJoin(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);
    void handleLeave(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length, Posts& posts);
    void handleKeepAlive(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);
    void handleResend(const PeerAddress& from, uint8_t serviceId, uint16_t type, const uint8_t* data,
                      size_t length, Posts& posts);
    void handleJoinOk(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);
    void handleKeepAliveOk(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);
    void handleLeaveOk(const PeerAddress& from, uint8_t serviceId);
    void handleAnnounce(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);
    void handlePeerAddress(const PeerAddress& from, uint8_t serviceId, const uint8_t* data, size_t length);

    void resendStep(_pbRecv& store, _ticker& timer, uint32_t& askedBelow, const PeerAddress& peer,
                    uint8_t serviceId, uint16_t type, int32_t elapsed);
    bool allowResend(ResendGuard& guard, uint64_t numbers);
    void send(const PeerAddress& to, const uint8_t* data, size_t length);
    // Under the layer lock: true when the datagram may go out at once, its window room taken, to
    // be handed to the socket by transmitLater once the lock is left; else it waits in the window
    // (a copy) or, without a socket, goes nowhere.
    bool sendAfterUnlock(const PeerAddress& to, const uint8_t* data, size_t length);
    // Without the layer lock: hands on a datagram sendAfterUnlock let go; one the socket cannot
    // take at the moment waits in its window.
    void transmitLater(const PeerAddress& to, const uint8_t* data, size_t length);
    void sendControl(const PeerAddress& to, uint8_t serviceId, uint16_t type);
    void sendJoin(const PeerAddress& server, uint8_t serviceId);
    void sendEmptyPackage(const PeerAddress& to, uint8_t serviceId, uint32_t number);
    void dropMalformed(const PeerAddress& from, uint8_t serviceId, uint16_t type, size_t length, const char* why);
    void addLostEvent(const LostPeerEvent& event);
    ClientRecord* findClient(ServerRecord& server, const PeerAddress& address);
    void removeClient(ServerRecord& server, const PeerAddress& address);
    void removeConnection(const PeerAddress& server, uint8_t serviceId);
    void removeMasterContact(const PeerAddress& address);

    Options m_options;
    platform::UdpSockets& m_sockets;
    Clock m_clock;
    int32_t m_reference = 0;

    static constexpr size_t kReceiveStack = 256 * 1024;

    // Written under the layer lock; read without it by the receive thread and by transmitLater.
    std::atomic<platform::SocketHandle> m_socket{0};
    // Datagrams let go by sendAfterUnlock and not yet handed to the socket; shutdown waits for
    // them before it closes the socket.
    std::atomic<int> m_transmitting{0};
    uint16_t m_localPort = 0;
    uint16_t m_configuredPort = 0;
    uint32_t m_threadId = 0;
    std::atomic<uint16_t> m_threadState{THREAD_STOPPED};
    platform::WakeSignal m_wake;  // ends the receive thread's idle wait
    int32_t m_lastPump = 0;
    std::unique_ptr<uint8_t[]> m_receiveBuffer;  // kReceiveBatch datagrams of the largest size
    std::vector<platform::RecvSlot> m_slots;
    SendWindows m_windows;

    std::vector<ServerRecord> m_servers;
    std::vector<ClientConnection> m_connections;
    std::vector<LostPeerEvent> m_lostPeers;
    std::vector<MasterContact> m_masterContacts;
    _ticker m_rejoinTimer;
};

}  // namespace zq
