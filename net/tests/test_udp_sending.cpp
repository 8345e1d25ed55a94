// Numbered sends hand their datagram to the socket after leaving the layer lock: a send the system
// holds up keeps neither the layer nor its shutdown waiting on the wrong thing, and a datagram the
// socket refuses for a moment still goes out once, in order.
#include "udpharness.h"

#include "net/udpprotocol.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace zq;
using namespace zq::test;
using namespace std::chrono_literals;

namespace {

constexpr uint8_t kGame = UDP_SERVICE_GAME;
constexpr uint16_t kToServer = 0xE030;
constexpr uint16_t kToClient = 0xE830;

uint16_t typeOf(const uint8_t* data, size_t length)
{
    return length >= 3 ? uint16_t(data[1] | data[2] << 8) : 0;
}

uint32_t numberOf(const uint8_t* data, size_t length)
{
    return length >= 7 ? uint32_t(data[3] | data[4] << 8 | data[5] << 16 | uint32_t(data[6]) << 24) : 0;
}

// The system's sockets, where the test can hold a send of the watched type inside the system call
// until it lets it go, or have the socket refuse chosen package numbers once ("would block").
class GatedSockets : public platform::FaultyUdpSockets {
public:
    explicit GatedSockets(std::atomic<int32_t>& clock)
        : platform::FaultyUdpSockets(1, platform::systemUdpSockets(), [&clock] { return uint32_t(clock.load()); })
    {
    }

    int sendTo(platform::SocketHandle socket, const platform::SockAddr4& to, const uint8_t* data, size_t length,
               int& error) override
    {
        const bool watched = typeOf(data, length) == watchedType;
        if (watched) {
            std::unique_lock lock(m_mutex);
            if (refuseOnce.erase(numberOf(data, length)) != 0)
                return platform::kSockWouldBlock;
            if (holdNext) {
                holdNext = false;
                sending = true;
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return !m_held; });
            }
        }
        const int n = platform::FaultyUdpSockets::sendTo(socket, to, data, length, error);
        if (watched) {
            std::lock_guard lock(m_mutex);
            sending = false;
            if (n >= 0)
                ++passed[numberOf(data, length)];
        }
        return n;
    }

    void close(platform::SocketHandle socket) override
    {
        {
            std::lock_guard lock(m_mutex);
            closedDuringASend = closedDuringASend || sending;
        }
        platform::FaultyUdpSockets::close(socket);
    }

    // True once a held send is inside the system call (waits at most ten seconds).
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_held; });
    }
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    std::map<uint32_t, int> passedCopy()
    {
        std::lock_guard lock(m_mutex);
        return passed;
    }

    uint16_t watchedType = kToServer;
    bool holdNext = false;
    std::set<uint32_t> refuseOnce;
    bool sending = false;
    bool closedDuringASend = false;
    std::map<uint32_t, int> passed;  // watched datagrams the system took, by package number

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
};

// A server and a joined client over the gated sockets, pumped by the test on a fake clock.
struct GatedPair {
    GatedPair()
    {
        server = make(serverPosts);
        client = make(clientPosts);
        EXPECT_EQ(server->start(0), _udp::START_OK);
        EXPECT_EQ(client->start(0), _udp::START_OK);
        serverAddress = {kLoopback, server->getLocalPort()};
        server->server_add(kGame);
        server->server_setAccept(kGame, true);
        client->client_join(serverAddress, kGame);
        settle();
        EXPECT_EQ(client->client_getState(serverAddress, kGame), USS_CLIENT_JOINED);
    }
    ~GatedPair()
    {
        client->shutdown();
        server->shutdown();
    }

    std::unique_ptr<_udp> make(std::vector<Post>& posts)
    {
        _udp::Options o;
        o.sockets = &sockets;
        o.clock = [this] { return clock.load(); };
        o.post = [&posts](const uint8_t* b, size_t len) { posts.push_back({std::vector<uint8_t>(b, b + len)}); };
        o.receiveThread = false;
        o.localIp = kLoopback;
        return std::make_unique<_udp>(o);
    }

