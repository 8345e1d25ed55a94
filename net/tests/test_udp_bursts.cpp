// Bursts through real loopback sockets: a burst of numbered packages arrives whole and in order
// without a resend request, whether the receive buffer holds it all or the send window paces it.
#include "udpharness.h"

#include "net/udpprotocol.h"

#include <algorithm>

using namespace zq;
using namespace zq::test;

namespace {

constexpr uint8_t kGame = UDP_SERVICE_GAME;
constexpr uint32_t kBurst = 1024;
constexpr size_t kPayload = 1000;

}  // namespace

TEST(UdpBursts, ABurstOf1024PackagesArrivesInOrderWithoutAResendRequest)
{
    QuietLog quiet;
    // The buffers the layer asks for, and buffers far too small for the burst (as a system with
    // low limits grants), where the send window must pace it.
    for (int buffer : {_udp::kSocketBuffer, 64 * 1024}) {
        SCOPED_TRACE(buffer);
        UdpHarness h;
        UdpHarness::Node& server = h.addNode(buffer);
        UdpHarness::Node& client = h.addNode(buffer);
        server.layer->server_add(kGame);
        server.layer->server_setAccept(kGame, true);
        client.layer->client_join(server.address, kGame);
        h.settle();
        ASSERT_EQ(client.layer->client_getState(server.address, kGame), USS_CLIENT_JOINED);

        // The whole burst at once, before the receiver reads anything.
        std::vector<uint8_t> payload(kPayload);
        for (uint32_t i = 0; i < kBurst; ++i) {
            DatagramWriter w;
            w.u32(i);
            std::copy(w.bytes().begin(), w.bytes().end(), payload.begin());
            server.layer->server_send(kGame, 0xE830, payload.data(), payload.size());
        }
        if (buffer < _udp::kSocketBuffer) {
            EXPECT_TRUE(server.layer->waitingToSend());
        }
        auto delivered = [&] {
            return std::count_if(client.posts.begin(), client.posts.end(),
                                 [](const Post& p) { return p.type() == 0xE830; });
        };
        ASSERT_TRUE(h.runUntil([&] { return delivered() >= kBurst; }, 2000, 5));

        const auto got = client.postsOfType(0xE830);
        ASSERT_EQ(got.size(), kBurst);
        for (uint32_t i = 0; i < kBurst; ++i) {
            ASSERT_EQ(got[i].number(), i);
            ASSERT_EQ(got[i].read32(17), i);
        }
        EXPECT_TRUE(h.sentOfType(ZQP_C_RESEND).empty());
        EXPECT_EQ(h.sentOfType(0xE830).size(), kBurst);  // each sent once
    }
}

TEST(UdpBursts, ASmallerReceiveBufferThanAskedIsLoggedAndNarrowsTheSendWindow)
{
    LogCapture log;
    UdpHarness h;
    // No system grants a gigabyte without being told to.
    UdpHarness::Node& node = h.addNode(1 << 30);
    EXPECT_TRUE(log.contains("[_udp] the system granted a socket receive buffer of "));
    EXPECT_LT(node.layer->sendWindow(), int64_t(1) << 29);
    EXPECT_GE(node.layer->sendWindow(), SendWindows::cost(kMaxDatagramSize));
}
