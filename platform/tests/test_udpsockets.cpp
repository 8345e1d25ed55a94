/*
 * Checks UDP sockets over loopback, both the system's own and a shim that loses, doubles, delays
 * or reorders datagrams, and ends with address parsing and adapter listing. Most tests build a
 * SocketPair, send small numbers from one socket to the other and compare what drain returns with
 * what was sent. Faults come from a seed and, where time matters, from a clock the test moves by
 * hand, so the results can be repeated.
 */
#include "platform/network/netinfo.h"
#include "platform/testsupport/faultyudpsockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace zq::platform;

namespace {

struct SocketPair {
    UdpSockets& api;
    SocketHandle a = 0;
    SocketHandle b = 0;
    SockAddr4 toB;

    explicit SocketPair(UdpSockets& sockets) : api(sockets)
    {
        int error = 0;
        a = api.open(error);
        b = api.open(error);
        EXPECT_TRUE(api.setNonBlocking(a, error));
        EXPECT_TRUE(api.setNonBlocking(b, error));
        // Port 0 lets the system pick a free port, which is why the destination can be filled in
        // only after b is bound.
        EXPECT_TRUE(api.bind(a, 0, error));
        EXPECT_TRUE(api.bind(b, 0, error));
        toB = {kLoopbackAddress, api.localPort(b)};
    }
    ~SocketPair()
    {
        api.close(a);
        api.close(b);
    }

    void send(uint32_t value)
    {
        int error = 0;
        // Low byte first, as drain puts it together again. The drop hook test relies on this too,
        // since it judges odd and even by the first byte.
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        // The full length is expected even when a shim drops or holds the datagram: the sender is
        // not told.
        EXPECT_EQ(api.sendTo(a, toB, bytes, 4, error), 4);
    }