    void settle(int rounds = 4)
    {
        for (int r = 0; r < rounds; ++r) {
            server->pump();
            client->pump();
        }
    }

    // One numbered package with its index as payload, from the client or from the server.
    void send(bool fromServer, uint32_t index)
    {
        const uint8_t payload[4] = {uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)};
        if (fromServer)
            server->server_send(kGame, kToClient, payload, sizeof payload);
        else
            client->client_send(serverAddress, kGame, kToServer, payload, sizeof payload);
    }

    std::vector<uint32_t> delivered(bool fromServer) const
    {
        std::vector<uint32_t> out;
        for (const Post& p : fromServer ? clientPosts : serverPosts)
            if (p.type() == (fromServer ? kToClient : kToServer))
                out.push_back(p.read32(17));
        return out;
    }

    std::atomic<int32_t> clock{100000};
    GatedSockets sockets{clock};
    std::vector<Post> serverPosts;
    std::vector<Post> clientPosts;
    std::unique_ptr<_udp> server;
    std::unique_ptr<_udp> client;
    PeerAddress serverAddress;
};

}  // namespace

TEST(UdpSending, ANumberedSendHeldUpInTheSystemLeavesTheLayerLockFree)
{
    QuietLog quiet;
    for (bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "server_send" : "client_send");
        GatedPair p;
        p.sockets.watchedType = fromServer ? kToClient : kToServer;
        p.sockets.holdNext = true;
        std::thread sender([&] { p.send(fromServer, 7); });
        ASSERT_TRUE(p.sockets.waitUntilHeld());

        // Another thread takes the layer lock and asks the layer while the send is in the system.
        auto other = std::async(std::launch::async, [&] {
            auto lock = _udp::lock();
            return p.client->client_getState(p.serverAddress, kGame);
        });
        const bool lockWasFree = other.wait_for(5s) == std::future_status::ready;
        p.sockets.letGo();
        sender.join();
        EXPECT_TRUE(lockWasFree);
        EXPECT_EQ(other.get(), USS_CLIENT_JOINED);

        p.settle();
        EXPECT_EQ(p.delivered(fromServer), std::vector<uint32_t>{7});
    }
}

TEST(UdpSending, ShutdownClosesTheSocketOnlyAfterASendInFlightReturned)
{
    QuietLog quiet;
    GatedPair p;
    p.sockets.holdNext = true;
    std::thread sender([&] { p.send(false, 1); });
    ASSERT_TRUE(p.sockets.waitUntilHeld());
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        p.client->shutdown();
        closed = true;
    });
    // The shutdown waits for the send, however long the system takes with it.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(closed.load());
    p.sockets.letGo();
    sender.join();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(p.sockets.closedDuringASend);
    EXPECT_FALSE(p.client->isStarted());
}

TEST(UdpSending, APackageTheSocketRefusesForAMomentGoesOutOnceAndInOrder)
{
    QuietLog quiet;
    // Refused: the first, one in the middle, two in a row, and the last package.
    const std::set<uint32_t> refused = {0, 5, 9, 10, 15};
    for (bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "server_send" : "client_send");
        GatedPair p;
        p.sockets.watchedType = fromServer ? kToClient : kToServer;
        p.sockets.refuseOnce = refused;
        for (uint32_t i = 0; i < 16; ++i) {
            p.send(fromServer, i);
            // Some packages are sent while refused ones still wait, some after they went out.
            if (i % 4 == 3)
                p.settle(1);
        }
        p.settle();
        p.clock += SendWindows::kDrainPeriodMs;
        p.settle();

        std::vector<uint32_t> expected(16);
        for (uint32_t i = 0; i < 16; ++i)
            expected[i] = i;
        EXPECT_EQ(p.delivered(fromServer), expected);
        const auto passed = p.sockets.passedCopy();
        ASSERT_EQ(passed.size(), 16u);
        for (const auto& [number, times] : passed)
            EXPECT_EQ(times, 1) << "package " << number;
        EXPECT_TRUE(p.sockets.refuseOnce.empty());
    }
}
