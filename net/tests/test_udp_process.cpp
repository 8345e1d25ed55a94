#include "udpharness.h"

#include "net/udpprotocol.h"
#include "platform/process/process.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/time/perfcounter.h"

#include <atomic>
#include <string>

using namespace zq;
using namespace zq::test;

// A real second process joins a server of this one on 127.0.0.1; both sides lose, duplicate and
// reorder datagrams through their shims, and the packages still arrive once each and in order.
TEST(UdpProcess, TwoProcessesExchangeReliablePackagesOnLoopback)
{
    QuietLog quiet;
    constexpr uint32_t kCount = 500;
    std::atomic<uint32_t> expected{0};
    std::atomic<bool> outOfOrder{false};
    std::atomic<int> report{-1};
    std::atomic<uint32_t> reportedEchoes{0};
    _udp* layerPtr = nullptr;

    platform::FaultyUdpSockets shim(99);
    shim.setFaults({.loss = 0.1, .duplicate = 0.05, .reorder = 0.05});
    _udp::Options o;
    o.sockets = &shim;
    o.localIp = kLoopback;
    // Runs on the receive thread, outside the layer lock: echo every package back.
    o.post = [&](const uint8_t* bytes, size_t length) {
        Post p{std::vector<uint8_t>(bytes, bytes + length)};
        if (p.type() != 0xE030 || length < 21)
            return;
        const uint32_t value = p.read32(17);
        if (value == 0xFFFFFFFF && length >= 29) {
            reportedEchoes = p.read32(25);
            report = int(p.read32(21));
            return;
        }
        if (value != expected.load())
            outOfOrder = true;
        ++expected;
        layerPtr->server_send(UDP_SERVICE_GAME, 0xE830, bytes + 17, 4);
    };
    _udp server(o);
    layerPtr = &server;
    ASSERT_EQ(server.start(0), _udp::START_OK);
    server.server_add(UDP_SERVICE_GAME);
    server.server_setAccept(UDP_SERVICE_GAME, true);

    const int32_t pid = platform::runProcess(
        {ZQ_UDP_PEER, std::to_string(server.getLocalPort()), std::to_string(kCount), "7"}, false);
    ASSERT_NE(pid, 0);
    const int32_t start = GetTimeMs();
    while (platform::processExists(pid) && GetTimeMs() - start < 60000)
        platform::sleepMs(10);
    EXPECT_FALSE(platform::processExists(pid));

    EXPECT_EQ(expected.load(), kCount);
    EXPECT_FALSE(outOfOrder.load());
    EXPECT_EQ(report.load(), 1);
    EXPECT_EQ(reportedEchoes.load(), kCount);
    EXPECT_EQ(server.server_getClientCount(UDP_SERVICE_GAME), 0u);  // it left with the handshake
    EXPECT_EQ(shim.stats().refused, 0u);
    server.shutdown();
}