    // Everything waiting at b, as the values sent.
    std::vector<uint32_t> drain()
    {
        std::vector<uint32_t> values;
        // Stops after 20 empty reads in total, each followed by a 1 ms sleep, so a datagram that
        // is slightly late is still collected. The count does not start again when one arrives.
        for (int idle = 0; idle < 20;) {
            uint8_t buf[16];
            SockAddr4 from;
            bool truncated = false;
            int error = 0;
            const int n = api.recvFrom(b, buf, sizeof buf, from, truncated, error);
            if (n == kSockWouldBlock) {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            EXPECT_EQ(n, 4);
            EXPECT_EQ(from.address, kLoopbackAddress);
            values.push_back(buf[0] | buf[1] << 8 | buf[2] << 16 | uint32_t(buf[3]) << 24);
        }
        return values;
    }
};

}  // namespace

TEST(UdpSockets, LoopbackRoundTripAndWouldBlock)
{
    SocketPair p(systemUdpSockets());
    EXPECT_NE(p.toB.port, 0);
    p.send(7);
    p.send(8);
    EXPECT_EQ(p.drain(), (std::vector<uint32_t>{7, 8}));
}

TEST(UdpSockets, LongDatagramIsReportedTruncated)
{
    SocketPair p(systemUdpSockets());
    std::vector<uint8_t> big(100, 1);
    int error = 0;
    ASSERT_EQ(p.api.sendTo(p.a, p.toB, big.data(), big.size(), error), 100);
    uint8_t buf[10];
    SockAddr4 from;
    bool truncated = false;
    int n = kSockWouldBlock;
    for (int i = 0; i < 100 && n == kSockWouldBlock; ++i)
        n = p.api.recvFrom(p.b, buf, sizeof buf, from, truncated, error);
    // The length is what was stored, 10 of the 100 bytes, and the flag is the only sign that more
    // was sent.
    EXPECT_EQ(n, 10);
    EXPECT_TRUE(truncated);
}

// One read gives every waiting datagram in order with its sender; one longer than its buffer is
// marked truncated. The same through the shim.
TEST(UdpSockets, BatchReceiveGivesEveryWaitingDatagram)
{
    FaultyUdpSockets shim(3);
    for (UdpSockets* api : {&systemUdpSockets(), static_cast<UdpSockets*>(&shim)}) {
        SocketPair p(*api);
        int error = 0;
        const std::vector<uint8_t> longer(40, 9);
        p.send(1);
        ASSERT_EQ(api->sendTo(p.a, p.toB, longer.data(), longer.size(), error), 40);
        p.send(3);
        uint8_t buffers[4][16];
        RecvSlot slots[4];
        for (int i = 0; i < 4; ++i) {
            slots[i].buffer = buffers[i];
            slots[i].capacity = sizeof buffers[i];
        }
        // Loopback datagrams may take a moment to be waiting.
        size_t n = 0;
        for (int i = 0; i < 100 && n < 3; ++i) {
            // Each call fills the slots after those already used, so the order holds even when the
            // three datagrams arrive over several calls.
            const int got = api->recvBatch(p.b, slots + n, 4 - n, error);
            if (got > 0)
                n += size_t(got);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(n, 3u);
        EXPECT_EQ(slots[0].length, 4u);
        EXPECT_EQ(slots[0].buffer[0], 1);
        EXPECT_FALSE(slots[0].truncated);
        EXPECT_EQ(slots[1].length, 16u);
        EXPECT_TRUE(slots[1].truncated);
        EXPECT_EQ(slots[2].buffer[0], 3);
        EXPECT_EQ(slots[2].from.address, kLoopbackAddress);
        EXPECT_EQ(api->recvBatch(p.b, slots, 4, error), kSockWouldBlock);
    }
}

TEST(UdpSockets, SecondBindToTakenPortFails)
{
    UdpSockets& api = systemUdpSockets();
    int error = 0;
    SocketHandle a = api.open(error);
    SocketHandle b = api.open(error);
    ASSERT_TRUE(api.bind(a, 0, error));
    EXPECT_FALSE(api.bind(b, api.localPort(a), error));
    EXPECT_NE(error, 0);
    api.close(a);
    api.close(b);
}

TEST(FaultyUdpSockets, RefusesEveryDestinationButLoopback)
{
    FaultyUdpSockets shim(1);
    SocketPair p(shim);
    int error = 0;
    const uint8_t byte = 1;
    // The second address lies in the loopback network as well and is still refused: only the one
    // loopback address passes.
    for (uint32_t address : {0xC0A80001u, 0x7F000101u, 0xFFFFFFFFu, 0x08080808u})
        EXPECT_EQ(shim.sendTo(p.a, {address, 9}, &byte, 1, error), kSockFailed);
    EXPECT_EQ(shim.stats().refused, 4u);
    EXPECT_EQ(shim.stats().sent, 0u);
}

TEST(FaultyUdpSockets, SeededLossAndDuplicationAreRepeatable)
{
    auto run = [](uint32_t seed) {
        FaultyUdpSockets shim(seed);
        shim.setFaults({.loss = 0.2, .duplicate = 0.2});
        SocketPair p(shim);
        for (uint32_t i = 0; i < 200; ++i)
            p.send(i);
        return std::pair(p.drain(), shim.stats());
    };
    auto [values, stats] = run(42);
    // Every number sent is either dropped or received, and a doubled one is received twice. With
    // 40 dropped and 30 doubled, 190 arrive: 40 + 190 - 30 = 200.
    EXPECT_EQ(stats.dropped + values.size() - stats.duplicated, 200u);
    // A loss of 0.2 over 200 datagrams gives about 40; the bounds are wide so that they do not
    // depend on the exact draw.
    EXPECT_GT(stats.dropped, 20u);
    EXPECT_LT(stats.dropped, 70u);
    EXPECT_GT(stats.duplicated, 10u);
    EXPECT_EQ(run(42).first, values);
    EXPECT_NE(run(43).first, values);
}

TEST(FaultyUdpSockets, ReorderAndDelayFollowTheInjectedClock)
{
    uint32_t now = 1000;
    FaultyUdpSockets shim(3, systemUdpSockets(), [&] { return now; });
    SocketPair p(shim);
    shim.setFaults({.reorder = 1.0, .reorderHoldMs = 50});
    // The clock stands still at 1000, so the 50 ms hold cannot run out and only the next send can
    // release this one.
    p.send(1);  // held back
    shim.setFaults({});
    p.send(2);  // goes out, then releases 1
    EXPECT_EQ(p.drain(), (std::vector<uint32_t>{2, 1}));

    shim.setFaults({.delayMinMs = 30, .delayMaxMs = 30});
    p.send(3);
    // drain sleeps in real time, but the shim asks the injected clock, which has not moved.
    EXPECT_TRUE(p.drain().empty());
    EXPECT_EQ(shim.heldCount(), 1u);
    // At 1030 the delay is exactly over, which already counts as due. No send follows, so
    // receiving alone must release the datagram.
    now += 30;
    EXPECT_EQ(p.drain(), (std::vector<uint32_t>{3}));
}

TEST(FaultyUdpSockets, DropHookSeesEveryDatagram)
{
    FaultyUdpSockets shim(1);
    shim.setDropHook([](SocketHandle, const SockAddr4&, const uint8_t* data, size_t) { return data[0] % 2 == 1; });
    SocketPair p(shim);
    for (uint32_t i = 0; i < 6; ++i)
        p.send(i);
    EXPECT_EQ(p.drain(), (std::vector<uint32_t>{0, 2, 4}));
}

TEST(NetInfo, DottedNumbersAndAdapters)
{
    uint32_t a = 0;
    EXPECT_TRUE(parseDottedIpv4("10.0.0.5", a));
    EXPECT_EQ(a, 0x0A000005u);
    EXPECT_FALSE(parseDottedIpv4("host.example", a));
    EXPECT_FALSE(parseDottedIpv4("10.0.0.256", a));
    bool haveLoopback = false;
    for (const NetAdapter& ad : listAdapters())
        haveLoopback = haveLoopback || (ad.loopback && ad.address == kLoopbackAddress);
    EXPECT_TRUE(haveLoopback);
    // The shift leaves the first number of the address, 127 for the loopback network.
    EXPECT_NE(firstNonLoopbackIpv4() >> 24, 127u);
}
