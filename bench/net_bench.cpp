// Reliable ordered delivery of 1,000-byte messages from one peer to another on loopback, with
// seeded random loss of every datagram in both directions (0, 1, 3, 10 and 30 %). The sender keeps
// at most a window of messages in flight (sent, not yet delivered to the receiving service): 64,
// and 1024. Reports throughput in messages per second and the 50th and 99th percentile of the
// delivery latency.
//
//   zq:        two _udp layers in this process, each with its receive thread, through the socket shim
//   zq_kernel: the same straight on the system's sockets (no shim, no loss)
//   enet:      two ENet hosts, each serviced by its own thread, loss by a drop hook at each receiver

#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace zq;

namespace {

constexpr size_t kMessageSize = 1000;
constexpr int64_t kTimeLimitNs = 60'000'000'000;

void quiet(const char*) {}

uint32_t messageCount(int lossPercent)
{
    return lossPercent == 0 ? 20000 : lossPercent <= 10 ? 3000 : 1000;
}

// Send times and delivery latencies by sequence number.
struct Tally {
    explicit Tally(uint32_t count) : sentAt(count), latency(count) {}

    void sent(uint32_t seq) { sentAt[seq] = platform::perfCounter(); }
    void delivered(uint32_t seq)
    {
        if (seq != next.load())
            outOfOrder = true;
        latency[seq] = platform::perfCounter() - sentAt[seq];
        next.fetch_add(1);
        { std::lock_guard lock(waitMutex); }
        delivery.notify_one();
    }

    void report(benchmark::State& state, int64_t elapsedNs) const
    {
        const uint32_t n = next.load();
        std::vector<int64_t> sorted(latency.begin(), latency.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        auto pct = [&](double p) { return n ? double(sorted[size_t(p * (n - 1))]) / 1e6 : 0.0; };
        state.counters["msgs"] = n;
        state.counters["msgs_per_s"] = double(n) / (double(elapsedNs) / 1e9);
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["in_order"] = outOfOrder ? 0 : 1;
    }

    // The window is full: waits for the next delivery, or a millisecond for the time limit's sake.
    void waitForRoom(uint32_t sent, uint32_t window)
    {
        std::unique_lock lock(waitMutex);
        delivery.wait_for(lock, std::chrono::milliseconds(1), [&] { return sent - next.load() < window; });
    }

    std::vector<int64_t> sentAt;
    std::vector<int64_t> latency;
    std::atomic<uint32_t> next{0};
    std::mutex waitMutex;
    std::condition_variable delivery;
    bool outOfOrder = false;
};

std::vector<uint8_t> message(uint32_t seq)
{
    std::vector<uint8_t> m(kMessageSize, uint8_t(seq));
    std::memcpy(m.data(), &seq, 4);
    return m;
}

// Messages from a client layer to a server layer, at most `window` in flight; the figures go to
// the state when there is one.
void runZqUdp(benchmark::State* state, platform::UdpSockets& sockets, uint32_t window, uint32_t count)
{
    Tally tally(count);
    _udp::Options so;
    so.sockets = &sockets;
    so.localIp = platform::kLoopbackAddress;
    so.post = [&](const uint8_t* bytes, size_t length) {
        // ServicePacket: type at 11, payload (sequence number first) at 17.
        if (length < 21 || uint16_t(bytes[11] | bytes[12] << 8) != 0xE030)
            return;
        uint32_t seq = 0;
        std::memcpy(&seq, bytes + 17, 4);
        tally.delivered(seq);
    };
    _udp server(so);
    _udp::Options co = so;
    co.post = [](const uint8_t*, size_t) {};
    _udp client(co);
    server.start(0);
    client.start(0);
    server.server_add(UDP_SERVICE_GAME);
    server.server_setAccept(UDP_SERVICE_GAME, true);
    const PeerAddress to{platform::kLoopbackAddress, server.getLocalPort()};
    client.client_join(to, UDP_SERVICE_GAME);
    while (client.client_getState(to, UDP_SERVICE_GAME) != USS_CLIENT_JOINED)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const int64_t start = platform::perfCounter();
    uint32_t sent = 0;
    while (tally.next.load() < count && platform::perfCounter() - start < kTimeLimitNs) {
        if (sent < count && sent - tally.next.load() < window) {
            const auto m = message(sent);
            tally.sent(sent);
            client.client_send(to, UDP_SERVICE_GAME, 0xE030, m.data(), m.size());
            ++sent;
            continue;
        }
        tally.waitForRoom(sent, window);
    }
    const int64_t elapsed = platform::perfCounter() - start;
    client.shutdown();
    server.shutdown();
    if (state)
        tally.report(*state, elapsed);
}

// Senders keep every package 20 s (no acknowledgement frees it earlier), so a running game reuses
// the memory of expired packages and its threads' heaps are grown. One unmeasured run per process
// warms them, so that the first case measures the network layer and not the system's page faults.
void warmUp()
{
    static const bool warmed = [] {
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        runZqUdp(nullptr, platform::systemUdpSockets(), 64, messageCount(0));
        return true;
    }();
    (void)warmed;
}

void BM_ZqUdp(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    warmUp();
    const int loss = int(state.range(0));
    for (auto _ : state) {
        platform::FaultyUdpSockets shim(12345);
        shim.setFaults({.loss = loss / 100.0});
        runZqUdp(&state, shim, uint32_t(state.range(1)), messageCount(loss));
    }
}

void BM_ZqUdpKernel(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    warmUp();
    for (auto _ : state)
        runZqUdp(&state, platform::systemUdpSockets(), uint32_t(state.range(0)), messageCount(0));
}

struct EnetLoss {
    std::mt19937 random;
    double share = 0.0;
};

int dropAtReceiver(ENetHost* host, ENetEvent*)
{
    auto* loss = static_cast<EnetLoss*>(host->compressor.context);
    if (loss->share <= 0.0)
        return 0;
    return std::uniform_real_distribution<double>(0.0, 1.0)(loss->random) < loss->share ? 1 : 0;
}

void BM_Enet(benchmark::State& state)
{
    const int loss = int(state.range(0));
    const uint32_t window = uint32_t(state.range(1));
    const uint32_t count = messageCount(loss);
    warmUp();
    if (enet_initialize() != 0) {
        state.SkipWithError("enet_initialize failed");
        return;
    }
    for (auto _ : state) {
        Tally tally(count);
        EnetLoss serverLoss{std::mt19937(12345), loss / 100.0};
        EnetLoss clientLoss{std::mt19937(54321), loss / 100.0};

        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
        ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
        // The drop hook finds its generator through a field ENet leaves alone without a compressor.
        server->compressor.context = &serverLoss;
        client->compressor.context = &clientLoss;
        server->intercept = &dropAtReceiver;
        client->intercept = &dropAtReceiver;
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = server->address.port;
        ENetPeer* peer = enet_host_connect(client, &to, 1, 0);

        std::atomic<bool> stop{false};
        std::atomic<bool> disconnected{false};
        std::thread receiver([&] {
            ENetEvent event;
            while (!stop.load()) {
                if (enet_host_service(server, &event, 1) <= 0)
                    continue;
                if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                    disconnected = true;
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    uint32_t seq = 0;
                    std::memcpy(&seq, event.packet->data, 4);
                    tally.delivered(seq);
                    enet_packet_destroy(event.packet);
                }
            }
        });

        ENetEvent event;
        bool connected = false;
        while (!connected) {
            if (enet_host_service(client, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
        }
        const int64_t start = platform::perfCounter();
        uint32_t sent = 0;
        while (tally.next.load() < count && platform::perfCounter() - start < kTimeLimitNs) {
            while (sent < count && sent - tally.next.load() < window) {
                const auto m = message(sent);
                tally.sent(sent);
                ENetPacket* packet = enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE);
                enet_peer_send(peer, 0, packet);
                ++sent;
            }
            if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
                disconnected = true;
        }
        const int64_t elapsed = platform::perfCounter() - start;
        stop = true;
        receiver.join();
        enet_peer_reset(peer);
        enet_host_destroy(client);
        enet_host_destroy(server);
        tally.report(state, elapsed);
        state.counters["disconnected"] = disconnected ? 1 : 0;
    }
    enet_deinitialize();
}

}  // namespace

// Arguments: loss in percent, window.
BENCHMARK(BM_ZqUdp)->ArgsProduct({{0, 1, 3, 10, 30}, {64, 1024}})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZqUdpKernel)->ArgsProduct({{64, 1024}})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enet)->ArgsProduct({{0, 1, 3, 10, 30}, {64, 1024}})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
